#include "godot/project_calls.h"

#include "godot/engine_method.h"

namespace godot {

namespace {

EngineMethod project_settings_localize_path_method("ProjectSettings", "localize_path", 3135753539, Level::CORE);
EngineMethod gdextension_manager_get_loaded_extensions_method(
		"GDExtensionManager", "get_loaded_extensions", 1139954409, Level::CORE);
EngineMethod gdextension_manager_is_extension_loaded_method(
		"GDExtensionManager", "is_extension_loaded", 3927539163, Level::CORE);
EngineMethod config_file_load_method("ConfigFile", "load", 166001499, Level::CORE);
EngineMethod config_file_has_section_method("ConfigFile", "has_section", 3927539163, Level::CORE);
EngineMethod config_file_get_section_keys_method("ConfigFile", "get_section_keys", 4291131558, Level::CORE);
EngineMethod config_file_get_value_method("ConfigFile", "get_value", 89809366, Level::CORE);
EngineSingleton gdextension_manager_singleton("GDExtensionManager", Level::CORE);

} // namespace

String project_settings_localize_path(const String &p_path) {
	String result;
	project_settings_localize_path_method.ptrcall(singleton("ProjectSettings"), { p_path.ptr() }, result.ptr());
	return result;
}

GDExtensionObjectPtr gdextension_manager() {
	return gdextension_manager_singleton.get();
}

PackedStringArray gdextension_manager_get_loaded_extensions() {
	PackedStringArray result;
	gdextension_manager_get_loaded_extensions_method.ptrcall(gdextension_manager(), {}, result.ptr());
	return result;
}

bool gdextension_manager_is_extension_loaded(const String &p_path) {
	return call_engine_bool(gdextension_manager_is_extension_loaded_method, gdextension_manager(), { p_path.ptr() });
}

int64_t config_file_load(GDExtensionObjectPtr p_file, const String &p_path) {
	// An Error code; a call that did not happen reads as FAILED (1).
	int64_t error = 1;
	config_file_load_method.ptrcall(p_file, { p_path.ptr() }, &error);
	return error;
}

bool config_file_has_section(GDExtensionObjectPtr p_file, const String &p_section) {
	return call_engine_bool(config_file_has_section_method, p_file, { p_section.ptr() });
}

PackedStringArray config_file_get_section_keys(GDExtensionObjectPtr p_file, const String &p_section) {
	PackedStringArray result;
	config_file_get_section_keys_method.ptrcall(p_file, { p_section.ptr() }, result.ptr());
	return result;
}

Variant config_file_get_value(
		GDExtensionObjectPtr p_file, const String &p_section, const String &p_key, const Variant &p_default) {
	return call_engine_variant(config_file_get_value_method, p_file, { p_section.ptr(), p_key.ptr(), p_default.ptr() });
}

} // namespace godot
