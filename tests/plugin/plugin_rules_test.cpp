// The editor plug-in's rules that need no engine: which paths are the add-on's, which library
// keys are tagged for the editor and when the add-on's files stay out of an export, the dock
// slot a setting gives, when the sync is on, which stored settings are kept, and the tables
// of settings, shortcuts and commands.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin/export_rule.h"
#include "plugin/plugin_settings.h"

namespace corvane {
namespace {

TEST(ExportRule, AddOnPathsBeginWithTheFolderAndItsSlash) {
	struct Case {
		const char *path;
		bool addon;
	};
	const Case cases[] = {
		{ "res://addons/corvane/", true },
		{ "res://addons/corvane/corvane.gdextension", true },
		{ "res://addons/corvane/bin/libcorvane.linux.x86_64.so", true },
		{ "res://addons/corvane", false },
		{ "res://addons/corvane_extra/x.gd", false },
		{ "res://addons/corvanes/x.gd", false },
		{ "res://addons/Corvane/x.gd", false },
		{ "RES://addons/corvane/x.gd", false },
		{ "res://other/addons/corvane/x.gd", false },
		{ " res://addons/corvane/x.gd", false },
		{ "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(is_addon_path(c.path), c.addon) << c.path;
	}
	EXPECT_EQ(ADDON_FOLDER.size(), 21u);
}

TEST(ExportRule, KeysAreTaggedForTheEditorByAWholePart) {
	struct Case {
		const char *key;
		bool editor;
	};
	const Case cases[] = {
		{ "editor", true },
		{ "macos.editor", true },
		{ "windows.editor.x86_64", true },
		{ "editor.linux", true },
		{ "editor..x", true },
		{ ".editor.", true },
		{ "macos.editor_extra", false },
		{ "editorial", false },
		{ "macos.Editor", false },
		{ "macos.debug", false },
		{ "linux.x86_64", false },
		{ "", false },
		{ "..", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(is_editor_library_key(c.key), c.editor) << '"' << c.key << '"';
	}
}

TEST(ExportRule, OneLibraryNotForTheEditorExportsTheAddOn) {
	using Keys = std::vector<std::string>;
	EXPECT_TRUE(skips_addon_files(Keys{}));
	EXPECT_TRUE(skips_addon_files(Keys{ "macos.editor", "windows.editor.x86_64" }));
	EXPECT_FALSE(skips_addon_files(Keys{ "macos.editor", "windows.editor.x86_64", "macos.debug" }));
	EXPECT_FALSE(skips_addon_files(Keys{ "linux.x86_64" }));
	EXPECT_FALSE(skips_addon_files(Keys{ "macos.debug", "macos.editor" }));
}

TEST(PanelRules, TheDockSlotSettingLetsMinusOneToNineThrough) {
	struct Case {
		std::optional<int64_t> setting;
		int64_t slot;
	};
	const Case cases[] = {
		{ std::nullopt, 0 },
		{ 0, 0 },
		{ 5, 5 },
		{ 7, 7 },
		{ -1, -1 },
		{ 8, 8 },
		{ 9, 9 },
		{ 10, 0 },
		{ -2, 0 },
		{ 12, 0 },
		{ int64_t(1) << 32, 0 }, // its low 32 bits are 0
		{ (int64_t(1) << 32) + 5, 5 },
		{ (int64_t(1) << 32) - 1, -1 }, // all ones: -1 as a 32-bit value
		{ INT64_MIN, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(dock_slot_from_setting(c.setting), c.slot) << (c.setting ? std::to_string(*c.setting) : "none");
	}
}

TEST(PanelRules, OnlyTheBooleanFalseTurnsTheSyncOff) {
	EXPECT_TRUE(sync_enabled_from_setting(std::nullopt));
	EXPECT_TRUE(sync_enabled_from_setting(true));
	EXPECT_FALSE(sync_enabled_from_setting(false));
}

TEST(PanelRules, AStoredSettingIsKeptOnlyWithTheDefaultsType) {
	EXPECT_TRUE(keeps_stored_value(GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_INT));
	EXPECT_FALSE(keeps_stored_value(GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_VARIANT_TYPE_INT));
	EXPECT_FALSE(keeps_stored_value(GDEXTENSION_VARIANT_TYPE_STRING_NAME, GDEXTENSION_VARIANT_TYPE_STRING));
	EXPECT_FALSE(keeps_stored_value(GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_BOOL));
}

TEST(PanelTables, KeysAndNamesBeginWithTheProductWordAndAreUnique) {
	std::set<std::string> seen;
	for (const SettingSpec &s : editor_settings_table()) {
		EXPECT_TRUE(std::string(s.key).starts_with("corvane/terminal/")) << s.key;
		EXPECT_TRUE(seen.insert(s.key).second) << s.key;
		if (s.hint) {
			EXPECT_EQ(s.hint->type, s.default_value.type) << s.key;
		}
	}
	EXPECT_EQ(seen.size(), 7u);
	for (const ShortcutSpec &s : editor_shortcuts_table()) {
		EXPECT_TRUE(std::string(s.name).starts_with("corvane/")) << s.name;
		EXPECT_NE(s.ctrl, s.meta) << s.name; // exactly one modifier
		EXPECT_TRUE(seen.insert(s.name).second) << s.name;
	}
	for (const CommandSpec &c : palette_commands_table()) {
		EXPECT_TRUE(std::string(c.key).starts_with("corvane/")) << c.key;
		EXPECT_TRUE(std::string(c.shown_name).starts_with("Terminal: ")) << c.shown_name;
		EXPECT_TRUE(seen.insert(c.key).second) << c.key;
	}
	EXPECT_EQ(seen.size(), 14u);
}

} // namespace
} // namespace corvane
