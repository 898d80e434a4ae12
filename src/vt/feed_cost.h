// What feeding bytes to the emulator can cost at most, read from the bytes before they are fed,
// so that a frame's feeding is cut into slices that cannot overrun it whatever the output holds.
//
// The emulator's cost per byte spans four orders of magnitude: plain text parses at a few
// nanoseconds a byte, but one repeat (CSI 65535 b), screen alignment (ESC # 8) or full reset
// (ESC c) of a few bytes rewrites up to a whole screen or 65535 cells. A slice sized from the pace
// of the text before it would meet such a sequence unprepared. So the output is tallied a little
// ahead of feeding: a tally counts a stretch of bytes, its line feeds and the sequences it holds
// that are known to be cheap (colours, cursor moves, the modes of everyday programs), and a stretch
// ends with each sequence whose work grows with the grid or a count (with that count), or that the
// tallier does not know. At feeding time a tally's cost is its counts times the worst cases on the
// grid then (FeedCosts): bounds measured on the pinned library with a margin
// (bench/terminal/bench_feed_cost holds them against the library), which the drain corrects by what
// it measures (drain.h).
//
// Pure; no thread rule. A tallier follows the escape sequences across the pieces it is given, so
// one tallier counts one stream, in order; each terminal's drain keeps one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

// Worst-case costs in nanoseconds on a cols x rows grid.
struct FeedCosts {
	double byte = 0; // any byte
	double line = 0; // a line feed (LF, VT, FF), which may scroll the screen
	double escape = 0; // the introducer of any sequence or string
	double repeated = 0; // one character of a repeat (REP)
	double scroll = 0; // the screen scrolled by one row that moves every row (RI, IND, NEL, IL...)
	double row = 0; // one row cleared or filled
	double screen = 0; // rewriting every cell (ED, DECALN, rectangles)
	double reset = 0; // a full reset (RIS, DECSTR, erasing the scrollback)
	double screen_switch = 0; // the alternate screen entered or left
	double column_switch = 0; // 80 or 132 columns (DECCOLM): a resize that rewraps the scrollback
	double unknown = 0; // a sequence the tallier does not know: the most of the above
	uint16_t rows = 1; // the grid's rows, which bound a count of rows scrolled

	static FeedCosts for_grid(uint16_t p_cols, uint16_t p_rows);
};

// The sequences whose work is more than an escape's.
enum class CostlySequence : uint8_t {
	NONE,
	REPEAT, // REP: count characters
	ROWS, // IL, DL, SU, SD: count rows scrolled
	ROW_SCROLL, // RI, IND, NEL
	SCREEN, // ED, DECALN, rectangles
	RESET, // RIS, DECSTR, ED 3
	SCREEN_MODE, // the alternate screen or DECCOLM
	UNKNOWN,
};

// A stretch of output, as the tallier counted it.
struct FeedTally {
	uint32_t bytes = 0; // its length
	uint32_t lines = 0;
	uint32_t escapes = 0; // introducers of sequences and strings
	uint32_t oscs = 0; // operating system commands (ESC ]) begun in it
	uint32_t count = 0; // of the costly sequence: characters repeated or rows scrolled, at least 1
	CostlySequence costly = CostlySequence::NONE; // the sequence the stretch ends with

	// The most the stretch can cost, in nanoseconds.
	double cost(const FeedCosts &p_costs) const;
};

// Stretches end at a costly sequence's final byte, at the end of a piece, and after this many
// bytes, line feeds (up to 63 more) or introducers, so that even on the largest grid a stretch
// of cheap output can cost no more than about a millisecond and a slice can end near where the
// time does.
inline constexpr uint32_t TALLY_BYTES = 4096;
inline constexpr uint32_t TALLY_LINES = 64;
inline constexpr uint32_t TALLY_ESCAPES = 64;

class FeedTallier {
public:
	// Where the emulator's parser stands between two pieces, as far as cost goes.
	enum class Phase : uint8_t {
		TEXT,
		ESCAPE, // after ESC
		ESCAPE_INTERMEDIATE, // after ESC and an intermediate byte
		CSI, // after ESC [
		STRING, // inside OSC, DCS, APC, PM or SOS, up to its terminator
		STRING_ESCAPE, // ESC inside a string: "\" ends it
	};

	struct State {
		Phase phase = Phase::TEXT;
		bool osc = false; // the string is an OSC, which BEL also ends
		bool private_marker = false; // a CSI with "?"
		bool screen_mode = false; // a DEC private mode whose switch rewrites the screen
		uint8_t intermediate = 0; // the first intermediate byte of the sequence, or 0
		uint32_t first_parameter = 0; // of a CSI, saturated at 65535; 0 when absent
		uint32_t parameter = 0; // the CSI parameter being read, saturated at 65535
		uint8_t parameters = 0; // CSI parameters ended so far (at most 255)
	};

	// The most tallies a piece of p_bytes bytes can make: a costly sequence takes two bytes at
	// least, but for one whose start came in the piece before; the piece's last stretch may be
	// open.
	static constexpr size_t most_tallies(size_t p_bytes) { return p_bytes / 2 + 2; }

	// Counts p_bytes, which follow whatever was counted before, into tallies written to r_out
	// (which must hold most_tallies(p_bytes.size())); answers how many. Their lengths add up to
	// p_bytes.size().
	size_t count(std::span<const uint8_t> p_bytes, std::span<FeedTally> r_out);

	const State &position() const { return state; }

private:
	State state;
};

} // namespace corvane
