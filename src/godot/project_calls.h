// Engine calls about the project and its extensions: resource paths, the loaded extensions
// and configuration files. Main thread only.
#pragma once

#include <cstdint>

#include "godot/builtins.h"
#include "godot/engine_classes.h"
#include "godot/variant.h"

namespace godot {

// ProjectSettings (globalize_path is in engine_classes.h)
String project_settings_localize_path(const String &p_path);

// GDExtensionManager
GDExtensionObjectPtr gdextension_manager();
PackedStringArray gdextension_manager_get_loaded_extensions();
bool gdextension_manager_is_extension_loaded(const String &p_path);

// ConfigFile (make a new one with make_ref_counted("ConfigFile"), ref.h)
// The engine's Error code of reading the file (0 is OK).
int64_t config_file_load(GDExtensionObjectPtr p_file, const String &p_path);
bool config_file_has_section(GDExtensionObjectPtr p_file, const String &p_section);
PackedStringArray config_file_get_section_keys(GDExtensionObjectPtr p_file, const String &p_section);
Variant config_file_get_value(
		GDExtensionObjectPtr p_file, const String &p_section, const String &p_key, const Variant &p_default);

} // namespace godot
