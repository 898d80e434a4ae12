#include "terminal/editor_theme.h"

#include "godot/engine_classes.h"

namespace corvane {

namespace {

// Theme lookups run on every theme change of every terminal: their names are made once.
const godot::InternedName EDITOR_THEME_TYPE("Editor");
const godot::InternedName THEME_COLOR_NAMES[] = {
	godot::InternedName(THEME_BASE_COLOR.data()),
	godot::InternedName(THEME_FONT_COLOR.data()),
	godot::InternedName(THEME_ACCENT_COLOR.data()),
	godot::InternedName(THEME_ERROR_COLOR.data()),
	godot::InternedName(THEME_SUCCESS_COLOR.data()),
	godot::InternedName(THEME_WARNING_COLOR.data()),
};

const godot::InternedName *interned_theme_color_name(std::string_view p_name) {
	for (const godot::InternedName &name : THEME_COLOR_NAMES) {
		if (p_name == name.get_text()) {
			return &name;
		}
	}
	return nullptr;
}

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
	if (!p_control) {
		return std::nullopt;
	}
	// A name the scheme does not read (none do today) is made for this lookup alone.
	const godot::InternedName *interned = interned_theme_color_name(p_name);
	std::optional<godot::StringName> made;
	if (!interned) {
		made.emplace(p_name);
	}
	const godot::StringName &lookup = interned ? interned->get() : *made;
	if (!godot::control_has_theme_color(p_control, lookup, EDITOR_THEME_TYPE.get())) {
		return std::nullopt;
	}
	return to_rgb8(godot::control_get_theme_color(p_control, lookup, EDITOR_THEME_TYPE.get()));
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
