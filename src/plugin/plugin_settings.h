// What the editor plug-in registers with the editor and what it reads back: the seven editor
// settings (defaults, revert values, property infos), the four editor shortcuts and the three
// command-palette commands, and the rules by which the dock-slot and sync settings are read.
//
// Main thread only. The tables are constant data; the editor keeps what is registered (the
// plug-in keeps no reference to the shortcuts or their events).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "gdextension_interface.h"

namespace corvane {

inline constexpr const char *SHELL_SETTING_KEY = "corvane/terminal/shell";
inline constexpr const char *FONT_SIZE_SETTING_KEY = "corvane/terminal/font_size";
inline constexpr const char *COLOR_SCHEME_SETTING_KEY = "corvane/terminal/color_scheme";
inline constexpr const char *LIGATURES_SETTING_KEY = "corvane/terminal/ligatures";
inline constexpr const char *DOCK_SLOT_SETTING_KEY = "corvane/terminal/default_dock_slot";
inline constexpr const char *PASSTHROUGH_SETTING_KEY = "corvane/terminal/passthrough_shortcuts";
inline constexpr const char *SYNC_SETTING_KEY = "corvane/terminal/sync_external_changes";

inline constexpr const char *TOGGLE_SHORTCUT = "corvane/toggle_terminal_panel";

// The plug-in's name, which is also the name of its main-screen tab.
inline constexpr const char *PLUGIN_NAME = "Terminal";

// The default of a setting: exactly one of the members is used, by `type`.
struct SettingDefault {
	GDExtensionVariantType type;
	const char *text = "";
	int64_t integer = 0;
	bool boolean = false;
};

// Property info for the editor's settings dialog; absent for settings registered without.
struct SettingHint {
	GDExtensionVariantType type;
	int64_t hint;
	const char *hint_string;
};

struct SettingSpec {
	const char *key;
	SettingDefault default_value;
	std::optional<SettingHint> hint;
};

struct ShortcutSpec {
	const char *name;
	int64_t keycode;
	bool ctrl;
	bool meta;
};

struct CommandSpec {
	const char *shown_name;
	const char *key;
	const char *method;
};

// In the order they are registered.
std::span<const SettingSpec> editor_settings_table();
std::span<const ShortcutSpec> editor_shortcuts_table();
std::span<const CommandSpec> palette_commands_table();

// Registers every setting of the table with the editor settings object: a stored value of the
// default's type is kept (also outside a hint's range), any other is replaced by the default,
// and the default becomes the revert value; settings with a hint get their property info
// right after.
void register_editor_settings(GDExtensionObjectPtr p_settings);
// Registers the four shortcuts, each one key event with its key code and one modifier.
void register_editor_shortcuts(GDExtensionObjectPtr p_settings);

// Whether a stored setting is kept: its type (an object value holding no object counts as
// Nil) must be the default's.
bool keeps_stored_value(GDExtensionVariantType p_stored, GDExtensionVariantType p_default);

// The dock slot a `corvane/terminal/default_dock_slot` value gives: an integer taken as a
// 32-bit signed integer, when it lies from -1 to 9; slot 0 for anything else (no settings,
// no integer, out of range).
int64_t dock_slot_from_setting(std::optional<int64_t> p_integer);

// Whether the sync is on for a `corvane/terminal/sync_external_changes` value: off only for
// the boolean false; true, a missing value and values of any other type mean on.
bool sync_enabled_from_setting(std::optional<bool> p_boolean);

} // namespace corvane
