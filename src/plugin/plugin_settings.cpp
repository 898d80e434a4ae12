#include "plugin/plugin_settings.h"

#include "godot/class_db.h"
#include "godot/containers.h"
#include "godot/editor_plugin_calls.h"
#include "godot/engine_classes.h"
#include "godot/object_handle.h"
#include "godot/ref.h"

namespace corvane {

namespace {

constexpr GDExtensionVariantType BOOL = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr GDExtensionVariantType INT = GDEXTENSION_VARIANT_TYPE_INT;
constexpr GDExtensionVariantType STRING = GDEXTENSION_VARIANT_TYPE_STRING;

using godot::PROPERTY_HINT_ENUM;
using godot::PROPERTY_HINT_PLACEHOLDER_TEXT;
using godot::PROPERTY_HINT_RANGE;

// Key
constexpr int64_t KEY_QUOTELEFT = 96;
constexpr int64_t KEY_EQUAL = 61;
constexpr int64_t KEY_MINUS = 45;
constexpr int64_t KEY_0 = 48;

// The slots the dock-slot setting's enumeration offers are 0 to 7; the engine also takes -1
// (no slot), 8 (the bottom) and 9, which are let through as they are.
constexpr int32_t LOWEST_DOCK_SLOT = -1;
constexpr int32_t HIGHEST_DOCK_SLOT = 9;

const std::array<SettingSpec, 7> SETTINGS = { {
		{ SHELL_SETTING_KEY, { STRING, "" },
				SettingHint{ STRING, PROPERTY_HINT_PLACEHOLDER_TEXT, "program, no arguments; empty = auto" } },
		{ FONT_SIZE_SETTING_KEY, { INT, "", 14 }, SettingHint{ INT, PROPERTY_HINT_RANGE, "6,32,1" } },
		{ COLOR_SCHEME_SETTING_KEY, { INT, "", 0 }, SettingHint{ INT, PROPERTY_HINT_ENUM, "Auto,Dark,Light" } },
		{ LIGATURES_SETTING_KEY, { BOOL, "", 0, true }, std::nullopt },
		{ DOCK_SLOT_SETTING_KEY, { INT, "", 0 },
				SettingHint{ INT, PROPERTY_HINT_ENUM,
						"Far Left Top,Far Left Bottom,Left Top (Scene),Left Bottom (FileSystem),Right Top "
						"(Inspector),Right Bottom,Far Right Top,Far Right Bottom" } },
		{ PASSTHROUGH_SETTING_KEY, { STRING, "Meta+Shift+P" }, std::nullopt },
		{ SYNC_SETTING_KEY, { BOOL, "", 0, true }, std::nullopt },
} };

const std::array<ShortcutSpec, 4> SHORTCUTS = { {
		{ TOGGLE_SHORTCUT, KEY_QUOTELEFT, true, false },
		{ "corvane/increase_font_size", KEY_EQUAL, false, true },
		{ "corvane/decrease_font_size", KEY_MINUS, false, true },
		{ "corvane/reset_font_size", KEY_0, false, true },
} };

const std::array<CommandSpec, 3> COMMANDS = { {
		{ "Terminal: New Terminal in Dock", "corvane/new_dock", "cmd_new_dock_terminal" },
		{ "Terminal: New Terminal in Bottom Panel", "corvane/new_panel", "cmd_new_panel_terminal" },
		{ "Terminal: New Terminal in Main Screen", "corvane/new_main", "cmd_new_main_terminal" },
} };

godot::Variant default_variant(const SettingDefault &p_default) {
	switch (p_default.type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL:
			return godot::Variant(p_default.boolean);
		case GDEXTENSION_VARIANT_TYPE_INT:
			return godot::Variant(p_default.integer);
		default:
			return godot::Variant(godot::String(p_default.text));
	}
}

// The type a stored value is compared by: an object value that holds no live object is Nil.
GDExtensionVariantType stored_type(const godot::Variant &p_value) {
	const GDExtensionVariantType type = p_value.type();
	if (type == GDEXTENSION_VARIANT_TYPE_OBJECT && !godot::live_object_of(p_value)) {
		return GDEXTENSION_VARIANT_TYPE_NIL;
	}
	return type;
}

void ensure_setting(GDExtensionObjectPtr p_settings, const godot::String &p_key, const godot::Variant &p_default) {
	godot::Variant value = p_default;
	if (godot::editor_settings_has(p_settings, p_key)) {
		godot::Variant stored = godot::editor_settings_get(p_settings, p_key.utf8());
		if (keeps_stored_value(stored_type(stored), p_default.type())) {
			value = std::move(stored);
		}
	}
	// Erased and set again, so that a value of another type leaves no trace of its type.
	godot::editor_settings_erase(p_settings, p_key);
	godot::editor_settings_set(p_settings, p_key, value);
	godot::editor_settings_set_initial_value(p_settings, p_key, p_default, false);
}

void add_setting_info(GDExtensionObjectPtr p_settings, const godot::String &p_key, const SettingHint &p_hint) {
	godot::Dictionary info;
	godot::dictionary_set(info, godot::Variant("name"), godot::Variant(p_key));
	godot::dictionary_set(info, godot::Variant("type"), godot::Variant(static_cast<int64_t>(p_hint.type)));
	godot::dictionary_set(info, godot::Variant("hint"), godot::Variant(p_hint.hint));
	godot::dictionary_set(info, godot::Variant("hint_string"), godot::Variant(godot::String(p_hint.hint_string)));
	godot::editor_settings_add_property_info(p_settings, info);
}

void add_editor_shortcut(GDExtensionObjectPtr p_settings, const ShortcutSpec &p_spec) {
	const godot::Ref event = godot::make_ref_counted("InputEventKey");
	const godot::Ref shortcut = godot::make_ref_counted("Shortcut");
	if (!event || !shortcut) {
		return;
	}
	godot::key_event_set_keycode(event.get(), p_spec.keycode);
	godot::key_event_set_ctrl_pressed(event.get(), p_spec.ctrl);
	godot::key_event_set_meta_pressed(event.get(), p_spec.meta);
	godot::shortcut_set_events(shortcut.get(), godot::make_array({ godot::Variant::from_object(event.get()) }));
	godot::editor_settings_add_shortcut(p_settings, godot::String(p_spec.name), shortcut.get());
}

} // namespace

std::span<const SettingSpec> editor_settings_table() {
	return SETTINGS;
}

std::span<const ShortcutSpec> editor_shortcuts_table() {
	return SHORTCUTS;
}

std::span<const CommandSpec> palette_commands_table() {
	return COMMANDS;
}

void register_editor_settings(GDExtensionObjectPtr p_settings) {
	for (const SettingSpec &spec : SETTINGS) {
		const godot::String key(spec.key);
		ensure_setting(p_settings, key, default_variant(spec.default_value));
		if (spec.hint) {
			add_setting_info(p_settings, key, *spec.hint);
		}
	}
}

void register_editor_shortcuts(GDExtensionObjectPtr p_settings) {
	for (const ShortcutSpec &spec : SHORTCUTS) {
		add_editor_shortcut(p_settings, spec);
	}
}

bool keeps_stored_value(GDExtensionVariantType p_stored, GDExtensionVariantType p_default) {
	return p_stored == p_default;
}

int64_t dock_slot_from_setting(std::optional<int64_t> p_integer) {
	if (!p_integer) {
		return 0;
	}
	// The engine converts the setting to the 32-bit slot argument by truncation.
	const auto slot = static_cast<int32_t>(*p_integer);
	return slot >= LOWEST_DOCK_SLOT && slot <= HIGHEST_DOCK_SLOT ? slot : 0;
}

bool sync_enabled_from_setting(std::optional<bool> p_boolean) {
	return !p_boolean.has_value() || *p_boolean;
}

} // namespace corvane
