// A Terminal's start in the stand-in engine with the real add-on, real programs on real
// pseudo-terminals and the real emulator: the editor gate, what the start sets on the node,
// font-size clamps, the working directory, failures and the replacement of a running
// terminal, and the emulator's replies as a program in the terminal sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "terminal_fixture.h"

namespace corvane_test {
namespace {

using standin::ObjectId;
using standin::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int64_t FOCUS_NONE = 0;
constexpr int64_t FOCUS_ALL = 2;

bool exited(standin::Engine &p_engine, ObjectId p_terminal) {
	return p_engine.call(p_terminal, "is_exited").as_bool();
}

TEST(TerminalStart, InTheEditorWithoutRunInEditorNothingStarts) {
	TerminalWorld world(config(true));
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("gate", { "pid", "hold" }));
	const size_t items_before = engine.canvas_items().size();
	world.start(terminal);
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.016);
	}
	EXPECT_EQ(engine.focus_mode(terminal), FOCUS_NONE);
	EXPECT_FALSE(engine.clip_contents(terminal));
	EXPECT_EQ(engine.focus_owner(), 0u);
	EXPECT_TRUE(exited(engine, terminal));
	EXPECT_EQ(engine.canvas_items().size(), items_before);
	EXPECT_EQ(engine.connection_count(engine.editor_settings(), "settings_changed"), 0u);
	EXPECT_FALSE(world.report_value("gate", "pid").has_value());
	EXPECT_TRUE(world.errors().empty());
}

TEST(TerminalStart, InTheEditorWithRunInEditorItStartsAndFollowsTheSettings) {
	TerminalWorld world(config(true));
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("editor", { "pid", "hold" }));
	world.set(terminal, "run_in_editor", Value(true));
	world.start(terminal);
	EXPECT_FALSE(exited(engine, terminal));
	EXPECT_EQ(engine.connection_count(engine.editor_settings(), "settings_changed"), 1u);
	EXPECT_TRUE(world.step_until_reported("editor", "pid"));
}

TEST(TerminalStart, ARunningTerminalHasFocusClipsAndDrawsIntoTwoItemsOfItsOwn) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("start", { "pid", "hold" }));
	world.start(terminal);
	EXPECT_FALSE(exited(engine, terminal));
	EXPECT_EQ(engine.focus_mode(terminal), FOCUS_ALL);
	EXPECT_TRUE(engine.clip_contents(terminal));
	EXPECT_EQ(engine.focus_owner(), terminal);
	const auto background = world.background_item(terminal);
	const auto text = world.text_item(terminal);
	ASSERT_TRUE(background && text);
	EXPECT_FALSE(background->freed || text->freed);
	// Outside the editor nothing connects to the editor settings.
	EXPECT_EQ(engine.editor_settings(), 0u);

	// The first frame draws the control's own background: one filled rectangle over it in
	// the built-in dark scheme's background (22, 24, 29).
	engine.step_frame(0.016);
	const auto &own = engine.canvas_items().at(engine.canvas_item_of(terminal).id);
	ASSERT_EQ(own.commands.size(), 1u);
	const standin::DrawCommand &rect = own.commands[0];
	EXPECT_EQ(rect.kind, "rect");
	EXPECT_EQ(rect.rect, (standin::Rect2{ { 0, 0 }, { 808, 408 } }));
	EXPECT_EQ(rect.color, (standin::Color{ 22 / 255.0f, 24 / 255.0f, 29 / 255.0f, 1.0f }));
	EXPECT_TRUE(rect.filled);
	EXPECT_EQ(rect.width, -1.0);
	EXPECT_FALSE(rect.antialiased);

	ASSERT_TRUE(world.step_until_reported("start", "pid"));
	const int pid = std::stoi(*world.report_value("start", "pid"));
	engine.free(terminal);
	EXPECT_TRUE(process_ends(pid)); // killed and reaped with the node
	EXPECT_TRUE(engine.canvas_items().at(background->rid.id).freed);
	EXPECT_TRUE(engine.canvas_items().at(text->rid.id).freed);
}

TEST(TerminalStart, AMissingWorkingDirectoryWarnsAndStartsInTheProject) {
	TerminalWorld world;
	const ObjectId terminal = world.make_terminal(world.probe_shell("cwd", { "cwd", "hold" }));
	world.set(terminal, "working_directory", Value("res://no/such/folder"));
	world.start(terminal);
	EXPECT_THAT(world.warnings(),
			::testing::ElementsAre("[corvane] working_directory res://no/such/folder does not exist, using default"));
	ASSERT_TRUE(world.step_until_reported("cwd", "cwd"));
	EXPECT_EQ(std::filesystem::path(*world.report_value("cwd", "cwd")),
			std::filesystem::canonical(world.engine().config().project_dir));
}

TEST(TerminalStart, AnExistingWorkingDirectoryIsWhereTheShellStarts) {
	TerminalWorld world;
	const ObjectId terminal = world.make_terminal(world.probe_shell("cwd", { "cwd", "hold" }));
	world.set(terminal, "working_directory", Value(world.scratch().path()));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("cwd", "cwd"));
	EXPECT_EQ(*world.report_value("cwd", "cwd"), world.scratch().path());
	EXPECT_TRUE(world.warnings().empty());
}

TEST(TerminalStart, ASpawnFailureIsLoggedOnceAndLeavesNoState) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.scratch().path() + "/no-such-shell");
	const size_t items_before = engine.canvas_items().size();
	world.start(terminal);
	const std::vector<std::string> errors = world.errors();
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], StartsWith("[corvane] failed to start terminal: pty: "));
	EXPECT_THAT(errors[0], HasSubstr("no-such-shell"));
	EXPECT_TRUE(exited(engine, terminal));
	EXPECT_EQ(engine.canvas_items().size(), items_before);
	// The node still takes focus, and draws nothing.
	EXPECT_EQ(engine.focus_owner(), terminal);
	for (int i = 0; i < 3; ++i) {
		engine.step_frame(0.016);
	}
	EXPECT_TRUE(engine.canvas_items().at(engine.canvas_item_of(terminal).id).commands.empty());
	EXPECT_EQ(world.errors().size(), 1u); // nothing retried, nothing more logged
}

TEST(TerminalStart, ASecondStartReplacesTheStateAndKillsTheFirstShell) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("first", { "pid", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("first", "pid"));
	const int first = std::stoi(*world.report_value("first", "pid"));
	const auto first_background = world.background_item(terminal);

	world.set(terminal, "shell", Value(world.probe_shell("second", { "pid", "hold" })));
	engine.call_virtual(terminal, "_ready");
	EXPECT_TRUE(process_ends(first));
	EXPECT_TRUE(engine.canvas_items().at(first_background->rid.id).freed);
	EXPECT_FALSE(exited(engine, terminal));
	ASSERT_TRUE(world.step_until_reported("second", "pid"));
	EXPECT_TRUE(process_exists(std::stoi(*world.report_value("second", "pid"))));
	EXPECT_TRUE(world.errors().empty());
}

TEST(TerminalStart, AFailingSecondStartKeepsTheFirstTerminalRunning) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("first", { "pid", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("first", "pid"));
	const int first = std::stoi(*world.report_value("first", "pid"));

	world.set(terminal, "shell", Value(world.scratch().path() + "/missing"));
	engine.call_virtual(terminal, "_ready");
	EXPECT_THAT(world.errors(), ::testing::ElementsAre(StartsWith("[corvane] failed to start terminal: pty: ")));
	EXPECT_TRUE(process_exists(first));
	EXPECT_FALSE(exited(engine, terminal));
	engine.free(terminal);
	EXPECT_TRUE(process_ends(first));
}

// The cell size a terminal of that font size reports.
std::string cell_size_at(int64_t p_font_size) {
	TerminalWorld world;
	const ObjectId terminal = world.make_terminal(world.probe_shell("font", { "cell-size", "hold" }));
	world.set(terminal, "font_size", Value(p_font_size));
	world.start(terminal);
	EXPECT_TRUE(world.step_until_reported("font", "cell-size"));
	return world.report_value("font", "cell-size").value_or("none");
}

TEST(TerminalStart, FontSizesAreClampedTo6Through72Points) {
	const std::string at_6 = cell_size_at(6);
	EXPECT_EQ(cell_size_at(3), at_6);
	EXPECT_EQ(cell_size_at(-40), at_6);
	const std::string at_72 = cell_size_at(72);
	EXPECT_EQ(cell_size_at(100), at_72);
	EXPECT_NE(cell_size_at(7), at_6); // the probe tells sizes apart
	EXPECT_NE(at_72, at_6);
}

// ---- Replies a program in the terminal sees -----------------------------------------

TEST(TerminalReplies, DeviceAttributesAndVersion) {
	TerminalWorld world;
	const ObjectId terminal = world.make_terminal(world.probe_shell("ask", { "da1", "xtversion", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("ask", "done"));
	EXPECT_EQ(world.report_value("ask", "da1"), "\\e[?62;1;6;22c");
	EXPECT_THAT(*world.report_value("ask", "xtversion"), HasSubstr("corvane"));
	EXPECT_THAT(*world.report_value("ask", "xtversion"), StartsWith("\\eP>|"));
}

TEST(TerminalReplies, ColourSchemeAnswerOfTheBuiltInSchemes) {
	for (const auto &[mode, answer] : { std::pair<int64_t, const char *>{ 1, "\\e[?997;1n" }, { 2, "\\e[?997;2n" } }) {
		SCOPED_TRACE(mode);
		TerminalWorld world;
		const ObjectId terminal = world.make_terminal(world.probe_shell("scheme", { "scheme", "hold" }));
		world.set(terminal, "color_scheme", Value(mode));
		world.start(terminal);
		ASSERT_TRUE(world.step_until_reported("scheme", "scheme"));
		EXPECT_EQ(world.report_value("scheme", "scheme"), answer);
	}
}

TEST(TerminalReplies, SizeReportFollowsARefit) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(
			world.probe_shell("size", { "cell-size", "winch", "winch", "cells", "pixels", "hold" }), { 808, 408 });
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("size", "cell-size"));
	// "\e[6;<height>;<width>t"
	int cell_height = 0, cell_width = 0;
	ASSERT_EQ(std::sscanf(world.report_value("size", "cell-size")->c_str(), "\\e[6;%d;%dt", &cell_height, &cell_width),
			2);
	ASSERT_GT(cell_width, 0);
	ASSERT_GT(cell_height, 0);

	// From 80 x 24 cells to 100 x 30: set the control to fit each exactly.
	const auto fit = [&](int p_cols, int p_rows) {
		return standin::Vector2{ static_cast<float>(p_cols * cell_width + 8),
			static_cast<float>(p_rows * cell_height + 8) };
	};
	engine.set_control_size(terminal, fit(80, 24));
	ASSERT_TRUE(world.step_until_reported("size", "winch"));
	EXPECT_EQ(world.report_value("size", "winch"), "24 80");
	// The probe's second step waits for the next change, then asks for the grid.
	engine.set_control_size(terminal, fit(100, 30));
	ASSERT_TRUE(world.step_until_reported("size", "done"));
	EXPECT_EQ(world.report_value("size", "cells"), "\\e[8;30;100t");
	EXPECT_EQ(world.report_value("size", "pixels"),
			"\\e[4;" + std::to_string(30 * cell_height) + ";" + std::to_string(100 * cell_width) + "t");
}

} // namespace
} // namespace corvane_test
