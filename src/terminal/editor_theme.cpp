#include "terminal/editor_theme.h"

#include "godot/engine_classes.h"

namespace corvane {

namespace {

constexpr std::string_view EDITOR_THEME_TYPE = "Editor";

Rgb8 to_rgb8(const godot::Color &p_c) {
	return { color_channel_to_byte(p_c.r), color_channel_to_byte(p_c.g), color_channel_to_byte(p_c.b) };
}

// The editor settings value of `name` when the gate lets the editor decide (nil when there
// are no editor settings); none when the terminal keeps its own property.
std::optional<godot::Variant> gated_editor_setting(bool p_gate, std::string_view p_name) {
	if (!p_gate || !godot::engine_is_editor_hint()) {
		return std::nullopt;
	}
	godot::RefHandle settings = godot::editor_settings();
	if (!settings) {
		return godot::Variant();
	}
	return godot::editor_settings_get(settings.get(), p_name);
}

} // namespace

std::optional<Rgb8> editor_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name) {
	if (!p_control || !godot::control_has_theme_color(p_control, p_name, EDITOR_THEME_TYPE)) {
		return std::nullopt;
	}
	return to_rgb8(godot::control_get_theme_color(p_control, p_name, EDITOR_THEME_TYPE));
}

int32_t effective_color_scheme(int32_t p_property, bool p_gate) {
	const std::optional<godot::Variant> setting = gated_editor_setting(p_gate, SETTING_COLOR_SCHEME);
	if (!setting) {
		return p_property;
	}
	if (setting->type() != GDEXTENSION_VARIANT_TYPE_INT) {
		return COLOR_SCHEME_AUTO;
	}
	// The low 32 bits of the setting, as the property would hold them.
	return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(setting->as_int())));
}

bool effective_ligatures(bool p_property, bool p_gate) {
	const std::optional<godot::Variant> setting = gated_editor_setting(p_gate, SETTING_LIGATURES);
	if (!setting) {
		return p_property;
	}
	if (setting->type() != GDEXTENSION_VARIANT_TYPE_BOOL) {
		return true;
	}
	return setting->as_bool();
}

ColorScheme build_color_scheme(bool p_follow_editor, int32_t p_mode) {
	SchemeEnvironment environment;
	environment.editor_theme = []() -> ThemeColorReader {
		GDExtensionObjectPtr base = godot::editor_base_control();
		if (!base) {
			return {};
		}
		return [base](std::string_view p_name) { return editor_theme_color(base, p_name); };
	};
	environment.is_dark_mode_supported = [] { return godot::display_server_is_dark_mode_supported(); };
	environment.is_dark_mode = [] { return godot::display_server_is_dark_mode(); };
	return build_color_scheme(p_follow_editor, p_mode, environment);
}

} // namespace corvane
