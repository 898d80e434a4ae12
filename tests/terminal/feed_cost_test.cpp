// The bound the scanner reads from bytes before they are fed: which sequences it charges as
// rewriting a screen or repeating a character, that sequences split across slices are charged
// all the same, and where it cuts a slice.

#include "terminal/feed_cost.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace corvane {
namespace {

const FeedCosts COSTS = FeedCosts::for_grid(80, 24);
constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

std::span<const uint8_t> bytes_of(std::string_view p_text) {
	return { reinterpret_cast<const uint8_t *>(p_text.data()), p_text.size() };
}

// The bound of p_text fed after p_before, in whatever pieces of p_piece bytes.
double bound_of(std::string_view p_text, size_t p_piece = 0, std::string_view p_before = "") {
	FeedScanner scanner;
	scanner.take(scanner.cut(bytes_of(p_before), NO_LIMIT, false, COSTS));
	const size_t piece = p_piece == 0 ? p_text.size() : p_piece;
	double bound = 0;
	for (size_t at = 0; at < p_text.size(); at += piece) {
		const FeedScanner::Cut cut = scanner.cut(bytes_of(p_text.substr(at, piece)), NO_LIMIT, false, COSTS);
		EXPECT_EQ(cut.bytes, std::min(piece, p_text.size() - at));
		scanner.take(cut);
		bound += cut.cost;
	}
	return bound;
}

TEST(FeedCost, ChargesEachSequenceWhatItCanCostAtMost) {
	// What a sequence costs over its bytes and its introducer.
	auto extra = [](std::string_view p_sequence) {
		return bound_of(p_sequence) - static_cast<double>(p_sequence.size()) * COSTS.byte - COSTS.escape;
	};
	struct Case {
		const char *sequence;
		double cost;
	};
	const Case cases[] = {
		// Colours, cursor moves, erasing within a row, reports, the modes of everyday programs.
		{ "\x1b[38;2;10;20;30m", 0 },
		{ "\x1b[12;40H", 0 },
		{ "\x1b[K", 0 },
		{ "\x1b[6n", 0 },
		{ "\x1b[?25l", 0 },
		{ "\x1b[?2004h", 0 },
		{ "\x1b[2 q", 0 },
		{ "\x1b[?1$p", 0 },
		{ "\x1b[3;20r", 0 },
		{ "\x1b(B", 0 },
		{ "\x1b"
		  "7",
				0 },
		// Repeats by their count, the screen and its scrolls by the grid.
		{ "\x1b[b", COSTS.repeated },
		{ "\x1b[65535b", 65535 * COSTS.repeated },
		{ "\x1b[99999b", 65535 * COSTS.repeated },
		{ "\x1b[2J", COSTS.screen },
		{ "\x1b[?J", COSTS.screen },
		{ "\x1b[3J", COSTS.reset },
		{ "\x1b#8", COSTS.screen },
		{ "\x1b[5L", COSTS.scroll + 5 * COSTS.row },
		{ "\x1b[999S", COSTS.scroll + 24 * COSTS.row },
		{ "\x1bM", COSTS.scroll + COSTS.row },
		{ "\x1b"
		  "c",
				COSTS.reset },
		{ "\x1b[!p", COSTS.reset },
		{ "\x1b[?1049h", COSTS.column_switch },
		{ "\x1b[?25;1049l", COSTS.column_switch },
		{ "\x1b[1;1;24;80$z", COSTS.screen },
		// What the scanner does not know costs the most of anything.
		{ "\x1b[5y", COSTS.unknown },
		{ "\x1b"
		  "a",
				COSTS.unknown },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(std::string(c.sequence)));
		EXPECT_DOUBLE_EQ(extra(c.sequence), c.cost);
		// The same whether the sequence comes whole or a byte at a time.
		EXPECT_DOUBLE_EQ(bound_of(c.sequence, 1), bound_of(c.sequence));
	}
	EXPECT_GE(COSTS.unknown, 65535 * COSTS.repeated);
	EXPECT_GE(COSTS.unknown, COSTS.column_switch);
}

TEST(FeedCost, TextAndStringsCostTheirBytesAndLineFeeds) {
	EXPECT_DOUBLE_EQ(bound_of("hello"), 5 * COSTS.byte);
	EXPECT_DOUBLE_EQ(bound_of("ab\r\ncd\n"), 7 * COSTS.byte + 2 * COSTS.line);
	// A title, a hyperlink and a string ended by BEL or ST: their bytes and introducers.
	const std::string title = "\x1b]2;make \x07";
	EXPECT_DOUBLE_EQ(bound_of(title), title.size() * COSTS.byte + COSTS.escape);
	const std::string link = "\x1b]8;;http://x/\x1b\\";
	EXPECT_DOUBLE_EQ(bound_of(link), link.size() * COSTS.byte + COSTS.escape);
	// Inside a string, "c" is text of the string, not a reset: the string ends at ST only.
	const std::string inert = "\x1bPqc\x1b\\";
	EXPECT_DOUBLE_EQ(bound_of(inert), inert.size() * COSTS.byte + COSTS.escape);
	// Any other escape ends the string and counts as itself.
	EXPECT_DOUBLE_EQ(bound_of("\x1b]2;x\x1b"
							  "c"),
			7 * COSTS.byte + 2 * COSTS.escape + COSTS.reset);
	// A repeat whose final byte comes in the next slice is charged there, in full.
	EXPECT_DOUBLE_EQ(bound_of("b", 0, "x\x1b[65535"), COSTS.byte + 65535 * COSTS.repeated);
	// Cancelled sequences cost nothing more.
	EXPECT_DOUBLE_EQ(bound_of("\x1b[65535\x18"
							  "b"),
			9 * COSTS.byte + COSTS.escape);
}

TEST(FeedCost, CutsWhereTheAllowanceEnds) {
	const std::string text = std::string(1000, 'a') + "\x1b[65535b" + std::string(1000, 'a');
	FeedScanner scanner;
	// The text before the repeat's final byte fits, the repeat does not.
	const FeedScanner::Cut cut = scanner.cut(bytes_of(text), 1007 * COSTS.byte + COSTS.escape + 1, false, COSTS);
	EXPECT_EQ(cut.bytes, 1007u);
	EXPECT_EQ(cut.after.phase, FeedScanner::Phase::CSI);
	scanner.take(cut);
	// Nothing fits: nothing, or with p_at_least_one the unit in progress up to its end.
	EXPECT_EQ(scanner.cut(bytes_of(text).subspan(1007), 10, false, COSTS).bytes, 0u);
	const FeedScanner::Cut forced = scanner.cut(bytes_of(text).subspan(1007), 10, true, COSTS);
	EXPECT_EQ(forced.bytes, 1u);
	EXPECT_EQ(forced.after.phase, FeedScanner::Phase::TEXT);
	EXPECT_GE(forced.cost, 65535 * COSTS.repeated);
	// A whole escape sequence is one unit; a byte of text is one unit.
	FeedScanner fresh;
	EXPECT_EQ(fresh.cut(bytes_of("\x1b"
								 "cabc"),
						   1, true, COSTS)
					  .bytes,
			2u);
	EXPECT_EQ(fresh.cut(bytes_of("abc"), 1, true, COSTS).bytes, 1u);
	EXPECT_EQ(fresh.cut(bytes_of("abc"), 2.5 * COSTS.byte, false, COSTS).bytes, 2u);
}

TEST(FeedCost, BoundsGrowWithTheGrid) {
	const FeedCosts narrow = FeedCosts::for_grid(1, 2);
	const FeedCosts wide = FeedCosts::for_grid(1024, 512);
	// A narrow grid wraps a line per character; a wide one has more cells to rewrite.
	EXPECT_GT(narrow.repeated, wide.repeated);
	EXPECT_GT(wide.screen, narrow.screen);
	EXPECT_GT(wide.line, narrow.line);
	EXPECT_EQ(wide.rows, 512);
	// A grid of no size is taken as one cell.
	EXPECT_DOUBLE_EQ(FeedCosts::for_grid(0, 0).screen, FeedCosts::for_grid(1, 1).screen);
}

} // namespace
} // namespace corvane
