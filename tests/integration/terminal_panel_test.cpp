// The editor plug-in in the stand-in editor, with the real add-on, real shells on real
// pseudo-terminals and the real emulator: what entering the editor registers and builds,
// stored settings kept or replaced, the sync node following its setting, leaving the editor,
// dock terminals (names, slots, titles, exits), the bottom-panel toggle and its focus round
// trip, the main-screen command, and saved scenes reaching the sync.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "editor_session.h"
#include "standin/editor_world.h"

namespace corvane_test {
namespace {

using standin::Callable;
using standin::CallError;
using standin::Dictionary;
using standin::ObjectId;
using standin::Value;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t KEY_QUOTELEFT = 96;
constexpr int64_t KEY_EQUAL = 61;
constexpr int64_t KEY_MINUS = 45;
constexpr int64_t KEY_0 = 48;

constexpr const char *SYNC_KEY = "corvane/terminal/sync_external_changes";
constexpr const char *DOCK_SLOT_KEY = "corvane/terminal/default_dock_slot";

Value text(const char *p_text) {
	return Value(std::string(p_text));
}

Value integer(int64_t p_value) {
	return Value(p_value);
}

Dictionary property_info(const char *p_name, int64_t p_type, int64_t p_hint, const char *p_hint_string) {
	Dictionary info;
	info.items = { { text("name"), text(p_name) }, { text("type"), integer(p_type) }, { text("hint"), integer(p_hint) },
		{ text("hint_string"), text(p_hint_string) } };
	return info;
}

bool visible(standin::Engine &p_engine, ObjectId p_node) {
	return p_engine.call(p_node, "is_visible").as_bool();
}

bool visible_in_tree(standin::Engine &p_engine, ObjectId p_node) {
	return p_engine.call(p_node, "is_visible_in_tree").as_bool();
}

std::string node_name(standin::Engine &p_engine, ObjectId p_node) {
	return p_engine.call(p_node, "get_name").as<standin::StringName>().name;
}

// The key event behind an editor shortcut, read back through the engine.
struct ShortcutKey {
	size_t events = 0;
	int64_t keycode = 0;
	int64_t physical_keycode = 0;
	bool ctrl = false, meta = false, shift = false, alt = false;
};

ShortcutKey shortcut_key(standin::Engine &p_engine, const char *p_name) {
	ShortcutKey key;
	const ObjectId shortcut = p_engine.call(p_engine.editor_settings(), "get_shortcut", { text(p_name) }).as_object();
	if (!shortcut) {
		return key;
	}
	const standin::Array events = p_engine.call(shortcut, "get_events").as<standin::Array>();
	key.events = events.items.size();
	if (events.items.empty()) {
		return key;
	}
	const ObjectId event = events.items[0].as_object();
	key.keycode = p_engine.call(event, "get_keycode").as_int();
	key.physical_keycode = p_engine.call(event, "get_physical_keycode").as_int();
	key.ctrl = p_engine.call(event, "is_ctrl_pressed").as_bool();
	key.meta = p_engine.call(event, "is_meta_pressed").as_bool();
	key.shift = p_engine.call(event, "is_shift_pressed").as_bool();
	key.alt = p_engine.call(event, "is_alt_pressed").as_bool();
	return key;
}

TEST(PanelEnter, FirstStartRegistersEverythingWithDefaults) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	ASSERT_NE(panel, 0u);

	// The seven settings with the defaults of their types, each the revert value too.
	struct SettingCase {
		const char *key;
		Value value;
	};
	const SettingCase settings[] = {
		{ "corvane/terminal/shell", text("") },
		{ "corvane/terminal/font_size", integer(14) },
		{ "corvane/terminal/color_scheme", integer(0) },
		{ "corvane/terminal/ligatures", Value(true) },
		{ "corvane/terminal/default_dock_slot", integer(0) },
		{ "corvane/terminal/passthrough_shortcuts", text("Meta+Shift+P") },
		{ "corvane/terminal/sync_external_changes", Value(true) },
	};
	for (const SettingCase &c : settings) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(session.setting(c.key), c.value);
		EXPECT_EQ(standin::editor_setting_initial_value(engine, c.key), c.value);
	}
	// Property infos for four of them; the other three have none.
	EXPECT_EQ(standin::editor_setting_property_info(engine, "corvane/terminal/shell"),
			property_info("corvane/terminal/shell", 4, 20, "program, no arguments; empty = auto"));
	EXPECT_EQ(standin::editor_setting_property_info(engine, "corvane/terminal/font_size"),
			property_info("corvane/terminal/font_size", 2, 1, "6,32,1"));
	EXPECT_EQ(standin::editor_setting_property_info(engine, "corvane/terminal/color_scheme"),
			property_info("corvane/terminal/color_scheme", 2, 2, "Auto,Dark,Light"));
	const char *slots = "Far Left Top,Far Left Bottom,Left Top (Scene),Left Bottom (FileSystem),Right Top "
						"(Inspector),Right Bottom,Far Right Top,Far Right Bottom";
	EXPECT_EQ(std::string(slots).size(), 136u);
	EXPECT_EQ(standin::editor_setting_property_info(engine, DOCK_SLOT_KEY), property_info(DOCK_SLOT_KEY, 2, 2, slots));
	for (const char *key : { "corvane/terminal/ligatures", "corvane/terminal/passthrough_shortcuts", SYNC_KEY }) {
		EXPECT_EQ(standin::editor_setting_property_info(engine, key), std::nullopt) << key;
	}

	// Four shortcuts, one key event each: Ctrl for the toggle, Meta for the font sizes.
	struct ShortcutCase {
		const char *name;
		int64_t keycode;
		bool ctrl, meta;
	};
	const ShortcutCase shortcuts[] = {
		{ "corvane/toggle_terminal_panel", KEY_QUOTELEFT, true, false },
		{ "corvane/increase_font_size", KEY_EQUAL, false, true },
		{ "corvane/decrease_font_size", KEY_MINUS, false, true },
		{ "corvane/reset_font_size", KEY_0, false, true },
	};
	for (const ShortcutCase &c : shortcuts) {
		SCOPED_TRACE(c.name);
		const ShortcutKey key = shortcut_key(engine, c.name);
		EXPECT_EQ(key.events, 1u);
		EXPECT_EQ(key.keycode, c.keycode);
		EXPECT_EQ(key.physical_keycode, 0);
		EXPECT_EQ(key.ctrl, c.ctrl);
		EXPECT_EQ(key.meta, c.meta);
		EXPECT_FALSE(key.shift || key.alt);
	}

	// Three commands in order, each calling a method of the plug-in with no arguments.
	const std::vector<standin::PaletteCommand> commands = standin::palette_commands(engine);
	ASSERT_EQ(commands.size(), 3u);
	const std::pair<const char *, const char *> expected[] = {
		{ "Terminal: New Terminal in Dock", "corvane/new_dock" },
		{ "Terminal: New Terminal in Bottom Panel", "corvane/new_panel" },
		{ "Terminal: New Terminal in Main Screen", "corvane/new_main" },
	};
	const char *methods[] = { "cmd_new_dock_terminal", "cmd_new_panel_terminal", "cmd_new_main_terminal" };
	for (size_t i = 0; i < commands.size(); ++i) {
		EXPECT_EQ(commands[i].shown_name, expected[i].first);
		EXPECT_EQ(commands[i].key, expected[i].second);
		EXPECT_EQ(commands[i].shortcut_text, "None");
		EXPECT_EQ(commands[i].callable.object(), panel);
		EXPECT_EQ(commands[i].callable.method_name(), methods[i]);
		EXPECT_THAT(commands[i].callable.bound_arguments(), IsEmpty());
	}

	// The bottom panel's "Terminal" item: a tab strip at least 300 pixels high, not shown yet.
	const std::vector<standin::BottomPanelItem> items = standin::bottom_panel_items(engine);
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].title, "Terminal");
	EXPECT_EQ(engine.class_of(items[0].control), "TerminalTabs");
	EXPECT_EQ(engine.call(items[0].control, "get_custom_minimum_size").as<standin::Vector2>(),
			(standin::Vector2{ 0, 300 }));
	EXPECT_FALSE(visible(engine, items[0].control));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), 0u);

	// The main screen's strip: hidden, expanding both ways; shown with the "Terminal" tab.
	const ObjectId main = session.main_tabs();
	ASSERT_NE(main, 0u);
	EXPECT_FALSE(visible(engine, main));
	EXPECT_EQ(engine.call(main, "get_v_size_flags"), integer(3));
	EXPECT_EQ(engine.call(main, "get_h_size_flags"), integer(3));
	standin::select_main_screen(engine, "Terminal");
	EXPECT_TRUE(visible(engine, main));
	standin::select_main_screen(engine, "Script");
	EXPECT_FALSE(visible(engine, main));

	// Shortcut input, the three connections, the sync node and the export filter.
	EXPECT_TRUE(engine.call(panel, "is_processing_shortcut_input").as_bool());
	EXPECT_TRUE(engine.is_connected(engine.root(), "gui_focus_changed", Callable::method(panel, "on_focus_changed")));
	EXPECT_TRUE(engine.is_connected(panel, "scene_saved", Callable::method(panel, "on_scene_saved")));
	EXPECT_TRUE(engine.is_connected(
			engine.editor_settings(), "settings_changed", Callable::method(panel, "on_editor_settings_changed")));
	EXPECT_EQ(session.sync_nodes().size(), 1u);
	const std::vector<ObjectId> filters = standin::export_plugins(engine);
	ASSERT_EQ(filters.size(), 1u);
	EXPECT_EQ(engine.class_of(filters[0]), "CorvaneExportPlugin");
	// The editor's reference and the plug-in's.
	EXPECT_EQ(engine.call(filters[0], "get_reference_count"), integer(2));

	// No terminal runs before a strip is shown.
	EXPECT_THAT(engine.live_objects("Terminal"), IsEmpty());
	EXPECT_THAT(session.errors(), IsEmpty());
	EXPECT_THAT(engine.log(), IsEmpty());
}

TEST(PanelEnter, NoIconWithoutTheEditorsBaseControl) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	engine.set_theme_icon("EditorIcons", "Terminal");
	Value icon;
	ASSERT_TRUE(engine.call_virtual(panel, "_get_plugin_icon", {}, &icon));
	EXPECT_NE(icon, Value(standin::ObjectRef{}));
	standin::set_editor_base_control(engine, 0);
	ASSERT_TRUE(engine.call_virtual(panel, "_get_plugin_icon", {}, &icon));
	EXPECT_EQ(icon, Value(standin::ObjectRef{}));
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelEnter, StoredValuesOfTheDefaultsTypeSurviveOthersAreReplaced) {
	struct Case {
		const char *what;
		const char *key;
		Value stored;
		Value after;
	};
	const Case cases[] = {
		{ "font size of the right type", "corvane/terminal/font_size", integer(20), integer(20) },
		{ "font size outside the hint's range", "corvane/terminal/font_size", integer(100), integer(100) },
		{ "font size as a float", "corvane/terminal/font_size", Value(20.0), integer(14) },
		{ "font size as a string", "corvane/terminal/font_size", text("20"), integer(14) },
		{ "dock slot outside the enumeration", DOCK_SLOT_KEY, integer(12), integer(12) },
		{ "shell as an integer", "corvane/terminal/shell", integer(5), text("") },
		{ "shell of the right type", "corvane/terminal/shell", text("/bin/fish"), text("/bin/fish") },
		{ "ligatures as a string", "corvane/terminal/ligatures", text("no"), Value(true) },
		{ "ligatures off", "corvane/terminal/ligatures", Value(false), Value(false) },
		{ "pass-through emptied", "corvane/terminal/passthrough_shortcuts", text(""), text("") },
		{ "colour scheme as a null object", "corvane/terminal/color_scheme", Value(standin::ObjectRef{}), integer(0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EditorSession session;
		session.engine().set_editor_setting(c.key, c.stored);
		session.start();
		EXPECT_EQ(session.setting(c.key), c.after);
		EXPECT_NE(standin::editor_setting_initial_value(session.engine(), c.key), std::nullopt);
		EXPECT_THAT(session.errors(), IsEmpty());
	}
}

TEST(PanelSync, TheSyncNodeFollowsItsSettingAtStart) {
	struct Case {
		const char *what;
		std::optional<Value> stored; // nothing: the key is missing
		bool settings = true;
		size_t nodes;
		std::optional<Value> after;
	};
	const Case cases[] = {
		{ "off", Value(false), true, 0, Value(false) },
		{ "on", Value(true), true, 1, Value(true) },
		{ "missing", std::nullopt, true, 1, Value(true) },
		{ "an integer 0, replaced by true", integer(0), true, 1, Value(true) },
		{ "no editor settings at all", std::nullopt, false, 1, std::nullopt },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		standin::EditorParts parts;
		parts.editor_settings = c.settings;
		EditorSession session(parts);
		if (c.stored) {
			session.engine().set_editor_setting(SYNC_KEY, *c.stored);
		}
		session.start();
		EXPECT_EQ(session.sync_nodes().size(), c.nodes);
		if (c.after) {
			EXPECT_EQ(session.setting(SYNC_KEY), c.after);
		}
		EXPECT_THAT(session.errors(), IsEmpty());
	}
}

TEST(PanelSync, TurningTheSettingOffAndOnReplacesTheNode) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	session.step(); // the settings written at start report their change
	const std::vector<ObjectId> first = session.sync_nodes();
	ASSERT_EQ(first.size(), 1u);

	// Another setting changing leaves the node alone.
	engine.set_editor_setting("corvane/terminal/font_size", integer(18));
	session.step();
	EXPECT_THAT(session.sync_nodes(), ElementsAre(first[0]));

	// Off: queued for freeing in the frame that reports the change, gone at its end.
	engine.set_editor_setting(SYNC_KEY, Value(false));
	session.step();
	EXPECT_FALSE(engine.is_alive(first[0]));
	EXPECT_THAT(session.sync_nodes(), IsEmpty());

	// On again: a new node with a fresh state.
	engine.set_editor_setting(SYNC_KEY, Value(true));
	session.step();
	const std::vector<ObjectId> second = session.sync_nodes();
	ASSERT_EQ(second.size(), 1u);
	EXPECT_NE(second[0], first[0]);
	EXPECT_TRUE(engine.is_ready(second[0]));

	// Any other value means on: the node stays.
	engine.set_editor_setting(SYNC_KEY, integer(0));
	session.step();
	EXPECT_THAT(session.sync_nodes(), ElementsAre(second[0]));
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelExit, LeavingFreesWhatThePlugInMadeAndKeepsTheSettings) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	std::vector<int> pids;
	for (const char *folder : { "one", "two", "three" }) {
		session.use_shell(folder);
		ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
		const std::optional<int> pid = session.shell_pid(folder);
		ASSERT_TRUE(pid.has_value());
		pids.push_back(*pid);
	}
	// A terminal in the bottom panel too, which goes with its strip.
	session.use_shell("bottom");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_panel"));
	const std::optional<int> bottom_pid = session.shell_pid("bottom");
	ASSERT_TRUE(bottom_pid.has_value());
	pids.push_back(*bottom_pid);

	const std::vector<standin::DockedControl> docked = session.docks();
	ASSERT_EQ(docked.size(), 3u);
	const ObjectId bottom = session.bottom_tabs();
	const ObjectId main = session.main_tabs();
	const ObjectId filter = standin::export_plugins(engine).at(0);
	const ObjectId sync = session.sync_nodes().at(0);

	engine.remove_from_tree(panel);

	EXPECT_THAT(standin::export_plugins(engine), IsEmpty());
	EXPECT_FALSE(engine.is_alive(filter)); // both references given back
	EXPECT_THAT(standin::palette_commands(engine), IsEmpty());
	EXPECT_THAT(standin::bottom_panel_items(engine), IsEmpty());
	EXPECT_FALSE(engine.is_alive(bottom));
	EXPECT_FALSE(engine.is_alive(main));
	EXPECT_THAT(session.docks(), IsEmpty());
	for (const standin::DockedControl &dock : docked) {
		EXPECT_FALSE(engine.is_alive(dock.control));
	}
	// The terminals were freed at once, so their shells are gone already.
	for (int pid : pids) {
		EXPECT_TRUE(process_ends(pid)) << pid;
	}
	EXPECT_THAT(engine.live_objects("Terminal"), IsEmpty());
	// The sync node only goes at the end of the frame.
	EXPECT_TRUE(engine.is_alive(sync));
	session.step();
	EXPECT_FALSE(engine.is_alive(sync));

	// Settings and shortcuts stay registered.
	EXPECT_EQ(session.setting("corvane/terminal/font_size"), integer(14));
	EXPECT_EQ(shortcut_key(engine, "corvane/toggle_terminal_panel").keycode, KEY_QUOTELEFT);
	EXPECT_THAT(session.errors(), IsEmpty());

	// The deferred exits of the freed terminals, if any come, find nothing to do.
	session.step();
	EXPECT_THAT(session.errors(), IsEmpty());
	engine.free(panel);
}

TEST(PanelExit, WithoutPaletteMainScreenOrSettings) {
	standin::EditorParts parts;
	parts.command_palette = false;
	parts.main_screen = false;
	parts.editor_settings = false;
	EditorSession session(parts);
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	EXPECT_THAT(standin::palette_commands(engine), IsEmpty());
	EXPECT_EQ(session.setting("corvane/terminal/font_size"), std::nullopt);
	EXPECT_EQ(shortcut_key(engine, "corvane/toggle_terminal_panel").events, 0u);
	// The main-screen strip exists outside the tree; it is freed on leaving all the same.
	const std::vector<ObjectId> strips = engine.live_objects("TerminalTabs");
	ASSERT_EQ(strips.size(), 2u);
	const ObjectId detached = engine.is_inside_tree(strips[0]) ? strips[1] : strips[0];
	EXPECT_FALSE(engine.is_inside_tree(detached));
	EXPECT_EQ(session.sync_nodes().size(), 1u);
	engine.remove_from_tree(panel);
	EXPECT_THAT(engine.live_objects("TerminalTabs"), IsEmpty());
	EXPECT_THAT(session.errors(), IsEmpty());
	engine.free(panel);
}

TEST(PanelExit, LeavingUndoesItsConnectionsSoItCanEnterAgain) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	const ObjectId parent = engine.parent_of(panel);
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE(round);
		ASSERT_EQ(session.sync_nodes().size(), 1u);
		engine.remove_from_tree(panel);
		session.step(); // the sync node goes
		EXPECT_THAT(session.sync_nodes(), IsEmpty());
		// Out of the tree no handler runs: a settings change adds no sync node, a saved scene
		// and a focus change reach nothing.
		engine.set_editor_setting("corvane/terminal/font_size", integer(15 + round));
		standin::save_scene(engine, "res://main.tscn");
		const ObjectId button = session.make_focusable_button();
		engine.call(button, "grab_focus");
		session.step();
		EXPECT_THAT(session.sync_nodes(), IsEmpty());

		// Entering again rewrites the settings with the handler of the settings' changes not
		// connected yet, connects each handler once and applies the sync switch once.
		engine.add_to_tree(panel, parent);
		EXPECT_EQ(session.sync_nodes().size(), 1u);
		EXPECT_EQ(standin::bottom_panel_items(engine).size(), 1u);
		EXPECT_NE(session.bottom_tabs(), 0u);
		EXPECT_THAT(session.errors(), IsEmpty());
		// The engine refuses a connection that exists already, with an error line of its own.
		EXPECT_THAT(engine_complaints(engine), IsEmpty());

		// And each handler works once more: the switch removes the node in one call.
		engine.set_editor_setting(SYNC_KEY, Value(false));
		session.step();
		EXPECT_THAT(session.sync_nodes(), IsEmpty());
		engine.set_editor_setting(SYNC_KEY, Value(true));
		EXPECT_EQ(session.sync_nodes().size(), 1u);
		EXPECT_THAT(session.errors(), IsEmpty());
	}
	engine.remove_from_tree(panel);
	session.step();
	engine.free(panel);
	EXPECT_THAT(session.errors(), IsEmpty());
	EXPECT_THAT(engine_complaints(engine), IsEmpty());
}

TEST(PanelDocks, NamesCountWhileDocksAreOpenAndStartAgainWhenAllClosed) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	const char *folders[] = { "a", "b", "c" };
	for (const char *folder : folders) {
		session.use_shell(folder);
		ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
	}
	const std::vector<standin::DockedControl> docked = session.docks();
	ASSERT_EQ(docked.size(), 3u);
	std::vector<std::string> names;
	for (const standin::DockedControl &dock : docked) {
		names.push_back(node_name(engine, dock.control));
		EXPECT_EQ(dock.slot, 0);
		EXPECT_EQ(engine.class_of(dock.control), "Terminal");
		EXPECT_EQ(engine.call(dock.control, "get_custom_minimum_size").as<standin::Vector2>(),
				(standin::Vector2{ 200, 150 }));
		EXPECT_TRUE(engine.call(dock.control, "get_run_in_editor").as_bool());
	}
	EXPECT_THAT(names, ElementsAre("zsh", "zsh (2)", "zsh (3)"));
	// The dock's tabs carry the names.
	const ObjectId slot = docked[0].holder;
	for (int64_t i = 0; i < 3; ++i) {
		EXPECT_EQ(engine.call(slot, "get_tab_title", { integer(i) }), text(names[size_t(i)].c_str()));
	}
	// The focus goes to the newest dock terminal at the end of the frame.
	session.step();
	EXPECT_EQ(engine.focus_owner(), docked[2].control);

	// Closing the middle one keeps the counting going.
	session.stop_shell("b");
	ASSERT_TRUE(session.step_until([&] { return !engine.is_alive(docked[1].control); }));
	EXPECT_EQ(session.docks().size(), 2u);
	session.use_shell("d");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
	EXPECT_EQ(node_name(engine, session.docks().back().control), "zsh (4)");

	// All closed: the numbering starts again.
	for (const char *folder : { "a", "c", "d" }) {
		session.stop_shell(folder);
	}
	ASSERT_TRUE(session.step_until([&] { return session.docks().empty(); }));
	EXPECT_THAT(engine.live_objects("Terminal"), IsEmpty());
	session.use_shell("e");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
	EXPECT_EQ(node_name(engine, session.docks().back().control), "zsh");
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelDocks, TheSlotSettingChoosesTheDock) {
	struct Case {
		const char *what;
		std::optional<Value> setting;
		int64_t slot;
	};
	const Case cases[] = {
		{ "slot 5", integer(5), 5 },
		{ "slot 7", integer(7), 7 },
		{ "10 is out of range", integer(10), 0 },
		{ "-2 is out of range", integer(-2), 0 },
		{ "-1 reaches the engine", integer(-1), -1 },
		{ "8 reaches the engine", integer(8), 8 },
		{ "an int beyond 32 bits taken as its low 32 bits (2^32 + 5)", integer(4294967301), 5 },
		{ "a string", text("5"), 0 },
		{ "a float", Value(5.0), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EditorSession session;
		standin::Engine &engine = session.engine();
		session.start();
		session.use_shell("s");
		// Written after start, so that start-up's type check does not reset it.
		engine.set_editor_setting(DOCK_SLOT_KEY, *c.setting);
		ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
		const std::vector<standin::DockedControl> docked = session.docks();
		ASSERT_EQ(docked.size(), 1u);
		EXPECT_EQ(docked[0].slot, c.slot);
		EXPECT_THAT(session.errors(), IsEmpty());
	}
}

TEST(PanelDocks, TitlesGoToTheDockTabOrTheTerminalsOwnWindow) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	session.use_shell("titled", "build: ok");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
	const standin::DockedControl dock = session.docks().at(0);
	// The shell's title reaches the dock's tab.
	ASSERT_TRUE(session.step_until(
			[&] { return engine.call(dock.holder, "get_tab_title", { integer(0) }) == text("build: ok"); }));
	CallError err;
	// An empty title keeps the tab's title.
	engine.call(panel, "on_title_changed", { text(""), Value(standin::ObjectRef{ dock.control }) }, &err);
	EXPECT_EQ(engine.call(dock.holder, "get_tab_title", { integer(0) }), text("build: ok"));

	// A terminal in a window of its own (a floating dock) retitles that window; one in the
	// editor's main window leaves the main window's title alone.
	const ObjectId window = standin::make_editor_window(engine, "dock");
	const ObjectId floating = engine.instantiate("Terminal");
	engine.add_to_tree(floating, window);
	engine.call(panel, "on_title_changed", { text("vim"), Value(standin::ObjectRef{ floating }) }, &err);
	EXPECT_EQ(engine.call(window, "get_title"), text("vim"));
	engine.call(engine.root(), "set_title", { text("Godot") }, &err);
	const ObjectId in_main = engine.instantiate("Terminal");
	engine.add_to_tree(in_main, engine.base_control());
	engine.call(panel, "on_title_changed", { text("htop"), Value(standin::ObjectRef{ in_main }) }, &err);
	EXPECT_EQ(engine.call(engine.root(), "get_title"), text("Godot"));

	// Values that are no live terminal change nothing.
	engine.free(floating);
	engine.call(panel, "on_title_changed", { text("late"), Value(standin::ObjectRef{ floating }) }, &err);
	engine.call(panel, "on_title_changed", { text("button"), Value(standin::ObjectRef{ window }) }, &err);
	engine.call(panel, "on_title_changed", { text("nil"), Value() }, &err);
	EXPECT_EQ(engine.call(window, "get_title"), text("vim"));
	EXPECT_THAT(session.errors(), IsEmpty());
	engine.free(in_main);
}

TEST(PanelDocks, AnExitRemovesFreesAndForgetsItsTerminalOnce) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	const ObjectId panel = session.start();
	session.use_shell("x");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_dock"));
	const ObjectId terminal = session.docks().at(0).control;
	const std::optional<int> pid = session.shell_pid("x");
	ASSERT_TRUE(pid.has_value());
	session.stop_shell("x");
	ASSERT_TRUE(session.step_until([&] { return !engine.is_alive(terminal); }));
	EXPECT_THAT(session.docks(), IsEmpty());
	EXPECT_TRUE(process_ends(*pid));
	// An exit arriving after the terminal is gone does nothing.
	CallError err;
	engine.call(panel, "on_exited", { integer(0), Value(standin::ObjectRef{ terminal }) }, &err);
	EXPECT_EQ(err.error, 0);
	EXPECT_THAT(session.errors(), IsEmpty());
	EXPECT_THAT(engine.log(), IsEmpty());
}

TEST(PanelToggle, FocusMovesIntoTheBottomTerminalsAndBack) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	session.use_shell("t");
	const ObjectId button = session.make_focusable_button();
	engine.call(button, "grab_focus");
	session.step(); // the focus change reaches the plug-in at the end of the frame
	// Values that are no live control leave the remembered control alone.
	const ObjectId plain_node = engine.instantiate("Node");
	for (const Value &value : { Value(standin::ObjectRef{ plain_node }), Value(), Value(int64_t(7)) }) {
		engine.call(session.panel(), "on_focus_changed", { value });
	}
	engine.free(plain_node);

	// Shown: the empty strip gets a terminal at once, which gets the focus at the frame's end.
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	const ObjectId bottom = session.bottom_tabs();
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), bottom);
	std::vector<ObjectId> terminals = session.strip_terminals(bottom);
	ASSERT_EQ(terminals.size(), 1u);
	session.step();
	EXPECT_EQ(engine.focus_owner(), terminals[0]);
	EXPECT_EQ(session.strip_terminals(bottom).size(), 1u); // no second one from becoming visible

	// A held key repeats: nothing, and not handled.
	EXPECT_FALSE(session.press(KEY_QUOTELEFT, true, false, true));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), bottom);
	// Meta+` is not the toggle; the terminal takes it.
	session.press(KEY_QUOTELEFT, false, true);
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), bottom);

	// Hidden from inside the terminal (which leaves the key to the editor), focus returned.
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), 0u);
	EXPECT_FALSE(visible(engine, bottom));
	session.step();
	EXPECT_EQ(engine.focus_owner(), button);

	// Shown again: the current tab's terminal gets the focus; no terminal is added.
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	session.step();
	EXPECT_EQ(engine.focus_owner(), terminals[0]);
	terminals = session.strip_terminals(bottom);
	EXPECT_EQ(terminals.size(), 1u);

	// The control that had the focus is freed: hiding gives the focus to nobody.
	engine.free(button);
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	session.step();
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), 0u);
	EXPECT_NE(engine.focus_owner(), button);
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelToggle, FocusInTheMainScreenStripShowsTheBottomPanel) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	session.use_shell("m");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_main"));
	session.step();
	const std::vector<ObjectId> main_terminals = session.strip_terminals(session.main_tabs());
	ASSERT_EQ(main_terminals.size(), 1u);
	EXPECT_EQ(engine.focus_owner(), main_terminals[0]);

	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), session.bottom_tabs());
	session.step();
	const std::vector<ObjectId> bottom_terminals = session.strip_terminals(session.bottom_tabs());
	ASSERT_EQ(bottom_terminals.size(), 1u);
	EXPECT_EQ(engine.focus_owner(), bottom_terminals[0]);
	// Focus in the main-screen strip never became the control to return to: hiding now
	// gives the focus to nobody.
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	session.step();
	EXPECT_EQ(engine.focus_owner(), bottom_terminals[0]);
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelToggle, HandledEvenWithoutBottomTabs) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	// The strip freed behind the plug-in's back reads as absent.
	engine.free(session.bottom_tabs());
	EXPECT_TRUE(session.press(KEY_QUOTELEFT, true, false));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), 0u);
	EXPECT_THAT(engine.live_objects("Terminal"), IsEmpty());
	// Another key with Ctrl is not the plug-in's.
	EXPECT_FALSE(session.press('K', true, false));
	EXPECT_THAT(session.errors(), IsEmpty());
}

TEST(PanelCommands, NewMainAddsAtOnceAndSwitchesAtTheEndOfTheFrame) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	session.use_shell("main");
	const ObjectId main = session.main_tabs();
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_main"));
	EXPECT_EQ(session.strip_terminals(main).size(), 1u);
	EXPECT_EQ(standin::current_main_screen(engine), "2D");
	EXPECT_FALSE(visible(engine, main));
	session.step();
	EXPECT_EQ(standin::current_main_screen(engine), "Terminal");
	EXPECT_TRUE(visible_in_tree(engine, main));
	session.step();
	// Becoming visible with a tab opens no second terminal.
	EXPECT_EQ(session.strip_terminals(main).size(), 1u);
	EXPECT_TRUE(session.shell_pid("main").has_value());

	// The bottom-panel command adds a terminal and shows the panel.
	session.use_shell("panel");
	ASSERT_TRUE(standin::run_palette_command(engine, "corvane/new_panel"));
	EXPECT_EQ(standin::shown_bottom_panel_item(engine), session.bottom_tabs());
	session.step();
	EXPECT_EQ(session.strip_terminals(session.bottom_tabs()).size(), 1u);
	EXPECT_THAT(session.errors(), IsEmpty());
}

// Steps 50 ms frames until the sync asked the editor to rescan after the file was written.
bool reconciled(EditorSession &p_session) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (std::chrono::steady_clock::now() < deadline) {
		p_session.engine().step_frame(0.05);
		const auto &calls = standin::editor_world(p_session.engine()).calls;
		if (std::find(calls.begin(), calls.end(), "EditorFileSystem.scan_sources()") != calls.end()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

TEST(PanelSync, ASavedSceneIsRecordedSoItsOwnWriteReloadsNothing) {
	for (const bool saved_by_editor : { true, false }) {
		SCOPED_TRACE(saved_by_editor ? "saved by the editor" : "written from outside");
		EditorSession session;
		standin::Engine &engine = session.engine();
		standin::editor_world(engine).open_scenes = { "res://main.tscn" };
		session.start();
		// Let the watch settle before the write.
		for (int i = 0; i < 5; ++i) {
			session.step();
		}
		session.project().write("main.tscn", "[gd_scene format=3]\n");
		if (saved_by_editor) {
			standin::save_scene(engine, "res://main.tscn");
		}
		ASSERT_TRUE(reconciled(session));
		const auto &calls = standin::editor_world(engine).calls;
		const bool reloaded = std::find(calls.begin(), calls.end(),
									  "EditorInterface.reload_scene_from_path(res://main.tscn)") != calls.end();
		EXPECT_EQ(reloaded, !saved_by_editor);
		EXPECT_THAT(session.errors(), IsEmpty());
	}
}

TEST(PanelSync, ASceneSavedWhileTheSyncIsOffChangesNothing) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	engine.set_editor_setting(SYNC_KEY, Value(false));
	session.start();
	standin::save_scene(engine, "res://main.tscn");
	session.step();
	EXPECT_THAT(session.sync_nodes(), IsEmpty());
	EXPECT_THAT(session.errors(), IsEmpty());
	EXPECT_THAT(engine.log(), IsEmpty());
}

} // namespace
} // namespace corvane_test
