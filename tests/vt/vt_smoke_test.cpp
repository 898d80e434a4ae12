// The real library through our declarations: feed a terminal, read it back
// through the render state and the formatter, and let it call us back.

#include "vt/ghostty_vt.h"
#include "vt/vt_handle.h"
#include "vt/vt_modes.h"
#include "vt_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using test::feed;

// The text of the first viewport row, read cell by cell from the render state.
std::string first_row_text(GhosttyTerminal p_terminal) {
	// The handles come back as wrapper objects that are tested for truth and unwrapped with get().
	// ASSERT_* cannot be used in a function returning std::string, so failures here are recorded
	// with EXPECT_* and the function keeps going.
	auto state = make_render_state();
	auto rows = make_row_iterator();
	auto cells = make_row_cells();
	EXPECT_TRUE(state && rows && cells);
	// The render state must be updated from the terminal before the row iterator is fetched from
	// it. Otherwise the rows reflect no terminal content.
	EXPECT_EQ(ghostty_render_state_update(state->get(), p_terminal), GHOSTTY_SUCCESS);
	GhosttyRenderStateRowIterator iterator = rows->get();
	EXPECT_EQ(
			ghostty_render_state_get(state->get(), GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &iterator), GHOSTTY_SUCCESS);
	// Advances to the first viewport row; the test reads only that row.
	EXPECT_TRUE(ghostty_render_state_row_iterator_next(iterator));
	GhosttyRenderStateRowCells row_cells = cells->get();
	EXPECT_EQ(ghostty_render_state_row_get(iterator, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS, &row_cells), GHOSTTY_SUCCESS);
	std::string text;
	while (ghostty_render_state_row_cells_next(row_cells)) {
		uint32_t count = 0;
		EXPECT_EQ(ghostty_render_state_row_cells_get(
						  row_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN, &count),
				GHOSTTY_SUCCESS);
		// Cells with no graphemes are skipped, so blank columns add nothing. Fed "hello", an
		// 80-column row yields "hello", not 80 characters.
		if (count == 0) {
			continue;
		}
		// The buffer is sized from GRAPHEMES_LEN, which therefore has to be read before
		// GRAPHEMES_BUF writes count code points into it.
		std::vector<uint32_t> code_points(count);
		EXPECT_EQ(ghostty_render_state_row_cells_get(
						  row_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, code_points.data()),
				GHOSTTY_SUCCESS);
		for (uint32_t code_point : code_points) {
			// Each code point is narrowed to one char, so only ASCII text reads back correctly.
			text.push_back(static_cast<char>(code_point));
		}
	}
	return text;
}

TEST(VtSmoke, FedTextReadsBackThroughRenderStateAndFormatter) {
	auto terminal = make_terminal(80, 24, 1000);
	ASSERT_TRUE(terminal);
	feed(terminal->get(), "hello");
	EXPECT_EQ(first_row_text(terminal->get()), "hello");
	EXPECT_EQ(test::screen_text(terminal->get()), "hello");
	uint16_t cursor_x = 0;
	ASSERT_EQ(ghostty_terminal_get(terminal->get(), GHOSTTY_TERMINAL_DATA_CURSOR_X, &cursor_x), GHOSTTY_SUCCESS);
	// The cursor column is zero-based, so five printed characters leave it at column 5.
	EXPECT_EQ(cursor_x, 5);
}

TEST(VtSmoke, ResizeChangesTheGrid) {
	auto terminal = make_terminal(80, 24, 1000);
	ASSERT_TRUE(terminal);
	ASSERT_EQ(ghostty_terminal_resize(terminal->get(), 100, 30, 9, 18), GHOSTTY_SUCCESS);
	uint16_t cols = 0;
	uint16_t rows = 0;
	ASSERT_EQ(ghostty_terminal_get(terminal->get(), GHOSTTY_TERMINAL_DATA_COLS, &cols), GHOSTTY_SUCCESS);
	ASSERT_EQ(ghostty_terminal_get(terminal->get(), GHOSTTY_TERMINAL_DATA_ROWS, &rows), GHOSTTY_SUCCESS);
	EXPECT_EQ(cols, 100);
	EXPECT_EQ(rows, 30);
}

TEST(VtSmoke, ModeQueryFollowsTheShell) {
	auto terminal = make_terminal(80, 24, 1000);
	ASSERT_TRUE(terminal);
	// Mode 2004 starts off. The shell's CSI ? 2004 h turns it on, and an unknown mode number
	// yields an empty answer rather than false.
	auto before = query_mode(terminal->get(), dec_private_mode(2004));
	ASSERT_TRUE(before);
	EXPECT_FALSE(*before);
	feed(terminal->get(), "\x1b[?2004h");
	auto after = query_mode(terminal->get(), dec_private_mode(2004));
	ASSERT_TRUE(after);
	EXPECT_TRUE(*after);
	auto unknown = query_mode(terminal->get(), dec_private_mode(31999));
	EXPECT_FALSE(unknown);
}

TEST(VtSmoke, SetModeChangesTheModeAlone) {
	auto terminal = make_terminal(80, 24, 1000);
	ASSERT_TRUE(terminal);
	// CSI 10;20 r sets the scroll region, then CSI 5;7 H puts the cursor at row 5, column 7. In
	// the zero-based values read below, those are y 4 and x 6.
	feed(terminal->get(), "\x1b[10;20r\x1b[5;7H");
	// CSI ? 6 h would also home the cursor into the scroll region; the option moves nothing.
	ASSERT_TRUE(set_mode(terminal->get(), dec_private_mode(6), true));
	auto origin = query_mode(terminal->get(), dec_private_mode(6));
	ASSERT_TRUE(origin);
	EXPECT_TRUE(*origin);
	uint16_t x = 0;
	uint16_t y = 0;
	ASSERT_EQ(ghostty_terminal_get(terminal->get(), GHOSTTY_TERMINAL_DATA_CURSOR_X, &x), GHOSTTY_SUCCESS);
	ASSERT_EQ(ghostty_terminal_get(terminal->get(), GHOSTTY_TERMINAL_DATA_CURSOR_Y, &y), GHOSTTY_SUCCESS);
	EXPECT_EQ(x, 6);
	EXPECT_EQ(y, 4);
	ASSERT_TRUE(set_mode(terminal->get(), dec_private_mode(6), false));
	origin = query_mode(terminal->get(), dec_private_mode(6));
	ASSERT_TRUE(origin);
	EXPECT_FALSE(*origin);
	// Setting an unknown mode reports failure.
	EXPECT_FALSE(set_mode(terminal->get(), dec_private_mode(31999), true));
}

// Replies the terminal writes back, collected by the write callback.
struct Replies {
	// Accumulates across write callbacks until the test clears it between queries.
	std::string bytes;
};

// The userdata pointer is the one registered through GHOSTTY_TERMINAL_OPT_USERDATA, so it must
// point to a live Replies. Exactly p_len bytes are appended; the data need not end in a NUL.
void collect_reply(GhosttyTerminal, void *p_userdata, const uint8_t *p_data, size_t p_len) {
	static_cast<Replies *>(p_userdata)->bytes.append(reinterpret_cast<const char *>(p_data), p_len);
}

// Fills the primary attributes that the reply to CSI c is checked against: conformance level 62
// with the three features 1, 6 and 22.
bool report_attributes(GhosttyTerminal, void *, GhosttyDeviceAttributes *p_out) {
	p_out->primary.conformance_level = 62;
	p_out->primary.features[0] = 1;
	p_out->primary.features[1] = 6;
	p_out->primary.features[2] = 22;
	p_out->primary.num_features = 3;
	p_out->secondary = { 1, 1, 0 };
	p_out->tertiary.unit_id = 0;
	return true;
}

GhosttyString report_name(GhosttyTerminal, void *) {
	static const char NAME[] = "corvane";
	// The array has static storage, so the pointer outlives the call. The length is sizeof minus
	// 1, which leaves out the terminating NUL.
	return GhosttyString{ reinterpret_cast<const uint8_t *>(NAME), sizeof(NAME) - 1 };
}

bool report_size(GhosttyTerminal, void *, GhosttySizeReportSize *p_out) {
	*p_out = GhosttySizeReportSize{ 30, 100, 9, 18 };
	return true;
}

TEST(VtSmoke, CallbacksAnswerTheShellsQueries) {
	auto terminal = make_terminal(80, 24, 1000);
	ASSERT_TRUE(terminal);
	Replies replies;
	GhosttyTerminal t = terminal->get();
	// The userdata is registered before the callbacks, and the terminal passes this same pointer
	// to each of them.
	ASSERT_EQ(ghostty_terminal_set(t, GHOSTTY_TERMINAL_OPT_USERDATA, &replies), GHOSTTY_SUCCESS);
	// Each callback is handed over as a function pointer cast to const void *, the option setter's
	// value type.
	ASSERT_EQ(ghostty_terminal_set(t, GHOSTTY_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void *>(&collect_reply)),
			GHOSTTY_SUCCESS);
	ASSERT_EQ(ghostty_terminal_set(
					  t, GHOSTTY_TERMINAL_OPT_DEVICE_ATTRIBUTES, reinterpret_cast<const void *>(&report_attributes)),
			GHOSTTY_SUCCESS);
	ASSERT_EQ(ghostty_terminal_set(t, GHOSTTY_TERMINAL_OPT_XTVERSION, reinterpret_cast<const void *>(&report_name)),
			GHOSTTY_SUCCESS);
	ASSERT_EQ(ghostty_terminal_set(t, GHOSTTY_TERMINAL_OPT_SIZE, reinterpret_cast<const void *>(&report_size)),
			GHOSTTY_SUCCESS);

	feed(t, "\x1b[c");
	// The reply is built from report_attributes: the conformance level 62, followed by the
	// features 1, 6 and 22, after "?".
	EXPECT_EQ(replies.bytes, "\x1b[?62;1;6;22c");
	replies.bytes.clear();
	feed(t, "\x1b[>q");
	// Only containment of the reported name is checked; the surrounding reply format is not
	// pinned.
	EXPECT_NE(replies.bytes.find("corvane"), std::string::npos) << replies.bytes;
	replies.bytes.clear();
	feed(t, "\x1b[14t");
	// The pixel size is derived from report_size: 30 rows × 18 = 540 high and 100 columns × 9 =
	// 900 wide. The terminal's own 80×24 grid is not used.
	EXPECT_EQ(replies.bytes, "\x1b[4;540;900t");
}

} // namespace
} // namespace corvane
