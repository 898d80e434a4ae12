// Engine calls on the editor that keep it in line with the files on disk: its open and
// unsaved scenes, the script editor, the resource file system. Every call does nothing
// (and answers empty or null) outside the editor. Main thread only.
#pragma once

#include "godot/builtins.h"

namespace godot {

// EditorInterface (get_base_control and get_editor_settings are in engine_classes.h)
PackedStringArray editor_get_open_scenes();
PackedStringArray editor_get_unsaved_scenes();
void editor_reload_scene_from_path(const String &p_path);
GDExtensionObjectPtr editor_get_resource_filesystem();
GDExtensionObjectPtr editor_get_script_editor();

// EditorFileSystem
void editor_file_system_scan_sources(GDExtensionObjectPtr p_file_system);

// ScriptEditor
PackedStringArray script_editor_get_unsaved_files(GDExtensionObjectPtr p_script_editor);
void script_editor_reload_open_files(GDExtensionObjectPtr p_script_editor);

} // namespace godot
