// The engine calls the add-on makes outside its own classes, each through the engine's
// method bind of ("Class", "method", hash).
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
	explicit RefHandle(GDExtensionObjectPtr object) : object_(object) {}
	RefHandle(RefHandle &&other) noexcept : object_(other.object_) { other.object_ = nullptr; }
	RefHandle &operator=(RefHandle &&other) noexcept;
	RefHandle(const RefHandle &) = delete;
	RefHandle &operator=(const RefHandle &) = delete;
	~RefHandle();

	GDExtensionObjectPtr get() const { return object_; }
	explicit operator bool() const { return object_ != nullptr; }

private:
	GDExtensionObjectPtr object_ = nullptr;
};

// Engine
bool engine_is_editor_hint();

// OS
bool os_has_feature(std::string_view tag);

// EditorInterface (null outside the editor)
GDExtensionObjectPtr editor_interface();
GDExtensionObjectPtr editor_base_control();
RefHandle editor_settings();
float editor_scale();

// EditorSettings
Variant editor_settings_get(GDExtensionObjectPtr settings, std::string_view name);

// Control
bool control_has_theme_color(GDExtensionObjectPtr control, std::string_view name, std::string_view theme_type);
Color control_get_theme_color(GDExtensionObjectPtr control, std::string_view name, std::string_view theme_type);

// DisplayServer
bool display_server_is_dark_mode_supported();
bool display_server_is_dark_mode();

// ProjectSettings
String project_settings_globalize_path(const String &path);

} // namespace godot
