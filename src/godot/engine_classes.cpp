#include "godot/engine_classes.h"

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

EngineMethod engine_is_editor_hint_method("Engine", "is_editor_hint", 36873697, Level::CORE);
EngineMethod os_has_feature_method("OS", "has_feature", 3927539163, Level::CORE);
EngineMethod ref_counted_unreference("RefCounted", "unreference", 2240911060, Level::CORE);
EngineMethod project_settings_globalize_path_method("ProjectSettings", "globalize_path", 3135753539, Level::CORE);
EngineMethod display_server_is_dark_mode_supported_method(
		"DisplayServer", "is_dark_mode_supported", 36873697, Level::SERVERS);
EngineMethod display_server_is_dark_mode_method("DisplayServer", "is_dark_mode", 36873697, Level::SERVERS);
EngineMethod control_has_theme_color_method("Control", "has_theme_color", 866386512, Level::SCENE);
EngineMethod control_get_theme_color_method("Control", "get_theme_color", 2798751242, Level::SCENE);
EngineMethod editor_interface_get_base_control("EditorInterface", "get_base_control", 2783021301, Level::EDITOR);
EngineMethod editor_interface_get_editor_settings("EditorInterface", "get_editor_settings", 4086932459, Level::EDITOR);
EngineMethod editor_interface_get_editor_scale("EditorInterface", "get_editor_scale", 1740695150, Level::EDITOR);
EngineMethod editor_settings_get_setting("EditorSettings", "get_setting", 1868160156, Level::EDITOR);

EngineSingleton engine_singleton("Engine", Level::CORE);
EngineSingleton os_singleton("OS", Level::CORE);
EngineSingleton project_settings_singleton("ProjectSettings", Level::CORE);
EngineSingleton display_server_singleton("DisplayServer", Level::SERVERS);
EngineSingleton editor_interface_singleton("EditorInterface", Level::EDITOR);

} // namespace

RefHandle &RefHandle::operator=(RefHandle &&p_other) noexcept {
	if (this != &p_other) {
		RefHandle old(std::move(*this));
		object = p_other.object;
		p_other.object = nullptr;
	}
	return *this;
}

RefHandle::~RefHandle() {
	if (object && call_engine_bool(ref_counted_unreference, object)) {
		gdi().object_destroy(object);
	}
}

bool engine_is_editor_hint() {
	return call_engine_bool(engine_is_editor_hint_method, engine_singleton.get());
}

bool os_has_feature(std::string_view p_tag) {
	const String text(p_tag);
	return call_engine_bool(os_has_feature_method, os_singleton.get(), { text.ptr() });
}

GDExtensionObjectPtr editor_interface() {
	return editor_interface_singleton.get();
}

GDExtensionObjectPtr editor_base_control() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? call_engine<GDExtensionObjectPtr>(editor_interface_get_base_control, editor) : nullptr;
}

RefHandle editor_settings() {
	GDExtensionObjectPtr editor = editor_interface();
	if (!editor) {
		return RefHandle();
	}
	// A Ref<T> result arrives as the object pointer, carrying one reference for us.
	return RefHandle(call_engine<GDExtensionObjectPtr>(editor_interface_get_editor_settings, editor));
}

float editor_scale() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? static_cast<float>(call_engine<double>(editor_interface_get_editor_scale, editor)) : 1.0f;
}

Variant editor_settings_get(GDExtensionObjectPtr p_settings, std::string_view p_name) {
	const String text(p_name);
	return call_engine_variant(editor_settings_get_setting, p_settings, { text.ptr() });
}

bool control_has_theme_color(GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type) {
	return call_engine_bool(control_has_theme_color_method, p_control, { p_name.ptr(), p_theme_type.ptr() });
}

Color control_get_theme_color(
		GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type) {
	return call_engine<Color>(control_get_theme_color_method, p_control, { p_name.ptr(), p_theme_type.ptr() });
}

bool control_has_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name, std::string_view p_theme_type) {
	return control_has_theme_color(p_control, StringName(p_name), StringName(p_theme_type));
}

Color control_get_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name, std::string_view p_theme_type) {
	return control_get_theme_color(p_control, StringName(p_name), StringName(p_theme_type));
}

bool display_server_is_dark_mode_supported() {
	return call_engine_bool(display_server_is_dark_mode_supported_method, display_server_singleton.get());
}

bool display_server_is_dark_mode() {
	return call_engine_bool(display_server_is_dark_mode_method, display_server_singleton.get());
}

String project_settings_globalize_path(const String &p_path) {
	String result;
	project_settings_globalize_path_method.ptrcall(project_settings_singleton.get(), { p_path.ptr() }, result.ptr());
	return result;
}

} // namespace godot
