// The hyperlink filter against the real libghostty-vt: fed through it, a terminal shows what it
// shows fed directly, sequence for sequence, but holds no hyperlink, however the stream is cut
// into pieces; and the recorded stream that makes the library panic under hyperlinked text
// passes through it.

#include "vt/feed_cost.h"
#include "vt/hyperlink_filter.h"
#include "vt/vt_handle.h"
#include "vt_fuzz.h"
#include "vt_script.h"
#include "vt_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {
namespace {

// Cells of the screen (the rows in view) that carry a hyperlink.
int hyperlinked_cells(GhosttyTerminal p_terminal) {
	auto state = make_render_state();
	auto rows = make_row_iterator();
	auto cells = make_row_cells();
	if (!state || !rows || !cells || ghostty_render_state_update(state->get(), p_terminal) != GHOSTTY_SUCCESS) {
		return -1;
	}
	GhosttyRenderStateRowIterator row = rows->get();
	ghostty_render_state_get(state->get(), GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &row);
	int linked = 0;
	while (ghostty_render_state_row_iterator_next(row)) {
		GhosttyRenderStateRowCells cell = cells->get();
		ghostty_render_state_row_get(row, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS, &cell);
		while (ghostty_render_state_row_cells_next(cell)) {
			GhosttyCell raw = 0;
			bool has_link = false;
			ghostty_render_state_row_cells_get(cell, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW, &raw);
			ghostty_cell_get(raw, GHOSTTY_CELL_DATA_HAS_HYPERLINK, &has_link);
			linked += has_link ? 1 : 0;
		}
	}
	return linked;
}

// What a terminal shows after the pieces: its rows as the sequences that draw them (the
// scrollback first), its title and how many cells in view carry a hyperlink.
struct Shown {
	std::vector<std::string> rows;
	std::string title;
	int linked = 0;
};

// How filtered pieces reach the terminal: through the filter, or through the filter told by
// each piece's tallies whether an OSC begins in it, as the drain tells it.
enum class Way : uint8_t {
	FILTERED,
	TALLIED,
};

Shown shown_after(const std::vector<std::string_view> &p_pieces, bool p_filtered, Way p_way = Way::FILTERED) {
	auto terminal = make_terminal(40, 6, 1000);
	EXPECT_TRUE(terminal);
	if (!terminal) {
		return {};
	}
	HyperlinkFilter filter;
	FeedTallier tallier;
	for (const std::string_view piece : p_pieces) {
		const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(piece.data()), piece.size());
		if (!p_filtered) {
			feed(terminal->get(), piece);
		} else if (p_way == Way::TALLIED) {
			std::vector<FeedTally> tallies(FeedTallier::most_tallies(bytes.size()));
			tallies.resize(tallier.count(bytes, tallies));
			const bool no_osc = std::none_of(
					tallies.begin(), tallies.end(), [](const FeedTally &p_tally) { return p_tally.oscs > 0; });
			filter.feed(terminal->get(), bytes, no_osc);
		} else {
			filter.feed(terminal->get(), bytes);
		}
	}
	Shown shown;
	std::istringstream text(screen_text(terminal->get(), GHOSTTY_FORMATTER_FORMAT_VT));
	for (std::string row; std::getline(text, row);) {
		shown.rows.push_back(row);
	}
	shown.title = terminal_title(terminal->get());
	shown.linked = hyperlinked_cells(terminal->get());
	return shown;
}

// Whether the two show the same: the same title and rows, where the scrollback of either may
// have kept fewer of the oldest (hyperlinks take room the scrollback's byte limit counts).
bool same_but_links(const Shown &p_direct, const Shown &p_filtered) {
	const size_t kept = std::min(p_direct.rows.size(), p_filtered.rows.size());
	return p_filtered.title == p_direct.title && p_filtered.linked == 0 &&
			std::equal(p_direct.rows.end() - static_cast<ptrdiff_t>(kept), p_direct.rows.end(),
					p_filtered.rows.end() - static_cast<ptrdiff_t>(kept));
}

// The stream whole, cut once at every place, and byte by byte.
std::vector<std::vector<std::string_view>> cuts_of(std::string_view p_stream) {
	std::vector<std::vector<std::string_view>> cuts{ { p_stream } };
	for (size_t at = 1; at < p_stream.size(); ++at) {
		cuts.push_back({ p_stream.substr(0, at), p_stream.substr(at) });
	}
	std::vector<std::string_view> bytes;
	for (size_t at = 0; at < p_stream.size(); ++at) {
		bytes.push_back(p_stream.substr(at, 1));
	}
	cuts.push_back(bytes);
	return cuts;
}

TEST(HyperlinkFilter, DropsHyperlinksAndNothingElse) {
	struct Case {
		const char *name;
		std::string stream;
		bool links; // the library, fed directly, holds a hyperlink
	};
	const Case cases[] = {
		{ "ended by ST", "a\x1b]8;;https://example.com/\x1b\\link\x1b]8;;\x1b\\b", true },
		{ "ended by BEL", "a\x1b]8;;https://example.com/\alink\x1b]8;;\ab", true },
		{ "with an id", "\x1b]8;id=7;https://example.com/\x1b\\link", true },
		{ "ended by the next sequence", "\x1b]8;;u\x1b[1mbold\x1b[m", true },
		{ "an ESC ending it twice", "\x1b]8;;u\x1b\x1b\\x", true },
		{ "a control inside", "\x1b]8\n;;u\ax\x1b]8;;u\r\x1b\\y", true },
		{ "a control before the 8", "\x1b]\n8;;u\ax", true },
		{ "UTF-8 in the URI", "\x1b]8;;u\xd1\x9cv\x1b\\x", true },
		{ "inside DCS", "\x1bP1$r\x1b]8;;u\x1b\\x", true },
		{ "cancelled by CAN", "\x1b]8;;u\x18x", false },
		{ "cancelled by SUB", "\x1b]8;;u\x1ax", false },
		{ "DEL after the 8", "\x1b]8\x7f;;u\ax", false },
		{ "OSC 81", "\x1b]81;u\ax", false },
		{ "OSC 82, no title", "\x1b]2;old\a\x1b]82;new\ax", false },
		{ "OSC 8 without parameters", "\x1b]8\x1b\\x", false },
		{ "a title", "\x1b]2;eight\ax\x1b]0;8;8\ay", false },
		{ "an 8 outside",
				"8;;\x1b[8;8Hx\x1b"
				"8",
				false },
		{ "ends in the middle", "x\x1b]8;;https://exa", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Shown direct = shown_after({ c.stream }, false);
		EXPECT_EQ(direct.linked > 0, c.links);
		for (const std::vector<std::string_view> &pieces : cuts_of(c.stream)) {
			SCOPED_TRACE(pieces.size());
			for (const Way way : { Way::FILTERED, Way::TALLIED }) {
				const Shown filtered = shown_after(pieces, true, way);
				EXPECT_EQ(filtered.rows, direct.rows);
				EXPECT_EQ(filtered.title, direct.title);
				EXPECT_EQ(filtered.linked, 0);
			}
		}
	}
}

TEST(HyperlinkFilter, RandomStreamsLookTheSameThroughIt) {
	// The grid fuzz's streams (hyperlinks, titles, random bytes among them), cut at random, in a
	// child of their own: fed directly, the library crashes on a few.
	const ChildRun run = run_in_child([] {
		std::string differs;
		for (uint64_t seed = 1; seed <= 30 && differs.empty(); ++seed) {
			const VtScript script = random_vt_script(seed, 150, [](FuzzRandom &) { return GridSize{ 40, 6 }; });
			std::string stream;
			for (const VtStep &step : script) {
				stream += step.bytes;
			}
			FuzzRandom random(seed);
			std::vector<std::string_view> pieces;
			for (size_t at = 0; at < stream.size();) {
				const size_t length = std::min<size_t>(stream.size() - at, random.between(1, 40));
				pieces.push_back(std::string_view(stream).substr(at, length));
				at += length;
			}
			const Shown direct = shown_after(pieces, false);
			if (!same_but_links(direct, shown_after(pieces, true)) ||
					!same_but_links(direct, shown_after(pieces, true, Way::TALLIED))) {
				differs = "seed " + std::to_string(seed) + ": " + format_vt_script(script);
			}
		}
		return differs.empty() ? std::string("same") : differs;
	});
	ASSERT_TRUE(run.end.survived()) << describe_end(run.end);
	EXPECT_EQ(run.output, "same");
}

TEST(HyperlinkFilter, StreamsThatPanicTheLibraryPassThroughIt) {
	for (const char *name : { "deleted_line_under_hyperlinks.vt", "margin_scroll_under_hyperlinks.vt" }) {
		SCOPED_TRACE(name);
		const VtScript recorded = read_fixture(name);
		const ReplayEnd fed_directly = replay_in_child(recorded, ReplayMode{ ScrollbackLimit::BYTES, false, true });
		EXPECT_EQ(fed_directly.signal, SIGILL) << describe_end(recorded, fed_directly);
		EXPECT_EQ(fed_directly.step, recorded.size() - 1) << describe_end(recorded, fed_directly);
		const ReplayEnd filtered = replay_in_child(recorded);
		EXPECT_TRUE(filtered.survived()) << describe_end(recorded, filtered);
	}
}

TEST(HyperlinkFilter, DeletedLineUnderHyperlinksDeletesTheLine) {
	ReplayEnd end;
	const std::optional<ScreenSeen> seen =
			look_after_replay(read_fixture("deleted_line_under_hyperlinks.vt"), ReplayMode{}, &end);
	ASSERT_TRUE(seen) << describe_end(end);
	// The top row of the screen went, the rows below moved up and left the bottom row empty.
	EXPECT_EQ(count_of(seen->lines, 'x'), 48000u - 80u);
	ASSERT_FALSE(seen->lines.empty());
	EXPECT_EQ(seen->lines.back(), std::string(80, 'x'));
	EXPECT_EQ(seen->x, 0);
	EXPECT_EQ(seen->y, 0);
}

} // namespace
} // namespace corvane::test
