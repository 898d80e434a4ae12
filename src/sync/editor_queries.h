// What the sync asks of the engine and the editor: conversions between resource paths and
// file-system paths, the editor's root node, modal windows, keyboard focus, scene reloads and
// the editor's own auto-reload setting. None of these reports an error: a missing engine
// object reads as none (or false, or true for the setting). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gdextension_interface.h"
#include "godot/builtins.h"
#include "sync/sync_paths.h"
#include "utf8.h"

namespace corvane {

// The editor's own setting that allows reloading scripts changed on disk.
inline constexpr const char *AUTO_RELOAD_SETTING = "text_editor/behavior/files/auto_reload_scripts_on_external_change";

// The engine's file-system form of a path (normally a resource path "res://...").
std::string global_path(std::string_view p_path);
void insert_global_paths(const godot::PackedStringArray &p_paths, PathSet &r_set);
// The engine's resource form of a file-system path; none when the path is not valid UTF-8.
std::optional<godot::String> res_path(std::string_view p_path);
// Has the editor reload an open scene from disk; a path without a resource form is left.
void reload_scene(std::string_view p_path);

// The node of class "EditorNode" at or above the editor's base control.
GDExtensionObjectPtr find_editor_node();
// A visible exclusive window (a modal dialog) anywhere under the editor's root node.
bool exclusive_window_open();
// The control that has keyboard focus in the editor.
GDExtensionObjectPtr focus_owner();
// The editor's auto-reload setting; true unless it holds the bool false.
bool auto_reload_enabled();

// The objects an engine list holds (find_children's answer), in order; other values and null
// objects are left out.
std::vector<GDExtensionObjectPtr> objects_of(const godot::Array &p_list);

} // namespace corvane
