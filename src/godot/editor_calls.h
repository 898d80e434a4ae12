// Engine calls on the editor that keep it in line with the files on disk: its open and
// unsaved scenes, the script editor, the resource file system. Every call does nothing
// (and answers empty or null) outside the editor. Three of them came with the 4.7 editor;
// an older engine lacks them, and they say so instead of answering as if nothing were
// unsaved. Main thread only.
#pragma once

#include <optional>

#include "godot/builtins.h"

namespace godot {

// EditorInterface (get_base_control and get_editor_settings are in engine_classes.h)
PackedStringArray editor_get_open_scenes();
// None when the engine cannot tell which scenes have unsaved edits.
std::optional<PackedStringArray> editor_get_unsaved_scenes();
void editor_reload_scene_from_path(const String &p_path);
GDExtensionObjectPtr editor_get_resource_filesystem();
GDExtensionObjectPtr editor_get_script_editor();

// EditorFileSystem
void editor_file_system_scan_sources(GDExtensionObjectPtr p_file_system);

// ScriptEditor
// None when the engine cannot tell which scripts have unsaved edits.
std::optional<PackedStringArray> script_editor_get_unsaved_files(GDExtensionObjectPtr p_script_editor);
// False when nothing was asked: no script editor, or an engine without the method.
bool script_editor_reload_open_files(GDExtensionObjectPtr p_script_editor);

} // namespace godot
