// The engine calls the add-on makes outside its own classes, each through the engine's
// method bind of ("Class", "method", hash). Main thread only.
#pragma once

#include <optional>
#include <string_view>

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// A reference the engine handed us with a reference-counted object (a method returning
// Ref<T>): released when the handle goes.
class RefHandle {
public:
	RefHandle() = default;
	explicit RefHandle(GDExtensionObjectPtr p_object) : object(p_object) {}
	RefHandle(RefHandle &&p_other) noexcept : object(p_other.object) { p_other.object = nullptr; }
	RefHandle &operator=(RefHandle &&p_other) noexcept;
	RefHandle(const RefHandle &) = delete;
	RefHandle &operator=(const RefHandle &) = delete;
	~RefHandle();

	GDExtensionObjectPtr get() const { return object; }
	explicit operator bool() const { return object != nullptr; }

private:
	GDExtensionObjectPtr object = nullptr;
};

// Engine
bool engine_is_editor_hint();

// OS
bool os_has_feature(std::string_view p_tag);

// EditorInterface (null outside the editor)
GDExtensionObjectPtr editor_interface();
GDExtensionObjectPtr editor_base_control();
RefHandle editor_settings();
float editor_scale();

// EditorSettings
Variant editor_settings_get(GDExtensionObjectPtr p_settings, std::string_view p_name);

// Control. Per-frame callers pass interned names (InternedName); the text forms make the two
// names on every call.
bool control_has_theme_color(GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type);
Color control_get_theme_color(GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type);
bool control_has_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name, std::string_view p_theme_type);
Color control_get_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name, std::string_view p_theme_type);
inline bool control_has_theme_color(GDExtensionObjectPtr p_control, const char *p_name, const char *p_theme_type) {
	return control_has_theme_color(p_control, std::string_view(p_name), std::string_view(p_theme_type));
}
inline Color control_get_theme_color(GDExtensionObjectPtr p_control, const char *p_name, const char *p_theme_type) {
	return control_get_theme_color(p_control, std::string_view(p_name), std::string_view(p_theme_type));
}

// DisplayServer
bool display_server_is_dark_mode_supported();
bool display_server_is_dark_mode();

// ProjectSettings
String project_settings_globalize_path(const String &p_path);

} // namespace godot
