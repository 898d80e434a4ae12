#include "godot/editor_calls.h"

#include <cstdint>

#include "godot/engine_classes.h"
#include "godot/engine_method.h"

namespace godot {

namespace {

// Methods that the 4.7 editor added: the 4.6.3 data that the hash check reads does not know
// them. A method's hash is the hash of its signature alone, so each equals the hash of a
// 4.6.3 method with the same signature. An older engine lacks them: they are optional, and
// looked up when first needed, so that an engine that never needs them is asked nothing.
constexpr int64_t HASH_CONST_RETURNS_PACKED_STRING_ARRAY = 1139954409; // as EditorInterface.get_open_scenes
constexpr int64_t HASH_NO_ARGUMENTS_NO_RESULT = 3218959716; // as EditorFileSystem.scan_sources

EngineMethod editor_get_open_scenes_method("EditorInterface", "get_open_scenes", 1139954409, Level::EDITOR);
EngineMethod editor_get_unsaved_scenes_method("EditorInterface", "get_unsaved_scenes",
		HASH_CONST_RETURNS_PACKED_STRING_ARRAY, Level::EDITOR, Lookup::ON_FIRST_CALL, Presence::OPTIONAL);
EngineMethod editor_reload_scene_from_path_method("EditorInterface", "reload_scene_from_path", 83702148, Level::EDITOR);
EngineMethod editor_get_resource_filesystem_method(
		"EditorInterface", "get_resource_filesystem", 780151678, Level::EDITOR);
EngineMethod editor_get_script_editor_method("EditorInterface", "get_script_editor", 90868003, Level::EDITOR);
EngineMethod editor_file_system_scan_sources_method("EditorFileSystem", "scan_sources", 3218959716, Level::EDITOR);
EngineMethod script_editor_get_unsaved_files_method("ScriptEditor", "get_unsaved_files",
		HASH_CONST_RETURNS_PACKED_STRING_ARRAY, Level::EDITOR, Lookup::ON_FIRST_CALL, Presence::OPTIONAL);
EngineMethod script_editor_reload_open_files_method("ScriptEditor", "reload_open_files", HASH_NO_ARGUMENTS_NO_RESULT,
		Level::EDITOR, Lookup::ON_FIRST_CALL, Presence::OPTIONAL);

// Outside the editor the editor's methods have no binds: nothing is called then.
PackedStringArray strings_of(const EngineMethod &p_method, GDExtensionObjectPtr p_object) {
	PackedStringArray result;
	if (p_object) {
		p_method.ptrcall(p_object, {}, result.ptr());
	}
	return result;
}

std::optional<PackedStringArray> strings_if_available(const EngineMethod &p_method, GDExtensionObjectPtr p_object) {
	if (!p_method.available()) {
		return std::nullopt;
	}
	return strings_of(p_method, p_object);
}

} // namespace

PackedStringArray editor_get_open_scenes() {
	return strings_of(editor_get_open_scenes_method, editor_interface());
}

std::optional<PackedStringArray> editor_get_unsaved_scenes() {
	return strings_if_available(editor_get_unsaved_scenes_method, editor_interface());
}

void editor_reload_scene_from_path(const String &p_path) {
	if (GDExtensionObjectPtr editor = editor_interface()) {
		call_engine_void(editor_reload_scene_from_path_method, editor, { p_path.ptr() });
	}
}

GDExtensionObjectPtr editor_get_resource_filesystem() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? call_engine<GDExtensionObjectPtr>(editor_get_resource_filesystem_method, editor) : nullptr;
}

GDExtensionObjectPtr editor_get_script_editor() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? call_engine<GDExtensionObjectPtr>(editor_get_script_editor_method, editor) : nullptr;
}

void editor_file_system_scan_sources(GDExtensionObjectPtr p_file_system) {
	if (p_file_system) {
		call_engine_void(editor_file_system_scan_sources_method, p_file_system);
	}
}

std::optional<PackedStringArray> script_editor_get_unsaved_files(GDExtensionObjectPtr p_script_editor) {
	return strings_if_available(script_editor_get_unsaved_files_method, p_script_editor);
}

bool script_editor_reload_open_files(GDExtensionObjectPtr p_script_editor) {
	if (!p_script_editor || !script_editor_reload_open_files_method.available()) {
		return false;
	}
	call_engine_void(script_editor_reload_open_files_method, p_script_editor);
	return true;
}

} // namespace godot
