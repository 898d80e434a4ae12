// Adding columns to a terminal, as a Terminal does it (resize_terminal) and with the library's
// resize alone, against the real libghostty-vt, each in a child process whose end tells
// whether the library crashed. The library alone loses the cursor when it widens a screen it
// does not reflow: the primary screen with autowrap off (a recorded stream, widened by one,
// five and forty columns) and the alternate screen of a large grid. A Terminal survives both,
// and the screen, the cursor and the modes come out as the program left them.

#include "vt_fuzz.h"
#include "vt_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

// A program's long history (48,000 characters, 600 rows), then rows of text whose cells the
// library keeps in a page's tables (hyperlinks, colours), the cursor home and autowrap off, as
// full-screen programs leave it.
struct WidenedStream {
	const char *name;
	VtScript script; // 80 x 24, then the stream, then a grid of one column more
	size_t tail_cells; // of the x after the history
	ReplayMode library_alone; // what crashes it
};

std::vector<WidenedStream> widened_streams() {
	// The recorded stream: three rows of hyperlinked text.
	WidenedStream recorded{ "hyperlinks", read_fixture("widen_without_autowrap.vt"), 240,
		ReplayMode{ ScrollbackLimit::BYTES, true, true } };
	// A row and a half of cells in colours of their own: no hyperlink, so the filter leaves the
	// library's fault in place.
	WidenedStream coloured{ "colours",
		VtScript{ VtStep::grid(80, 24), VtStep::write(history_then_colours()), VtStep::grid(81, 24) }, 120,
		ReplayMode{ ScrollbackLimit::BYTES, true, false } };
	return { recorded, coloured };
}

// The script, its last step widened to p_cols.
VtScript widened_to(VtScript p_script, uint16_t p_cols) {
	EXPECT_EQ(p_script.back().kind, VtStep::GRID);
	p_script.back() = VtStep::grid(p_cols, p_script.back().rows);
	return p_script;
}

constexpr uint16_t WIDENINGS[] = { 1, 5, 40 };

TEST(Widen, TheLibraryAloneLosesTheCursorWideningWithoutAutowrap) {
	for (const WidenedStream &stream : widened_streams()) {
		for (const uint16_t more : WIDENINGS) {
			SCOPED_TRACE(std::string(stream.name) + ", " + std::to_string(more) + " more");
			const VtScript script = widened_to(stream.script, 80 + more);
			const ReplayEnd end = replay_in_child(script, stream.library_alone);
			EXPECT_EQ(end.signal, SIGSEGV) << describe_end(script, end);
			EXPECT_EQ(end.step, script.size() - 1) << describe_end(script, end);
		}
	}
}

TEST(Widen, WideningWithoutAutowrapKeepsEveryCharacterAndTheMode) {
	for (const WidenedStream &stream : widened_streams()) {
		// As a Terminal does it, and with its resize alone (hyperlinks fed to the library).
		for (const bool links : { false, true }) {
			for (const uint16_t more : WIDENINGS) {
				SCOPED_TRACE(std::string(stream.name) + (links ? ", hyperlinks fed" : "") + ", " +
						std::to_string(more) + " more");
				const uint16_t cols = 80 + more;
				ReplayEnd end;
				const std::optional<ScreenSeen> seen = look_after_replay(
						widened_to(stream.script, cols), ReplayMode{ ScrollbackLimit::BYTES, false, links }, &end);
				ASSERT_TRUE(seen) << describe_end(end);
				EXPECT_FALSE(seen->autowrap) << "the program turned autowrap off";
				// None of the characters is lost or doubled.
				EXPECT_EQ(count_of(seen->lines, 'x'), 48000 + stream.tail_cells);
				// The last rows, soft-wrapped at 80 columns when they were printed, are rejoined at
				// the new width; the cursor stays in the grid.
				std::vector<size_t> last_rows;
				for (size_t left = stream.tail_cells; left > 0; left -= std::min<size_t>(left, cols)) {
					last_rows.push_back(std::min<size_t>(left, cols));
				}
				ASSERT_GE(seen->lines.size(), last_rows.size());
				for (size_t i = 0; i < last_rows.size(); ++i) {
					const std::string &line = seen->lines[seen->lines.size() - last_rows.size() + i];
					EXPECT_EQ(line, std::string(last_rows[i], 'x')) << "row " << i << " after the history";
				}
				EXPECT_LT(seen->x, cols);
				EXPECT_LT(seen->y, 24);
			}
		}
	}
}

// A full-screen program on the alternate screen of 500 x 300 cells (four of the library's
// pages), as colourful as a system monitor: every row below the cursor's in five colours of its
// own, the cursor after a "z" on p_row, column 2.
std::string alternate_screen(uint16_t p_cols, uint16_t p_rows, uint16_t p_row) {
	std::string bytes = "\x1b[?1049h";
	int colour = 0;
	for (int row = p_row + 1; row < p_rows; ++row) {
		bytes += "\x1b[" + std::to_string(row + 1) + ";1H";
		for (int run = 0; run < 5; ++run, ++colour) {
			bytes += "\x1b[38;5;" + std::to_string(colour % 256) + ";48;5;" + std::to_string(colour / 256) + "my\x1b[" +
					std::to_string(p_cols / 5 - 1) + "b";
		}
	}
	return bytes + "\x1b[m\x1b[" + std::to_string(p_row + 1) + ";3Hz";
}

constexpr uint16_t ALT_COLS = 500;
constexpr uint16_t ALT_ROWS = 300;
// A row of the screen's third page among those the library moves onto the page before it.
constexpr uint16_t ALT_CURSOR_ROW = 200;

VtScript alternate_screen_widened(uint16_t p_cols, uint16_t p_rows, const std::string &p_after = "") {
	return VtScript{ VtStep::grid(ALT_COLS, ALT_ROWS),
		VtStep::write(alternate_screen(ALT_COLS, ALT_ROWS, ALT_CURSOR_ROW) + p_after), VtStep::grid(p_cols, p_rows) };
}

TEST(Widen, TheLibraryAloneLosesTheAlternateScreensCursor) {
	const VtScript script = alternate_screen_widened(ALT_COLS + 20, ALT_ROWS);
	const ReplayEnd end = replay_in_child(script, ReplayMode{ ScrollbackLimit::BYTES, true, false });
	EXPECT_EQ(end.signal, SIGSEGV) << describe_end(script, end);
}

// The row of the "z" the cursor stands after, and the y rows below it.
void expect_alternate_screen_kept(const ScreenSeen &p_seen, uint16_t p_cursor_y) {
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
		{ "origin mode in a scroll region", ALT_COLS + 20, ALT_ROWS, "\x1b[201;300r\x1b[?6h\x1b[1;4H", ALT_CURSOR_ROW,
				true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReplayEnd end;
		const VtScript script = alternate_screen_widened(c.cols, c.rows, c.after);
		const std::optional<ScreenSeen> seen = look_after_replay(script, ReplayMode{}, &end);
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
	const std::optional<ScreenSeen> seen = look_after_replay(script, ReplayMode{}, &end);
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
