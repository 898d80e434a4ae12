// Adding columns to a terminal, as a Terminal does it (resize_terminal) and with the library's
// resize alone, against the real libghostty-vt, each in a child process whose end tells
// whether the library crashed. The library alone loses the cursor when it widens a screen it
// does not reflow: the primary screen with autowrap off (a recorded stream, widened by one,
// five and forty columns) and the alternate screen of a large grid. A Terminal survives both,
// and the screen, the cursor and the modes come out as the program left them.

#include "vt/vt_handle.h"
#include "vt/vt_modes.h"
#include "vt/vt_resize.h"
#include "vt_fuzz.h"
#include "vt_script.h"
#include "vt_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

// What a child saw of its terminal after the script.
struct Seen {
	uint16_t x = 0;
	uint16_t y = 0;
	bool autowrap = false;
	bool origin = false;
	std::vector<std::string> lines; // screen_text, one a row, scrollback first
};

std::string describe(GhosttyTerminal p_terminal) {
	uint16_t x = 0;
	uint16_t y = 0;
	ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_X, &x);
	ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_Y, &y);
	const VtResult<bool> autowrap = query_mode(p_terminal, dec_private_mode(7));
	const VtResult<bool> origin = query_mode(p_terminal, dec_private_mode(6));
	return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(autowrap && *autowrap) + " " +
			std::to_string(origin && *origin) + "\n" + screen_text(p_terminal);
}

std::optional<Seen> parse_seen(const std::string &p_output) {
	std::istringstream in(p_output);
	Seen seen;
	int autowrap = 0;
	int origin = 0;
	if (!(in >> seen.x >> seen.y >> autowrap >> origin)) {
		return std::nullopt;
	}
	seen.autowrap = autowrap != 0;
	seen.origin = origin != 0;
	std::string line;
	std::getline(in, line); // the rest of the first line
	while (std::getline(in, line)) {
		seen.lines.push_back(line);
	}
	return seen;
}

// Plays the script on a terminal made as a Terminal makes it, then feeds p_then, in a child;
// what the terminal shows then, or none when the child did not live to tell.
std::optional<Seen> play_and_look(
		const VtScript &p_script, const ReplayMode &p_mode, const std::string &p_then, ReplayEnd *r_end) {
	const ChildRun run = run_in_child([&] {
		auto terminal = make_terminal(p_script[0].cols, p_script[0].rows, 1000);
		auto render_state = make_render_state();
		if (!terminal || !render_state) {
			return std::string();
		}
		play_steps(terminal->get(), render_state->get(), p_script, p_mode);
		feed(terminal->get(), p_then);
		ghostty_render_state_update(render_state->get(), terminal->get());
		return describe(terminal->get());
	});
	*r_end = run.end;
	if (!run.end.survived()) {
		return std::nullopt;
	}
	return parse_seen(run.output);
}

size_t count_of(const std::vector<std::string> &p_lines, char p_c) {
	size_t count = 0;
	for (const std::string &line : p_lines) {
		count += static_cast<size_t>(std::count(line.begin(), line.end(), p_c));
	}
	return count;
}

// The recorded stream, its last step widened to p_cols.
VtScript widened_to(uint16_t p_cols) {
	VtScript script = read_fixture("widen_without_autowrap.vt");
	EXPECT_EQ(script.back().kind, VtStep::GRID);
	script.back() = VtStep::grid(p_cols, script.back().rows);
	return script;
}

constexpr uint16_t WIDENINGS[] = { 1, 5, 40 };

TEST(Widen, TheLibraryAloneLosesTheCursorWideningWithoutAutowrap) {
	for (const uint16_t more : WIDENINGS) {
		SCOPED_TRACE(more);
		const VtScript script = widened_to(80 + more);
		const ReplayEnd end = replay_in_child(script, ReplayMode{ ScrollbackLimit::BYTES, true });
		EXPECT_EQ(end.signal, SIGSEGV) << describe_end(script, end);
		EXPECT_EQ(end.step, script.size() - 1) << describe_end(script, end);
	}
}

TEST(Widen, WideningWithoutAutowrapKeepsEveryCharacterAndTheMode) {
	for (const uint16_t more : WIDENINGS) {
		SCOPED_TRACE(more);
		const uint16_t cols = 80 + more;
		ReplayEnd end;
		const std::optional<Seen> seen = play_and_look(widened_to(cols), ReplayMode{}, "", &end);
		ASSERT_TRUE(seen) << describe_end(end);
		EXPECT_FALSE(seen->autowrap) << "the program turned autowrap off";
		// 48,000 characters of history and 240 hyperlinked ones, none lost or doubled.
		EXPECT_EQ(count_of(seen->lines, 'x'), 48240u);
		// The hyperlinked rows, soft-wrapped at 80 columns when they were printed, are rejoined
		// at the new width; the cursor stays in the grid.
		std::vector<size_t> last_rows;
		for (size_t left = 240; left > 0; left -= std::min<size_t>(left, cols)) {
			last_rows.push_back(std::min<size_t>(left, cols));
		}
		ASSERT_GE(seen->lines.size(), last_rows.size());
		for (size_t i = 0; i < last_rows.size(); ++i) {
			const std::string &line = seen->lines[seen->lines.size() - last_rows.size() + i];
			EXPECT_EQ(line, std::string(last_rows[i], 'x')) << "row " << i << " of the hyperlinked text";
		}
		EXPECT_LT(seen->x, cols);
		EXPECT_LT(seen->y, 24);
	}
}

// A full-screen program on the alternate screen of 500 x 300 cells (four of the library's
// pages): every row below the cursor's a hyperlink of its own across the row, the cursor after
// a "z" on p_row, column 2.
std::string alternate_screen(uint16_t p_cols, uint16_t p_rows, uint16_t p_row) {
	std::string bytes = "\x1b[?1049h";
	for (int row = p_row + 1; row < p_rows; ++row) {
		bytes += "\x1b[" + std::to_string(row + 1) + ";1H\x1b]8;;https://example.com/" + std::to_string(row) +
				"\x1b\\y\x1b[" + std::to_string(p_cols - 1) + "b\x1b]8;;\x1b\\";
	}
	return bytes + "\x1b[" + std::to_string(p_row + 1) + ";3Hz";
}

constexpr uint16_t ALT_COLS = 500;
constexpr uint16_t ALT_ROWS = 300;
// A row of the screen's fourth page; the rows the library moves onto the page before it first
// keep the cursor's.
constexpr uint16_t ALT_CURSOR_ROW = 290;

VtScript alternate_screen_widened(uint16_t p_cols, uint16_t p_rows, const std::string &p_after = "") {
	return VtScript{ VtStep::grid(ALT_COLS, ALT_ROWS),
		VtStep::write(alternate_screen(ALT_COLS, ALT_ROWS, ALT_CURSOR_ROW) + p_after), VtStep::grid(p_cols, p_rows) };
}

TEST(Widen, TheLibraryAloneLosesTheAlternateScreensCursor) {
	const VtScript script = alternate_screen_widened(ALT_COLS + 20, ALT_ROWS);
	const ReplayEnd end = replay_in_child(script, ReplayMode{ ScrollbackLimit::BYTES, true });
	EXPECT_EQ(end.signal, SIGSEGV) << describe_end(script, end);
}

// The row of the "z" the cursor stands after, and the y rows below it.
void expect_alternate_screen_kept(const Seen &p_seen, uint16_t p_cursor_y) {
	EXPECT_EQ(p_seen.x, 3);
	EXPECT_EQ(p_seen.y, p_cursor_y);
	ASSERT_GT(p_seen.lines.size(), p_cursor_y);
	EXPECT_EQ(p_seen.lines[p_cursor_y], "  z");
	EXPECT_EQ(count_of(p_seen.lines, 'y'), size_t{ ALT_COLS } * (ALT_ROWS - ALT_CURSOR_ROW - 1));
}

TEST(Widen, TheAlternateScreensCursorComesBackToItsCell) {
	struct Case {
		const char *name;
		uint16_t cols;
		uint16_t rows;
		std::string after; // bytes after the screen is drawn
		uint16_t cursor_y; // where the library puts the cursor's row
		bool origin;
	};
	const Case cases[] = {
		{ "one column more", ALT_COLS + 1, ALT_ROWS, "", ALT_CURSOR_ROW, false },
		{ "twenty more", ALT_COLS + 20, ALT_ROWS, "", ALT_CURSOR_ROW, false },
		{ "twice as wide", 2 * ALT_COLS, ALT_ROWS, "", ALT_CURSOR_ROW, false },
		// Rows the alternate screen loses leave from its top.
		{ "twenty more and twenty rows fewer", ALT_COLS + 20, ALT_ROWS - 20, "", ALT_CURSOR_ROW - 20, false },
		{ "twenty more and twenty rows more", ALT_COLS + 20, ALT_ROWS + 20, "", ALT_CURSOR_ROW, false },
		// In origin mode the program's positions count from its scroll region: its cursor
		// moves there, and back.
		{ "origin mode in a scroll region", ALT_COLS + 20, ALT_ROWS, "\x1b[281;300r\x1b[?6h\x1b[11;4H", ALT_CURSOR_ROW,
				true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReplayEnd end;
		const VtScript script = alternate_screen_widened(c.cols, c.rows, c.after);
		const std::optional<Seen> seen = play_and_look(script, ReplayMode{}, "", &end);
		ASSERT_TRUE(seen) << describe_end(end);
		expect_alternate_screen_kept(*seen, c.cursor_y);
		EXPECT_EQ(seen->origin, c.origin);
		EXPECT_TRUE(seen->autowrap);
	}
}

TEST(Widen, NoByteGoesIntoAHalfReadSequence) {
	// The program's SGR arrives in two reads with the resize between them: the cursor is not
	// moved through the parser then, and the sequence ends as the program wrote it.
	const VtScript script{ VtStep::grid(80, 24), VtStep::write("\x1b[?1049h\x1b[5;5H\x1b[3"), VtStep::grid(81, 24),
		VtStep::write("1mX") };
	ReplayEnd end;
	const std::optional<Seen> seen = play_and_look(script, ReplayMode{}, "", &end);
	ASSERT_TRUE(seen) << describe_end(end);
	ASSERT_GE(seen->lines.size(), 5u);
	EXPECT_EQ(seen->lines[4], "    X");
	EXPECT_EQ(seen->x, 5);
	EXPECT_EQ(seen->y, 4);
}

// What only the library can mend: with the primary screen shown, the alternate one keeps the
// cursor where the program left it, out of the add-on's reach, and widening it still crashes
// the library. A library that survives this fails the test: the notes in vt_resize.h then
// need revisiting.
TEST(Widen, TheHiddenAlternateScreenStillCrashesTheLibrary) {
	const VtScript script = alternate_screen_widened(ALT_COLS + 20, ALT_ROWS, "\x1b[?1049l");
	const ReplayEnd end = replay_in_child(script);
	EXPECT_EQ(end.signal, SIGSEGV) << describe_end(script, end);
}

} // namespace
} // namespace corvane::test
