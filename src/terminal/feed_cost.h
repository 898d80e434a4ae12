// What feeding bytes to the emulator can cost at most, read from the bytes before they are fed,
// so that a frame's feeding is cut into slices that cannot overrun it whatever the output holds.
//
// The emulator's cost per byte spans four orders of magnitude: plain text parses at a few
// nanoseconds a byte, but one repeat (CSI 65535 b), screen alignment (ESC # 8) or full reset
// (ESC c) of a few bytes rewrites up to a whole screen or 65535 cells. A slice sized from the
// pace of the text before it would meet such a sequence unprepared; the scanner instead charges
// every byte its worst case on the grid: a little for a byte of text, a row's work for a line
// feed, an escape's work for a sequence known to be cheap (colours, cursor moves, the modes of
// everyday programs), and for the sequences whose work grows with the grid or a count, that work
// as their parameters and the grid bound it; a sequence it does not know is charged the most any
// sequence costs. The figures are bounds measured on the pinned library with a margin
// (bench/terminal/bench_feed_cost holds them against the library); the drain corrects them
// upwards by what it measures (drain.h).
//
// Pure; no thread rule. A scanner follows the escape sequences across slices, so each terminal
// keeps one and moves it over exactly the bytes it feeds.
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
	double unknown = 0; // a sequence the scanner does not know: the most of the above
	uint16_t rows = 1; // the grid's rows, which bound a count of rows scrolled

	static FeedCosts for_grid(uint16_t p_cols, uint16_t p_rows);
};

class FeedScanner {
public:
	// Where the emulator's parser stands between two slices, as far as cost goes.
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

	// A prefix of the bytes offered, its bound, and where the scanner stands after it.
	struct Cut {
		size_t bytes = 0;
		double cost = 0; // nanoseconds, at most
		State after;
	};

	// The longest prefix of p_bytes whose bound stays within p_allowance nanoseconds. When not
	// even its first byte fits: with p_at_least_one, the shortest prefix that ends a whole unit
	// (a byte of text, or a sequence up to and including its final byte), else nothing. The
	// scanner itself does not move: take() the cut once its bytes were fed.
	Cut cut(std::span<const uint8_t> p_bytes, double p_allowance, bool p_at_least_one, const FeedCosts &p_costs) const;
	void take(const Cut &p_cut) { state = p_cut.after; }

	const State &position() const { return state; }

private:
	State state;
};

} // namespace corvane
