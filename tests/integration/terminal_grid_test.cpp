// The grid of a Terminal in a control too small or too large for it, in the stand-in engine
// with the real add-on, the real emulator and a real program on a pseudo-terminal: the
// program's size report (CSI 18 t) and its window size show the grid, and the stream that
// crashes the emulator on a grid of one row is played through a control that would give one.
#include <gtest/gtest.h>

#include <cstdio>

#include "terminal_fixture.h"
#include "vt_script.h"

namespace corvane_test {
namespace {

using corvane::test::VtScript;
using corvane::test::VtStep;
using standin::ObjectId;

// The bytes as a probe "out:" step: ESC, backslash, CR, LF and BEL escaped.
std::string probe_out(const std::string &p_bytes) {
	std::string out = "out:";
	for (const char c : p_bytes) {
		switch (c) {
			case '\x1b':
				out += "\\e";
				break;
			case '\\':
				out += "\\\\";
				break;
			case '\r':
				out += "\\r";
				break;
			case '\n':
				out += "\\n";
				break;
			case '\a':
				out += "\\a";
				break;
			default:
				out += c;
				break;
		}
	}
	return out;
}

VtScript read_fixture(const std::string &p_name) {
	std::string error;
	std::optional<VtScript> script =
			corvane::test::read_vt_script(std::string(CORVANE_TERMINAL_FIXTURES) + "/" + p_name, &error);
	EXPECT_TRUE(script) << p_name << ": " << error;
	return script.value_or(VtScript{ VtStep::grid(1, 1) });
}

// The report's lines that begin with "<key> ", without the key, in order.
std::vector<std::string> values_of(const std::vector<std::string> &p_report, const std::string &p_key) {
	std::vector<std::string> values;
	for (const std::string &line : p_report) {
		if (line.starts_with(p_key + " ")) {
			values.push_back(line.substr(p_key.size() + 1));
		}
	}
	return values;
}

struct Cell {
	int width = 0;
	int height = 0;
};

// The cell size the probe reported ("\e[6;<height>;<width>t").
std::optional<Cell> reported_cell(TerminalWorld &p_world, const std::string &p_name) {
	if (!p_world.step_until_reported(p_name, "cell-size")) {
		return std::nullopt;
	}
	Cell cell;
	if (std::sscanf(p_world.report_value(p_name, "cell-size")->c_str(), "\\e[6;%d;%dt", &cell.height, &cell.width) !=
					2 ||
			cell.width <= 0 || cell.height <= 0) {
		return std::nullopt;
	}
	return cell;
}

standin::Vector2 fit(const Cell &p_cell, int p_cols, int p_rows) {
	return { static_cast<float>(p_cols * p_cell.width + 8), static_cast<float>(p_rows * p_cell.height + 8) };
}

// A collapsed dock: the control of 10 x 10 pixels (one column, no row without the lower
// bound) gets the smallest grid, one column of two rows, and the program sees it. The program
// then plays the recorded stream: each recorded grid becomes a control that fits it (its
// first, one cell, is the 10 x 10 control), each part waits for the resize and is followed
// by a question whose answer shows that the emulator took the part. The emulator lives
// through it and the last size report is the smallest grid again.
TEST(TerminalGrid, TinyControlGetsTheSmallestGridAndSurvivesTheOneRowCrash) {
	const VtScript recorded = read_fixture("one_row_hyperlink_rep.vt");
	ASSERT_GE(recorded.size(), 2u);
	std::vector<std::string> steps{ "cell-size", "cells" };
	for (size_t i = 1; i < recorded.size(); ++i) {
		if (recorded[i].kind == VtStep::GRID) {
			steps.push_back("winch");
		} else {
			steps.push_back(probe_out(recorded[i].bytes));
			steps.push_back("da1");
		}
	}
	steps.push_back("cells");
	steps.push_back("hold");

	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("tiny", steps), { 10, 10 });
	world.start(terminal);
	const std::optional<Cell> cell = reported_cell(world, "tiny");
	ASSERT_TRUE(cell);
	ASSERT_TRUE(world.step_until_reported("tiny", "cells"));
	EXPECT_EQ(world.report_value("tiny", "cells"), "\\e[8;2;1t"); // rows 2, columns 1

	size_t writes_taken = 0;
	std::vector<std::string> expected_winches;
	for (size_t i = 1; i < recorded.size(); ++i) {
		const VtStep &step = recorded[i];
		if (step.kind == VtStep::WRITE) {
			++writes_taken;
			ASSERT_TRUE(world.step_until([&] { return values_of(world.report("tiny"), "da1").size() == writes_taken; }))
					<< "the emulator did not answer after part " << writes_taken;
			continue;
		}
		engine.set_control_size(terminal, fit(*cell, step.cols, step.rows));
		const uint16_t rows = std::max<uint16_t>(step.rows, 2);
		expected_winches.push_back(std::to_string(rows) + " " + std::to_string(step.cols));
		ASSERT_TRUE(world.step_until(
				[&] { return values_of(world.report("tiny"), "winch").size() == expected_winches.size(); }));
	}
	ASSERT_TRUE(world.step_until_reported("tiny", "done"));
	EXPECT_EQ(values_of(world.report("tiny"), "winch"), expected_winches);
	const std::vector<std::string> grids = values_of(world.report("tiny"), "cells");
	ASSERT_EQ(grids.size(), 2u);
	EXPECT_EQ(grids.back(), "\\e[8;2;1t");
	EXPECT_TRUE(world.errors().empty()) << world.errors().front();
}

// Controls far wider or taller than any screen (one that would fit 65535 columns, one that
// would fit 65535 rows) get at most the largest grid; the program sees it in the size
// report and in its window size.
TEST(TerminalGrid, HugeControlsGetAtMostTheLargestGrid) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(
			world.probe_shell("huge", { "cell-size", "winch", "cells", "winch", "cells", "hold" }), { 808, 408 });
	world.start(terminal);
	// The program runs, and waits for the resize, once it has answered.
	const std::optional<Cell> cell = reported_cell(world, "huge");
	ASSERT_TRUE(cell);
	engine.set_control_size(terminal, fit(*cell, 65535, 20));
	ASSERT_TRUE(world.step_until([&] { return values_of(world.report("huge"), "cells").size() == 1; }));
	engine.set_control_size(terminal, fit(*cell, 100, 65535));
	ASSERT_TRUE(world.step_until_reported("huge", "done"));
	const std::vector<std::string> report = world.report("huge");
	EXPECT_EQ(values_of(report, "winch"), (std::vector<std::string>{ "20 1024", "512 100" }));
	EXPECT_EQ(values_of(report, "cells"), (std::vector<std::string>{ "\\e[8;20;1024t", "\\e[8;512;100t" }));
}

} // namespace
} // namespace corvane_test
