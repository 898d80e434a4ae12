// The tab strip of terminals in the stand-in editor, with the real add-on, real shells on
// real pseudo-terminals and the real emulator: the strip's tree, terminals opened when it
// becomes visible, by its buttons and by the plug-in, closed by their tabs and by their
// shells, retitled, reordered by dragging, and arguments it must ignore.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "terminal_fixture.h"

namespace corvane_test {
namespace {

using standin::ObjectId;
using standin::Value;
using ::testing::ElementsAre;

constexpr const char *SHELL_SETTING = "corvane/terminal/shell";
constexpr const char *FONT_SIZE_SETTING = "corvane/terminal/font_size";

// The strip's nodes, found through its tree as the engine holds it.
struct StripNodes {
	ObjectId header = 0, tab_bar = 0, new_tab = 0;
	ObjectId body = 0, area = 0, empty_state = 0, column = 0, notice = 0, open = 0;
};

class TabStrip {
public:
	TabStrip() : world(config(true)), engine(world.engine()) {}

	// A TerminalTabs entering the tree under p_parent (the editor's base control by
	// default), which builds its tree.
	void build(ObjectId p_parent = 0) {
		strip = engine.instantiate("TerminalTabs");
		ASSERT_NE(strip, 0u);
		engine.add_to_tree(strip, p_parent ? p_parent : engine.base_control());
		read_nodes();
	}

	void read_nodes() {
		const std::vector<ObjectId> top = engine.children_of(strip);
		ASSERT_EQ(top.size(), 2u);
		nodes.header = top[0];
		nodes.body = top[1];
		const std::vector<ObjectId> header = engine.children_of(nodes.header);
		ASSERT_EQ(header.size(), 2u);
		nodes.tab_bar = header[0];
		nodes.new_tab = header[1];
		const std::vector<ObjectId> body = engine.children_of(nodes.body);
		ASSERT_EQ(body.size(), 2u);
		nodes.area = body[0];
		nodes.empty_state = body[1];
		nodes.column = engine.children_of(nodes.empty_state).at(0);
		const std::vector<ObjectId> column = engine.children_of(nodes.column);
		ASSERT_EQ(column.size(), 2u);
		nodes.notice = column[0];
		nodes.open = column[1];
	}

	// The shell the next terminals run: a script named "zsh" in a directory of its own,
	// which notes its process id and waits for its stop file, printing the title first.
	// The directory's path.
	std::string use_shell(const std::string &p_name, const std::string &p_title = "") {
		const std::string path = world.waiting_shell(p_name, p_title);
		engine.set_editor_setting(SHELL_SETTING, Value(path));
		return std::filesystem::path(path).parent_path().string();
	}
	std::optional<int> shell_pid(const std::string &p_name) { return world.waiting_shell_pid(p_name); }
	void stop_shell(const std::string &p_name) { world.stop_waiting_shell(p_name); }

	// A terminal through the strip's method, with the named shell.
	ObjectId add(const std::string &p_shell_name, const std::string &p_title = "") {
		use_shell(p_shell_name, p_title);
		standin::CallError err;
		engine.call(strip, "add_terminal", {}, &err);
		EXPECT_TRUE(err.ok());
		const std::vector<ObjectId> all = terminals();
		return all.empty() ? 0 : all.back();
	}

	std::vector<ObjectId> terminals() const { return engine.children_of(nodes.area); }
	int64_t tab_count() { return engine.call(nodes.tab_bar, "get_tab_count").as_int(); }
	int64_t current_tab() { return engine.call(nodes.tab_bar, "get_current_tab").as_int(); }
	std::vector<std::string> titles() {
		std::vector<std::string> out;
		for (int64_t i = 0; i < tab_count(); ++i) {
			out.push_back(engine.call(nodes.tab_bar, "get_tab_title", { Value(i) }).as_string());
		}
		return out;
	}
	// The terminal each tab names by its metadata.
	std::vector<ObjectId> tab_terminals() {
		std::vector<ObjectId> out;
		for (int64_t i = 0; i < tab_count(); ++i) {
			const Value metadata = engine.call(nodes.tab_bar, "get_tab_metadata", { Value(i) });
			out.push_back(metadata.is<int64_t>() ? ObjectId(metadata.as_int()) : 0);
		}
		return out;
	}
	std::vector<ObjectId> shown_terminals() {
		std::vector<ObjectId> out;
		for (ObjectId terminal : terminals()) {
			if (engine.call(terminal, "is_visible").as_bool()) {
				out.push_back(terminal);
			}
		}
		return out;
	}
	// Objects whose grab_focus waits in the message queue.
	std::vector<ObjectId> queued_focus() const {
		std::vector<ObjectId> out;
		for (const standin::QueuedCall &call : engine.queued_calls()) {
			if (call.method == "grab_focus") {
				out.push_back(call.object);
			}
		}
		return out;
	}
	bool empty_state_shown() { return engine.call(nodes.empty_state, "is_visible").as_bool(); }
	void press(ObjectId p_button) { engine.emit_signal(p_button, "pressed"); }
	void frame() { engine.step_frame(0.016); }

	TerminalWorld world;
	standin::Engine &engine;
	ObjectId strip = 0;
	StripNodes nodes;
};

TEST(TabStripTree, ReadyBuildsTheHeaderTheBodyAndTheEmptyStateOnce) {
	TabStrip t;
	const ObjectId add_icon = t.engine.set_theme_icon("EditorIcons", "Add");
	t.build();
	standin::Engine &e = t.engine;
	const StripNodes &n = t.nodes;
	const std::pair<ObjectId, const char *> classes[] = {
		{ n.header, "HBoxContainer" },
		{ n.tab_bar, "TabBar" },
		{ n.new_tab, "Button" },
		{ n.body, "PanelContainer" },
		{ n.area, "MarginContainer" },
		{ n.empty_state, "CenterContainer" },
		{ n.column, "VBoxContainer" },
		{ n.notice, "Label" },
		{ n.open, "Button" },
	};
	for (const auto &[node, cls] : classes) {
		EXPECT_EQ(e.class_of(node), cls);
	}
	EXPECT_EQ(e.call(n.tab_bar, "get_clip_tabs"), Value(false));
	EXPECT_EQ(e.call(n.tab_bar, "get_max_tab_width"), Value(200));
	EXPECT_EQ(e.call(n.tab_bar, "get_tab_close_display_policy"), Value(2));
	EXPECT_EQ(e.call(n.tab_bar, "get_drag_to_rearrange_enabled"), Value(true));
	EXPECT_EQ(e.call(n.tab_bar, "get_theme_type_variation"), Value(standin::StringName{ "TabContainer" }));
	EXPECT_EQ(e.call(n.new_tab, "get_tooltip_text"), Value("New terminal"));
	EXPECT_EQ(e.call(n.new_tab, "is_flat"), Value(true));
	EXPECT_EQ(e.call(n.new_tab, "get_button_icon"), Value(standin::ObjectRef{ add_icon }));
	EXPECT_EQ(e.call(n.new_tab, "get_text"), Value(""));
	EXPECT_EQ(e.call(n.body, "get_v_size_flags"), Value(3));
	EXPECT_EQ(e.call(n.notice, "get_text"), Value("No open terminals"));
	EXPECT_EQ(e.call(n.notice, "get_horizontal_alignment"), Value(1));
	EXPECT_EQ(e.call(n.notice, "get_modulate"), Value(standin::Color{ 1, 1, 1, 0.6f }));
	EXPECT_EQ(e.call(n.open, "get_text"), Value("New Terminal"));
	EXPECT_EQ(e.call(n.open, "get_button_icon"), Value(standin::ObjectRef{ add_icon }));
	// Only the body gets size flags; nothing is hidden and no terminal is made.
	for (ObjectId node : { n.header, n.tab_bar, n.area, n.empty_state }) {
		EXPECT_EQ(e.call(node, "get_v_size_flags"), Value(1));
	}
	EXPECT_TRUE(t.empty_state_shown());
	EXPECT_TRUE(t.terminals().empty());
	EXPECT_EQ(t.tab_count(), 0);
	const std::pair<const char *, const char *> connections[] = {
		{ "tab_changed", "on_tab_changed" },
		{ "tab_close_pressed", "on_tab_close" },
		{ "active_tab_rearranged", "on_tab_rearranged" },
	};
	for (const auto &[signal, method] : connections) {
		EXPECT_TRUE(e.is_connected(n.tab_bar, signal, standin::Callable::method(t.strip, method))) << signal;
	}
	for (ObjectId button : { n.new_tab, n.open }) {
		EXPECT_TRUE(e.is_connected(button, "pressed", standin::Callable::method(t.strip, "add_terminal")));
	}

	// A second _ready finds the tree built.
	ASSERT_TRUE(e.call_virtual(t.strip, "_ready"));
	EXPECT_EQ(e.children_of(t.strip), (std::vector<ObjectId>{ n.header, n.body }));
	EXPECT_EQ(e.connection_count(n.tab_bar, "tab_changed"), 1u);
	EXPECT_EQ(e.connection_count(n.new_tab, "pressed"), 1u);
	EXPECT_TRUE(e.log().empty());
}

TEST(TabStripTree, WithoutAnAddIconTheNewTabButtonShowsAPlus) {
	TabStrip t;
	t.build();
	EXPECT_EQ(t.engine.call(t.nodes.new_tab, "get_text"), Value("+"));
	EXPECT_EQ(t.engine.call(t.nodes.new_tab, "get_button_icon"), Value(standin::ObjectRef{}));
	EXPECT_EQ(t.engine.call(t.nodes.open, "get_text"), Value("New Terminal"));
	EXPECT_EQ(t.engine.call(t.nodes.open, "get_button_icon"), Value(standin::ObjectRef{}));
}

TEST(TabStripTree, BeforeReadyEveryMethodDoesNothing) {
	TabStrip t;
	const ObjectId strip = t.engine.instantiate("TerminalTabs");
	t.use_shell("early");
	for (const char *method : { "add_terminal", "deferred_autocreate" }) {
		t.engine.call(strip, method);
	}
	t.engine.call(strip, "on_tab_changed", { Value(0) });
	t.engine.call(strip, "on_tab_close", { Value(0) });
	t.engine.call(strip, "on_tab_rearranged", { Value(0) });
	t.engine.call(strip, "set_visible", { Value(false) });
	t.engine.call(strip, "set_visible", { Value(true) });
	t.frame();
	EXPECT_TRUE(t.engine.children_of(strip).empty());
	EXPECT_TRUE(t.engine.live_objects("Terminal").empty());
	EXPECT_TRUE(t.engine.log().empty());
	t.engine.free(strip);
}

// What happens between the strip becoming visible (or not) and the end of the frame.
TEST(TabStripAutoCreate, AnEmptyStripThatBecomesVisibleGetsExactlyOneTerminal) {
	enum class Step { HIDE, SHOW, HIDE_PARENT, SHOW_PARENT, ADD, FRAME };
	struct Case {
		const char *what;
		std::vector<Step> steps;
		size_t terminals;
	};
	const Case cases[] = {
		{ "shown", { Step::HIDE, Step::SHOW, Step::FRAME }, 1 },
		{ "hidden", { Step::HIDE, Step::FRAME }, 0 },
		{ "shown through its parent", { Step::HIDE_PARENT, Step::SHOW_PARENT, Step::FRAME }, 1 },
		{ "shown, then a terminal added before the frame ends", { Step::HIDE, Step::SHOW, Step::ADD, Step::FRAME }, 1 },
		{ "shown, then hidden before the frame ends", { Step::HIDE, Step::SHOW, Step::HIDE, Step::FRAME }, 0 },
		{ "shown while it has a tab", { Step::ADD, Step::HIDE, Step::SHOW, Step::FRAME }, 1 },
		{ "shown twice in one frame", { Step::HIDE, Step::SHOW, Step::HIDE, Step::SHOW, Step::FRAME }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TabStrip t;
		const ObjectId parent = t.engine.instantiate("PanelContainer");
		t.engine.add_to_tree(parent, t.engine.base_control());
		t.build(parent);
		t.use_shell("auto");
		for (Step step : c.steps) {
			switch (step) {
				case Step::HIDE:
				case Step::SHOW:
					t.engine.call(t.strip, "set_visible", { Value(step == Step::SHOW) });
					break;
				case Step::HIDE_PARENT:
				case Step::SHOW_PARENT:
					t.engine.call(parent, "set_visible", { Value(step == Step::SHOW_PARENT) });
					break;
				case Step::ADD:
					t.engine.call(t.strip, "add_terminal");
					break;
				case Step::FRAME:
					// Nothing is made before the end of the frame.
					EXPECT_LE(t.terminals().size(), size_t(std::count(c.steps.begin(), c.steps.end(), Step::ADD)));
					t.frame();
					break;
			}
		}
		for (int i = 0; i < 3; ++i) {
			t.frame();
		}
		EXPECT_EQ(t.terminals().size(), c.terminals);
		EXPECT_EQ(t.tab_count(), int64_t(c.terminals));
		EXPECT_EQ(t.empty_state_shown(), c.terminals == 0);
		EXPECT_TRUE(t.world.errors().empty());
	}
}

TEST(TabStripTerminals, ThreeTerminalsTakeTabsAndChildrenInOrder) {
	TabStrip t;
	t.build();
	t.engine.set_editor_setting(FONT_SIZE_SETTING, Value(40));
	const ObjectId first = t.add("one");
	const ObjectId second = t.add("two");
	t.engine.flush_messages();
	const ObjectId third = t.add("three");
	const std::vector<ObjectId> made{ first, second, third };
	EXPECT_EQ(t.terminals(), made);
	EXPECT_EQ(t.tab_terminals(), made);
	EXPECT_EQ(t.titles(), (std::vector<std::string>{ "zsh", "zsh", "zsh" }));
	EXPECT_EQ(t.current_tab(), 2);
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ third });
	EXPECT_EQ(t.queued_focus(), std::vector<ObjectId>{ third });
	EXPECT_FALSE(t.empty_state_shown());

	// Each runs its own shell, set up for the editor and reporting to the strip.
	std::vector<int> pids;
	for (const char *name : { "one", "two", "three" }) {
		const std::optional<int> pid = t.shell_pid(name);
		ASSERT_TRUE(pid) << name;
		pids.push_back(*pid);
	}
	EXPECT_EQ(std::set<int>(pids.begin(), pids.end()).size(), 3u);
	for (ObjectId terminal : made) {
		EXPECT_EQ(t.engine.call(terminal, "get_run_in_editor"), Value(true));
		EXPECT_EQ(t.engine.call(terminal, "get_font_size"), Value(40));
		EXPECT_FALSE(t.engine.call(terminal, "is_exited").as_bool());
		for (const char *signal : { "title_changed", "exited" }) {
			const std::string method = std::string("on_") + signal;
			const standin::Callable bound =
					standin::Callable::method(t.strip, method).bind({ Value(standin::ObjectRef{ terminal }) });
			EXPECT_TRUE(t.engine.is_connected(terminal, signal, bound)) << signal;
		}
	}
	t.frame();
	EXPECT_EQ(t.engine.focus_owner(), third);
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ third });
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, ClosingTheCurrentMiddleTabFreesItsTerminalAtOnceAndReapsItsShell) {
	TabStrip t;
	t.build();
	const ObjectId first = t.add("one");
	const ObjectId middle = t.add("two");
	const ObjectId last = t.add("three");
	const std::optional<int> pid = t.shell_pid("two");
	ASSERT_TRUE(pid);
	t.engine.call(t.nodes.tab_bar, "set_current_tab", { Value(1) });
	t.frame();
	ASSERT_EQ(t.shown_terminals(), std::vector<ObjectId>{ middle });

	t.engine.emit_signal(t.nodes.tab_bar, "tab_close_pressed", { Value(1) });
	EXPECT_FALSE(t.engine.is_alive(middle));
	EXPECT_TRUE(process_ends(*pid)) << "the shell is reaped, no zombie left";
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ first, last }));
	EXPECT_EQ(t.tab_terminals(), (std::vector<ObjectId>{ first, last }));
	// The tab bar's own report of its new current tab shows that tab's terminal.
	t.frame();
	const int64_t current = t.current_tab();
	ASSERT_GE(current, 0);
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ t.terminals()[size_t(current)] });
	EXPECT_FALSE(t.empty_state_shown());
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, FreeingTheStripFreesItsTerminalsAndReapsTheirShells) {
	TabStrip t;
	t.build();
	const std::vector<ObjectId> made{ t.add("one"), t.add("two") };
	std::vector<int> pids;
	for (const char *name : { "one", "two" }) {
		const std::optional<int> pid = t.shell_pid(name);
		ASSERT_TRUE(pid) << name;
		pids.push_back(*pid);
	}
	t.engine.free(t.strip);
	for (size_t i = 0; i < made.size(); ++i) {
		EXPECT_FALSE(t.engine.is_alive(made[i]));
		EXPECT_TRUE(process_ends(pids[i]));
	}
	t.frame();
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, TheTabBarsReportOfANewCurrentTabIsActedOnAtTheEndOfTheFrame) {
	TabStrip t;
	t.build();
	const ObjectId first = t.add("one");
	const ObjectId second = t.add("two");
	t.frame();
	t.engine.call(t.nodes.tab_bar, "set_current_tab", { Value(0) });
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ second });
	EXPECT_TRUE(t.queued_focus().empty());
	t.frame();
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ first });
	EXPECT_EQ(t.engine.focus_owner(), first);
}

TEST(TabStripTerminals, ClosingABackgroundTabLeavesTheShownTerminalShown) {
	TabStrip t;
	t.build();
	const ObjectId first = t.add("one");
	const ObjectId last = t.add("two");
	t.frame();
	t.engine.emit_signal(t.nodes.tab_bar, "tab_close_pressed", { Value(0) });
	t.frame();
	EXPECT_FALSE(t.engine.is_alive(first));
	EXPECT_EQ(t.terminals(), std::vector<ObjectId>{ last });
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ last });
}

TEST(TabStripTerminals, TheLastTabClosedShowsTheEmptyStateUntilAButtonIsPressed) {
	TabStrip t;
	t.build();
	t.add("only");
	t.frame();
	t.engine.emit_signal(t.nodes.tab_bar, "tab_close_pressed", { Value(0) });
	EXPECT_TRUE(t.empty_state_shown());
	for (int i = 0; i < 5; ++i) {
		t.frame();
	}
	EXPECT_TRUE(t.terminals().empty());
	EXPECT_EQ(t.tab_count(), 0);

	t.use_shell("pressed");
	t.press(t.nodes.open);
	EXPECT_EQ(t.terminals().size(), 1u);
	EXPECT_FALSE(t.empty_state_shown());
	t.press(t.nodes.new_tab);
	EXPECT_EQ(t.terminals().size(), 2u);
	EXPECT_EQ(t.current_tab(), 1);
	t.frame();
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ t.terminals()[1] });
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, AShellExitingInABackgroundTabClosesOnlyItsTab) {
	TabStrip t;
	t.build();
	const ObjectId first = t.add("one");
	const ObjectId middle = t.add("two");
	const ObjectId last = t.add("three");
	const std::optional<int> pid = t.shell_pid("one");
	ASSERT_TRUE(pid);
	t.frame();
	ASSERT_EQ(t.shown_terminals(), std::vector<ObjectId>{ last });

	t.stop_shell("one");
	ASSERT_TRUE(t.world.step_until([&] { return !t.engine.is_alive(first); }));
	EXPECT_TRUE(process_ends(*pid));
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ middle, last }));
	EXPECT_EQ(t.tab_terminals(), (std::vector<ObjectId>{ middle, last }));
	t.frame();
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ last });
	EXPECT_EQ(t.terminals()[size_t(t.current_tab())], last);
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, TheShellsTitleRetitlesItsTabAndAnEmptyTitleKeepsIt) {
	TabStrip t;
	t.build();
	t.add("one");
	const ObjectId titled = t.add("two", "build done");
	t.add("three");
	ASSERT_TRUE(t.world.step_until([&] { return t.titles()[1] != "zsh"; }));
	EXPECT_EQ(t.titles(), (std::vector<std::string>{ "zsh", "build done", "zsh" }));

	standin::CallError err;
	t.engine.call(t.strip, "on_title_changed", { Value(""), Value(standin::ObjectRef{ titled }) }, &err);
	EXPECT_TRUE(err.ok());
	EXPECT_EQ(t.titles()[1], "build done");
	t.engine.call(t.strip, "on_title_changed", { Value("tests"), Value(standin::ObjectRef{ titled }) });
	EXPECT_EQ(t.titles(), (std::vector<std::string>{ "zsh", "tests", "zsh" }));
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, DraggingATabReordersTheTerminalsByTheirIds) {
	TabStrip t;
	t.build();
	const ObjectId a = t.add("one");
	const ObjectId b = t.add("two");
	const ObjectId c = t.add("three");
	t.frame();
	ASSERT_TRUE(t.engine.drag_tab(t.nodes.tab_bar, 0, 2));
	// The tabs moved at once; the terminals follow when the deferred report arrives.
	EXPECT_EQ(t.tab_terminals(), (std::vector<ObjectId>{ b, c, a }));
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ a, b, c }));
	t.frame();
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ b, c, a }));
	EXPECT_EQ(t.current_tab(), 2);
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ a });

	ASSERT_TRUE(t.engine.drag_tab(t.nodes.tab_bar, 2, 1));
	t.frame();
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ b, a, c }));
	EXPECT_EQ(t.terminals(), t.tab_terminals());
	EXPECT_EQ(t.shown_terminals(), std::vector<ObjectId>{ a });
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, RearrangingSkipsTabsWhoseMetadataIsNoInteger) {
	TabStrip t;
	t.build();
	const ObjectId a = t.add("one");
	const ObjectId b = t.add("two");
	const ObjectId c = t.add("three");
	t.engine.call(t.nodes.tab_bar, "move_tab", { Value(0), Value(2) }); // tabs: b c a
	t.engine.call(t.nodes.tab_bar, "set_tab_metadata", { Value(0), Value("b") });
	t.engine.call(t.strip, "on_tab_rearranged", { Value(2) });
	// Tab 0 is skipped, so child 0 stays a; tab 1 names c, found at 2 and moved to 1; tab 2
	// names a, which lies before index 2 and is not looked for there.
	EXPECT_EQ(t.terminals(), (std::vector<ObjectId>{ a, c, b }));
	EXPECT_TRUE(t.engine.is_alive(a) && t.engine.is_alive(b));
	EXPECT_TRUE(t.world.errors().empty());
}

TEST(TabStripTerminals, AnIndexOutsideTheTabsHidesEveryTerminalAndFocusesNone) {
	TabStrip t;
	t.build();
	t.add("one");
	t.add("two");
	t.frame();
	for (int64_t tab : { -1, 2, 100 }) {
		SCOPED_TRACE(tab);
		t.engine.call(t.strip, "on_tab_changed", { Value(1) });
		t.frame();
		ASSERT_EQ(t.shown_terminals().size(), 1u);
		t.engine.call(t.strip, "on_tab_changed", { Value(tab) });
		EXPECT_TRUE(t.shown_terminals().empty());
		EXPECT_TRUE(t.queued_focus().empty());
	}
}

// The state a test can see of a strip, to show that a call changed none of it.
struct Snapshot {
	std::vector<ObjectId> terminals;
	std::vector<ObjectId> tabs;
	std::vector<std::string> titles;
	int64_t current = 0;
	std::vector<ObjectId> shown;
	bool empty_state = false;
	bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(TabStrip &p_t) {
	return { p_t.terminals(), p_t.tab_terminals(), p_t.titles(), p_t.current_tab(), p_t.shown_terminals(),
		p_t.empty_state_shown() };
}

TEST(TabStripArguments, ValuesThatAreNotOneOfItsLiveTerminalsChangeNothingAndPrintNothing) {
	TabStrip t;
	t.build();
	t.add("one");
	t.add("two");
	const ObjectId doomed = t.engine.instantiate("Terminal");
	t.engine.free(doomed);
	const ObjectId label = t.engine.instantiate("Label");
	const ObjectId stranger = t.engine.instantiate("Terminal"); // no parent
	const ObjectId elsewhere = t.engine.instantiate("Terminal");
	t.engine.add_to_tree(elsewhere, t.engine.base_control()); // child index 0 somewhere else
	t.frame();
	t.engine.clear_log();
	const Snapshot before = snapshot(t);

	const Value not_terminals[] = {
		Value(),
		Value(standin::ObjectRef{}),
		Value(standin::ObjectRef{ doomed }),
		Value(standin::ObjectRef{ label }),
		Value(standin::ObjectRef{ stranger }),
		Value(standin::ObjectRef{ elsewhere }),
		Value(int64_t(t.terminals()[0])),
		Value("terminal"),
	};
	for (const Value &value : not_terminals) {
		SCOPED_TRACE(value.to_string());
		standin::CallError err;
		t.engine.call(t.strip, "on_title_changed", { Value("retitled"), value }, &err);
		EXPECT_TRUE(err.ok());
		t.engine.call(t.strip, "on_exited", { Value(0), value }, &err);
		EXPECT_TRUE(err.ok());
	}
	for (int64_t tab : { -1, 2, 3, 2147483647 }) {
		t.engine.call(t.strip, "on_tab_close", { Value(tab) });
	}
	EXPECT_EQ(snapshot(t), before);
	EXPECT_TRUE(t.engine.is_alive(stranger) && t.engine.is_alive(elsewhere));
	EXPECT_TRUE(t.engine.log().empty());
	t.engine.free(label);
	t.engine.free(stranger);
}

TEST(TabStripArguments, ATerminalFreedBeforeItsDeferredSignalArrivesIsRecognised) {
	TabStrip t;
	t.build();
	const ObjectId first = t.add("one");
	const ObjectId second = t.add("two");
	t.frame();
	t.engine.clear_log();
	// The shell's exit and title are reported deferred; the user closes the tab meanwhile.
	t.engine.emit_signal(first, "exited", { Value(0) });
	t.engine.emit_signal(first, "title_changed", { Value("late") });
	t.engine.emit_signal(t.nodes.tab_bar, "tab_close_pressed", { Value(0) });
	ASSERT_FALSE(t.engine.is_alive(first));
	t.frame();
	EXPECT_EQ(t.terminals(), std::vector<ObjectId>{ second });
	EXPECT_EQ(t.titles(), std::vector<std::string>{ "zsh" });
	EXPECT_TRUE(t.engine.log().empty());
}

// The editor settings and the environment a new terminal is made from.
TEST(EditorTerminals, ShellFontSizeAndTitleComeFromTheSettingsAndTheEnvironment) {
	struct Case {
		const char *what;
		std::optional<Value> shell_setting; // none: the setting is absent
		std::optional<Value> font_size;
		const char *env_shell; // null: unset
		const char *title;
		int64_t size;
		bool runs_setting;
	};
	const Case cases[] = {
		{ "SHELL a zsh path, no setting", std::nullopt, std::nullopt, "SCRIPT", "zsh", 14, false },
		{ "setting wins over SHELL", Value("SCRIPT"), Value(3), "/bin/bash", "zsh", 6, true },
		{ "setting ending in a slash", Value("/opt/shells/"), Value(100), "/bin/bash", "shell", 72, true },
		{ "empty setting", Value(""), Value(40), "/bin/dash", "dash", 40, false },
		{ "setting holding an integer", Value(5), Value("big"), "/bin/fish", "fish", 14, false },
		{ "no SHELL", std::nullopt, Value(2.5), nullptr, "shell", 14, false },
		{ "SHELL not text", std::nullopt, std::nullopt, "/bin/\xff", "shell", 14, false },
		{ "Windows path", Value("C:\\Git\\bin\\bash.exe"), std::nullopt, nullptr, "bash.exe", 14, true },
	};
	const char *saved = std::getenv("SHELL");
	const std::string saved_shell = saved ? saved : "";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TabStrip t;
		const std::string script = t.use_shell("set") + "/zsh";
		if (c.shell_setting) {
			const Value setting = c.shell_setting->is<std::string>() && c.shell_setting->as_string() == "SCRIPT" ?
					Value(script) :
					*c.shell_setting;
			t.engine.set_editor_setting(SHELL_SETTING, setting);
		} else {
			t.engine.erase_editor_setting(SHELL_SETTING);
		}
		if (c.font_size) {
			t.engine.set_editor_setting(FONT_SIZE_SETTING, *c.font_size);
		}
		if (c.env_shell) {
			setenv("SHELL", std::string(c.env_shell) == "SCRIPT" ? script.c_str() : c.env_shell, 1);
		} else {
			unsetenv("SHELL");
		}
		t.build();
		// Only how the terminal was made is looked at: a shell that does not exist fails to
		// start, as the terminal reports itself.
		t.engine.call(t.strip, "add_terminal");
		ASSERT_EQ(t.terminals().size(), 1u);
		const ObjectId terminal = t.terminals()[0];
		EXPECT_EQ(t.titles(), std::vector<std::string>{ c.title });
		EXPECT_EQ(t.engine.call(terminal, "get_font_size"), Value(c.size));
		const std::string shell = t.engine.call(terminal, "get_shell").as_string();
		if (c.runs_setting) {
			EXPECT_EQ(Value(shell), c.shell_setting->as_string() == "SCRIPT" ? Value(script) : *c.shell_setting);
		} else {
			EXPECT_EQ(shell, "");
		}
	}
	if (saved) {
		setenv("SHELL", saved_shell.c_str(), 1);
	} else {
		unsetenv("SHELL");
	}
}

} // namespace
} // namespace corvane_test
