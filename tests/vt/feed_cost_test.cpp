// The tallies of output before it is fed: which sequences they charge as rewriting a screen or
// repeating a character, that sequences split across pieces are charged all the same, and where
// stretches end.

#include "vt/feed_cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

const FeedCosts COSTS = FeedCosts::for_grid(80, 24);

std::span<const uint8_t> bytes_of(std::string_view p_text) {
	return { reinterpret_cast<const uint8_t *>(p_text.data()), p_text.size() };
}

// The tallies of p_text counted after p_before, in pieces of p_piece bytes (all at once for 0).
std::vector<FeedTally> tallies_of(std::string_view p_text, size_t p_piece = 0, std::string_view p_before = "") {
	FeedTallier tallier;
	std::vector<FeedTally> out(FeedTallier::most_tallies(p_before.size()));
	tallier.count(bytes_of(p_before), out);
	std::vector<FeedTally> tallies;
	const size_t piece = p_piece == 0 ? std::max<size_t>(p_text.size(), 1) : p_piece;
	for (size_t at = 0; at < p_text.size(); at += piece) {
		const std::string_view part = p_text.substr(at, piece);
		out.assign(FeedTallier::most_tallies(part.size()), FeedTally{});
		const size_t made = tallier.count(bytes_of(part), out);
		EXPECT_LE(made, FeedTallier::most_tallies(part.size()));
		size_t length = 0;
		for (size_t i = 0; i < made; ++i) {
			length += out[i].bytes;
			tallies.push_back(out[i]);
		}
		EXPECT_EQ(length, part.size()) << "the tallies of a piece add up to it";
	}
	return tallies;
}

// The bound of p_text counted after p_before, in pieces of p_piece bytes.
double bound_of(std::string_view p_text, size_t p_piece = 0, std::string_view p_before = "") {
	double bound = 0;
	for (const FeedTally &tally : tallies_of(p_text, p_piece, p_before)) {
		bound += tally.cost(COSTS);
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

TEST(FeedCost, StretchesEndAtCostlySequencesAndEveryFewKibibytes) {
	// Text in stretches of TALLY_BYTES; a costly sequence ends the stretch it is in, with its
	// count; cheap sequences stay within their stretch.
	const std::string text = std::string(10000, 'a') + "\x1b[31mb\x1b[5Lcc";
	const std::vector<FeedTally> tallies = tallies_of(text);
	ASSERT_EQ(tallies.size(), 4u);
	EXPECT_EQ(tallies[0].bytes, TALLY_BYTES);
	EXPECT_EQ(tallies[1].bytes, TALLY_BYTES);
	EXPECT_EQ(tallies[2].bytes, 10000 - 2 * TALLY_BYTES + 5 + 1 + 4);
	EXPECT_EQ(tallies[2].escapes, 2u);
	EXPECT_EQ(tallies[2].costly, CostlySequence::ROWS);
	EXPECT_EQ(tallies[2].count, 5u);
	EXPECT_EQ(tallies[3].bytes, 2u);
	EXPECT_EQ(tallies[3].costly, CostlySequence::NONE);
	// Line feeds and introducers end stretches too, so that no stretch of them costs much on a
	// wide grid.
	const std::vector<FeedTally> lines = tallies_of(std::string(1000, '\n'));
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.size(), 1000 / TALLY_LINES + 1);
	EXPECT_EQ(lines[0].lines, TALLY_LINES);
	std::string colours;
	for (int i = 0; i < 1000; ++i) {
		colours += "\x1b[1mx";
	}
	for (const FeedTally &tally : tallies_of(colours)) {
		EXPECT_LE(tally.escapes, TALLY_ESCAPES);
	}
	// The worst case for the number of tallies: a costly sequence every two bytes, the first
	// one begun in the piece before.
	std::string resets = "\x1b";
	for (int i = 0; i < 100; ++i) {
		resets += "c\x1b";
	}
	const std::vector<FeedTally> worst = tallies_of(resets.substr(1), 0, "\x1b");
	EXPECT_EQ(worst.size(), 101u);
	EXPECT_LE(worst.size(), FeedTallier::most_tallies(resets.size() - 1));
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
