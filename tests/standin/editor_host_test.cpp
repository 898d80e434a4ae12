// The editor host of the stand-in, driven as a plug-in drives it: the bottom panel's items and
// the one it shows, docks and their tab containers, the export plug-ins' references, the main
// screen, the command palette and the registration data of editor settings.
#include <gtest/gtest.h>

#include "standin/editor_host.h"
#include "standin/engine.h"

namespace standin {
namespace {

EngineConfig editor_config() {
	EngineConfig c;
	c.echo_log = false;
	c.editor = true;
	return c;
}

class EditorHost : public ::testing::Test {
protected:
	void SetUp() override {
		plugin = engine.instantiate("EditorPlugin");
		ASSERT_NE(plugin, 0u);
		engine.add_to_tree(plugin, engine.base_control());
	}

	ObjectId control(const std::string &p_name) {
		const ObjectId c = engine.instantiate("Control");
		engine.call(c, "set_name", { Value(StringName{ p_name }) });
		return c;
	}
	bool visible(ObjectId p_id) { return engine.call(p_id, "is_visible").as_bool(); }
	size_t engine_lines() {
		size_t n = 0;
		for (const LogLine &line : engine.log()) {
			n += line.kind == LogLine::Kind::ENGINE ? 1 : 0;
		}
		return n;
	}

	Engine engine{ editor_config() };
	ObjectId plugin = 0;
};

TEST_F(EditorHost, TheBottomPanelShowsOneItemAtATime) {
	const ObjectId first = control("first");
	const ObjectId second = control("second");
	const ObjectId button = engine.call(plugin, "add_control_to_bottom_panel",
										  { Value(ObjectRef{ first }), Value(std::string("First")) })
									.as_object();
	engine.call(plugin, "add_control_to_bottom_panel", { Value(ObjectRef{ second }), Value(std::string("Second")) });
	EXPECT_EQ(engine.call(button, "get_text"), Value(std::string("First")));
	EXPECT_FALSE(visible(first));
	EXPECT_FALSE(visible(second));
	EXPECT_EQ(shown_bottom_panel_item(engine), 0u);

	engine.call(plugin, "make_bottom_panel_item_visible", { Value(ObjectRef{ first }) });
	EXPECT_TRUE(visible(first));
	engine.call(plugin, "make_bottom_panel_item_visible", { Value(ObjectRef{ second }) });
	EXPECT_FALSE(visible(first));
	EXPECT_TRUE(visible(second));
	EXPECT_EQ(shown_bottom_panel_item(engine), second);
	engine.call(plugin, "hide_bottom_panel");
	EXPECT_FALSE(visible(second));
	EXPECT_EQ(shown_bottom_panel_item(engine), 0u);

	engine.call(plugin, "remove_control_from_bottom_panel", { Value(ObjectRef{ first }) });
	EXPECT_TRUE(engine.is_alive(first));
	EXPECT_EQ(engine.parent_of(first), 0u);
	EXPECT_FALSE(engine.is_alive(button));
	ASSERT_EQ(bottom_panel_items(engine).size(), 1u);
	EXPECT_EQ(bottom_panel_items(engine)[0].title, "Second");
	EXPECT_EQ(engine_lines(), 0u);
	// A control the panel does not hold is the engine's error.
	engine.call(plugin, "make_bottom_panel_item_visible", { Value(ObjectRef{ first }) });
	EXPECT_EQ(engine_lines(), 1u);
	engine.free(first);
}

TEST_F(EditorHost, DocksWrapTheirControlInATabOfTheSlot) {
	struct Case {
		int64_t slot;
		bool added;
		bool tab_container;
	};
	const Case cases[] = { { 0, true, true }, { 5, true, true }, { 8, true, true }, { -1, true, false },
		{ 9, false, false }, { -2, false, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.slot);
		engine.clear_log();
		const ObjectId docked = control("zsh");
		engine.call(plugin, "add_control_to_dock", { Value(c.slot), Value(ObjectRef{ docked }) });
		std::vector<DockedControl> docks = docked_controls(engine);
		if (!c.added) {
			EXPECT_EQ(engine_lines(), 1u);
			EXPECT_EQ(engine.parent_of(docked), 0u);
			engine.free(docked);
			continue;
		}
		ASSERT_FALSE(docks.empty());
		const DockedControl dock = docks.back();
		EXPECT_EQ(dock.slot, c.slot);
		EXPECT_EQ(engine.parent_of(docked), dock.wrapper);
		EXPECT_EQ(engine.parent_of(dock.wrapper), dock.holder);
		EXPECT_EQ(engine.class_of(dock.holder) == "TabContainer", c.tab_container);
		if (c.tab_container) {
			const Value tab =
					engine.call(dock.holder, "get_tab_idx_from_control", { Value(ObjectRef{ dock.wrapper }) });
			EXPECT_EQ(engine.call(dock.holder, "get_tab_title", { tab }), Value(std::string("zsh")));
			engine.call(dock.holder, "set_tab_title", { tab, Value(std::string("vim")) });
			EXPECT_EQ(engine.call(dock.holder, "get_tab_title", { tab }), Value(std::string("vim")));
			EXPECT_EQ(engine_lines(), 0u);
			// The control itself is not the container's child: -1 and the engine's error.
			EXPECT_EQ(engine.call(dock.holder, "get_tab_idx_from_control", { Value(ObjectRef{ docked }) }),
					Value(int64_t(-1)));
			EXPECT_EQ(engine_lines(), 1u);
		} else {
			EXPECT_FALSE(engine.call(dock.holder, "is_visible_in_tree").as_bool());
		}
		engine.call(plugin, "remove_control_from_docks", { Value(ObjectRef{ docked }) });
		EXPECT_EQ(engine.parent_of(docked), 0u);
		EXPECT_FALSE(engine.is_alive(dock.wrapper));
		engine.free(docked);
	}
	EXPECT_TRUE(docked_controls(engine).empty());
}

TEST_F(EditorHost, TheEditorHoldsAReferenceToEachExportPlugin) {
	const ObjectId exporter = engine.instantiate("EditorExportPlugin");
	engine.call(exporter, "reference"); // the test's own
	const int64_t own = engine.call(exporter, "get_reference_count").as_int();
	engine.call(plugin, "add_export_plugin", { Value(ObjectRef{ exporter }) });
	EXPECT_EQ(engine.call(exporter, "get_reference_count").as_int(), own + 1);
	EXPECT_EQ(export_plugins(engine), std::vector<ObjectId>{ exporter });
	// A plug-in that answers no _export_file skips nothing.
	EXPECT_TRUE(export_files(engine, { "res://a.gd" }).empty());
	engine.call(plugin, "remove_export_plugin", { Value(ObjectRef{ exporter }) });
	EXPECT_EQ(engine.call(exporter, "get_reference_count").as_int(), own);
	EXPECT_TRUE(export_plugins(engine).empty());
	// The editor's reference was the last: giving it back frees the plug-in.
	engine.call(plugin, "add_export_plugin", { Value(ObjectRef{ exporter }) });
	engine.call(exporter, "unreference");
	engine.call(plugin, "remove_export_plugin", { Value(ObjectRef{ exporter }) });
	EXPECT_FALSE(engine.is_alive(exporter));
}

TEST_F(EditorHost, MainScreenPaletteAndSettingsRegistration) {
	EXPECT_EQ(current_main_screen(engine), "2D");
	select_main_screen(engine, "Script");
	EXPECT_EQ(current_main_screen(engine), "Script");
	select_main_screen(engine, "Nowhere");
	EXPECT_EQ(current_main_screen(engine), "Script");
	EXPECT_EQ(engine_lines(), 1u);

	const ObjectId palette = command_palette(engine);
	ASSERT_NE(palette, 0u);
	const Callable first = Callable::method(plugin, "first");
	const Callable second = Callable::method(plugin, "second");
	engine.call(palette, "add_command",
			{ Value(std::string("A")), Value(std::string("x/a")), Value(first), Value(std::string("None")) });
	engine.call(palette, "add_command",
			{ Value(std::string("B")), Value(std::string("x/b")), Value(first), Value(std::string("Ctrl+B")) });
	engine.call(palette, "add_command",
			{ Value(std::string("A2")), Value(std::string("x/a")), Value(second), Value(std::string("None")) });
	std::vector<PaletteCommand> commands = palette_commands(engine);
	ASSERT_EQ(commands.size(), 2u);
	EXPECT_EQ(commands[0].shown_name, "A2");
	EXPECT_EQ(commands[0].callable.method_name(), "second");
	EXPECT_EQ(commands[1].shortcut_text, "Ctrl+B");
	engine.call(palette, "remove_command", { Value(std::string("x/a")) });
	engine.call(palette, "remove_command", { Value(std::string("x/unknown")) });
	EXPECT_EQ(palette_commands(engine).size(), 1u);

	const ObjectId settings = engine.editor_settings();
	engine.call(settings, "set_initial_value", { Value(StringName{ "x/size" }), Value(int64_t(14)), Value(false) });
	EXPECT_EQ(editor_setting_initial_value(engine, "x/size"), Value(int64_t(14)));
	EXPECT_EQ(engine.editor_setting("x/size"), std::nullopt);
	engine.call(settings, "set_initial_value", { Value(StringName{ "x/size" }), Value(int64_t(16)), Value(true) });
	EXPECT_EQ(engine.editor_setting("x/size"), Value(int64_t(16)));
	engine.call(settings, "erase", { Value(std::string("x/size")) });
	EXPECT_EQ(engine.editor_setting("x/size"), std::nullopt);
	Dictionary info;
	info.items = { { Value(std::string("name")), Value(std::string("x/size")) },
		{ Value(std::string("type")), Value(int64_t(2)) } };
	engine.call(settings, "add_property_info", { Value(info) });
	EXPECT_EQ(editor_setting_property_info(engine, "x/size"), info);
	const size_t before = engine_lines();
	Dictionary nameless;
	nameless.items = { { Value(std::string("type")), Value(int64_t(2)) } };
	engine.call(settings, "add_property_info", { Value(nameless) });
	EXPECT_EQ(engine_lines(), before + 1);
}

} // namespace
} // namespace standin
