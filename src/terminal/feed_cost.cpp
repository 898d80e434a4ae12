#include "terminal/feed_cost.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {

constexpr uint8_t ESC = 0x1b;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t SUB = 0x1a;
constexpr uint32_t PARAMETER_MAX = 65535;

using ByteSet = std::array<bool, 256>;

constexpr ByteSet byte_set(std::string_view p_bytes) {
	ByteSet set{};
	for (char byte : p_bytes) {
		set[static_cast<uint8_t>(byte)] = true;
	}
	return set;
}

// Final bytes of ESC sequences that only set a flag or move the cursor.
constexpr ByteSet CHEAP_ESCAPE_FINALS = byte_set("78=>HNOZ\\69no|}~");
// Final bytes of CSI sequences (without intermediates) whose work is at most a row: cursor
// moves, colours and attributes, reports, margins, tabs, inserting, deleting and erasing
// characters within a row.
constexpr ByteSet CHEAP_CSI_FINALS = byte_set("@ABCDEFGHIKPXZ`acdefgimnqrstux");

bool is_line_feed(uint8_t p_byte) {
	return p_byte >= 0x0a && p_byte <= 0x0c;
}

bool is_one_of(std::string_view p_set, uint8_t p_byte) {
	return p_set.find(static_cast<char>(p_byte)) != std::string_view::npos;
}

// The length of the text before the next ESC (or all of it), and the line feeds in it. Text is
// most of what a shell writes, so this goes sixteen bytes at a time where it can, counting line
// feeds in byte lanes that are summed every 255 rounds.
size_t text_run(const uint8_t *p_bytes, size_t p_count, size_t &r_lines) {
	size_t i = 0;
	size_t lines = 0;
#if defined(__SSE2__)
	const __m128i escape = _mm_set1_epi8(ESC);
	const __m128i line_feed = _mm_set1_epi8(0x0a);
	const __m128i two = _mm_set1_epi8(2);
	const __m128i zero = _mm_setzero_si128();
	auto lane_total = [&zero](__m128i p_lanes) {
		const __m128i sums = _mm_sad_epu8(p_lanes, zero);
		return static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
	};
	__m128i lanes = zero;
	int rounds = 0;
	for (; i + 16 <= p_count; i += 16) {
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes + i));
		if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, escape)) != 0) {
			break;
		}
		// LF, VT and FF are the bytes 0..2 above LF; a match is -1 in its lane.
		const __m128i above = _mm_sub_epi8(chunk, line_feed);
		lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_min_epu8(above, two), above));
		if (++rounds == 255) {
			lines += lane_total(lanes);
			lanes = zero;
			rounds = 0;
		}
	}
	lines += lane_total(lanes);
#endif
	for (; i < p_count && p_bytes[i] != ESC; ++i) {
		lines += is_line_feed(p_bytes[i]) ? 1 : 0;
	}
	r_lines = lines;
	return i;
}

double escape_final_cost(uint8_t p_final, const FeedCosts &p_costs) {
	if (CHEAP_ESCAPE_FINALS[p_final]) {
		return 0;
	}
	switch (p_final) {
		case 'c':
			return p_costs.reset;
		case 'D':
		case 'E':
		case 'M':
			return p_costs.scroll + p_costs.row;
		default:
			return p_costs.unknown;
	}
}

double escape_intermediate_cost(uint8_t p_intermediate, uint8_t p_final, const FeedCosts &p_costs) {
	// Character sets, conformance levels and UTF-8 selection.
	if (is_one_of("()*+-./% ", p_intermediate)) {
		return 0;
	}
	if (p_intermediate == '#') {
		// Line sizes are flags; "8" fills the screen with E.
		return p_final == '8' ? p_costs.screen : (is_one_of("3456", p_final) ? 0 : p_costs.unknown);
	}
	return p_costs.unknown;
}

double csi_cost(const FeedScanner::State &p_state, uint8_t p_final, const FeedCosts &p_costs) {
	const double count = std::max<uint32_t>(p_state.first_parameter, 1);
	if (p_state.intermediate != 0) {
		switch (p_state.intermediate) {
			case ' ': // cursor style
			case '"': // protection
			case '*': // rectangle extent
				return p_final == 'q' || p_final == 'x' ? 0 : p_costs.unknown;
			case '$': // mode reports; rectangles
				return p_final == 'p' ? 0 : (is_one_of("xz{vrt", p_final) ? p_costs.screen : p_costs.unknown);
			case '!': // soft reset
				return p_final == 'p' ? p_costs.reset : p_costs.unknown;
			case '\'': // columns inserted or deleted in every row
				return p_final == '}' || p_final == '~' ? p_costs.screen : p_costs.unknown;
			default:
				return p_costs.unknown;
		}
	}
	if (CHEAP_CSI_FINALS[p_final]) {
		return 0;
	}
	switch (p_final) {
		case 'b':
			return count * p_costs.repeated;
		case 'J':
			return p_state.first_parameter == 3 ? p_costs.reset : p_costs.screen;
		case 'L':
		case 'M':
		case 'S':
		case 'T':
			return p_costs.scroll + std::min<double>(count, p_costs.rows) * p_costs.row;
		case 'h':
		case 'l':
			return p_state.screen_mode ? std::max(p_costs.screen_switch, p_costs.column_switch) : 0;
		default:
			return p_costs.unknown;
	}
}

void end_parameter(FeedScanner::State &r_state) {
	if (r_state.parameters == 0) {
		r_state.first_parameter = r_state.parameter;
	}
	if (r_state.private_marker &&
			(r_state.parameter == 3 || r_state.parameter == 47 || r_state.parameter == 1047 ||
					r_state.parameter == 1049)) {
		r_state.screen_mode = true;
	}
	r_state.parameters = static_cast<uint8_t>(std::min(r_state.parameters + 1, 255));
	r_state.parameter = 0;
}

void begin_escape(FeedScanner::State &r_state) {
	r_state = FeedScanner::State{};
	r_state.phase = FeedScanner::Phase::ESCAPE;
}

// Moves the state over one byte of a sequence (or the ESC that starts one) and returns what
// that byte may cost.
double step(FeedScanner::State &r_state, uint8_t p_byte, const FeedCosts &p_costs) {
	using Phase = FeedScanner::Phase;
	double cost = p_costs.byte;
	if (r_state.phase == Phase::STRING) {
		if (p_byte == ESC) {
			r_state.phase = Phase::STRING_ESCAPE;
		} else if ((p_byte == BEL && r_state.osc) || p_byte == CAN || p_byte == SUB) {
			r_state.phase = Phase::TEXT;
		}
		return cost;
	}
	if (r_state.phase == Phase::STRING_ESCAPE) {
		if (p_byte == '\\') {
			r_state.phase = Phase::TEXT;
			return cost;
		}
		// Any other byte after ESC ends the string and is read as an escape sequence.
		begin_escape(r_state);
		return p_costs.escape + step(r_state, p_byte, p_costs);
	}
	if (p_byte == ESC) {
		begin_escape(r_state);
		return cost + p_costs.escape;
	}
	if (p_byte == CAN || p_byte == SUB) {
		r_state.phase = Phase::TEXT;
		return cost;
	}
	if (p_byte < 0x20) {
		// Controls inside a sequence run as they come.
		return cost + (is_line_feed(p_byte) ? p_costs.line : 0);
	}
	if (r_state.phase == Phase::TEXT) {
		return cost;
	}
	if (r_state.phase == Phase::ESCAPE) {
		if (p_byte >= 0x20 && p_byte <= 0x2f) {
			r_state.intermediate = p_byte;
			r_state.phase = Phase::ESCAPE_INTERMEDIATE;
		} else if (p_byte == '[') {
			r_state.phase = Phase::CSI;
		} else if (p_byte == ']' || p_byte == 'P' || p_byte == '_' || p_byte == '^' || p_byte == 'X') {
			r_state.phase = Phase::STRING;
			r_state.osc = p_byte == ']';
		} else if (p_byte >= 0x30 && p_byte <= 0x7e) {
			r_state.phase = Phase::TEXT;
			cost += escape_final_cost(p_byte, p_costs);
		} else if (p_byte != 0x7f) {
			r_state.phase = Phase::TEXT;
		}
		return cost;
	}
	if (r_state.phase == Phase::ESCAPE_INTERMEDIATE) {
		if (p_byte >= 0x30 && p_byte <= 0x7e) {
			r_state.phase = Phase::TEXT;
			cost += escape_intermediate_cost(r_state.intermediate, p_byte, p_costs);
		} else if (p_byte > 0x7e && p_byte != 0x7f) {
			r_state.phase = Phase::TEXT;
		}
		return cost;
	}
	// CSI.
	if (p_byte >= '0' && p_byte <= '9') {
		r_state.parameter = std::min<uint32_t>(r_state.parameter * 10 + (p_byte - '0'), PARAMETER_MAX);
	} else if (p_byte == ';' || p_byte == ':') {
		end_parameter(r_state);
	} else if (p_byte >= 0x3c && p_byte <= 0x3f) {
		r_state.private_marker = r_state.private_marker || p_byte == '?';
	} else if (p_byte >= 0x20 && p_byte <= 0x2f) {
		if (r_state.intermediate == 0) {
			r_state.intermediate = p_byte;
		}
	} else if (p_byte >= 0x40 && p_byte <= 0x7e) {
		end_parameter(r_state);
		r_state.phase = Phase::TEXT;
		cost += csi_cost(r_state, p_byte, p_costs);
	} else if (p_byte != 0x7f) {
		r_state.phase = Phase::TEXT;
	}
	return cost;
}

// A complete CSI sequence at p_bytes[0] and what it costs, when its cost does not depend on its
// parameters; none otherwise (the scanner then reads it byte by byte).
struct Sequence {
	size_t length = 0;
	double cost = 0;
};

std::optional<Sequence> plain_csi(const uint8_t *p_bytes, size_t p_count, const FeedCosts &p_costs) {
	if (p_count < 3 || p_bytes[0] != ESC || p_bytes[1] != '[') {
		return std::nullopt;
	}
	size_t end = 2;
	while (end < p_count && p_bytes[end] >= 0x30 && p_bytes[end] <= 0x3f) {
		++end;
	}
	const size_t parameters_end = end;
	while (end < p_count && p_bytes[end] >= 0x20 && p_bytes[end] <= 0x2f) {
		++end;
	}
	if (end >= p_count || p_bytes[end] < 0x40 || p_bytes[end] > 0x7e) {
		return std::nullopt;
	}
	const uint8_t final = p_bytes[end];
	FeedScanner::State state;
	state.intermediate = end > parameters_end ? p_bytes[parameters_end] : 0;
	if (state.intermediate == 0 && !CHEAP_CSI_FINALS[final]) {
		return std::nullopt; // a count or a mode decides
	}
	const size_t length = end + 1;
	return Sequence{ length,
		static_cast<double>(length) * p_costs.byte + p_costs.escape + csi_cost(state, final, p_costs) };
}

} // namespace

FeedCosts FeedCosts::for_grid(uint16_t p_cols, uint16_t p_rows) {
	const double cols = std::max<uint16_t>(p_cols, 1);
	const double rows = std::max<uint16_t>(p_rows, 1);
	const double cells = cols * rows;
	FeedCosts costs;
	costs.rows = static_cast<uint16_t>(rows);
	// Each figure is about three times the most the library was measured to take (narrow grids
	// wrap a line per character, so text and repeats cost more there).
	costs.byte = 80.0 + 40.0 / cols;
	costs.line = 300.0 + 3.0 * cols;
	costs.escape = 1000.0 + cols;
	costs.repeated = 4.0 + 60.0 / cols;
	costs.scroll = 500.0 + 30.0 * rows;
	costs.row = 100.0 + 5.0 * cols;
	costs.screen = 5000.0 + 2.0 * cells;
	costs.reset = 80000.0 + 0.5 * cells;
	costs.screen_switch = 20000.0 + 1.0 * cells;
	costs.column_switch = 400000.0 + 1.0 * cells;
	costs.unknown = std::max({ costs.screen, costs.reset, costs.screen_switch, costs.column_switch,
			costs.repeated * PARAMETER_MAX, costs.scroll + rows * costs.row });
	return costs;
}

FeedScanner::Cut FeedScanner::cut(
		std::span<const uint8_t> p_bytes, double p_allowance, bool p_at_least_one, const FeedCosts &p_costs) const {
	Cut out;
	out.after = state;
	State &at = out.after;
	const size_t count = p_bytes.size();
	const uint8_t *bytes = p_bytes.data();
	// Once nothing fitted, p_at_least_one carries on regardless until a unit ends.
	bool forcing = false;
	auto fits = [&](double p_more) { return forcing || out.cost + p_more <= p_allowance; };
	size_t i = 0;
	while (i < count) {
		if (forcing && i > 0 && at.phase == Phase::TEXT) {
			break;
		}
		if (at.phase == Phase::TEXT && bytes[i] != ESC) {
			// A run of text up to the next escape, taken whole when it fits.
			size_t lines = 0;
			const size_t run = text_run(bytes + i, count - i, lines);
			const double run_cost = static_cast<double>(run) * p_costs.byte + static_cast<double>(lines) * p_costs.line;
			if (!forcing && run_cost <= p_allowance - out.cost) {
				out.cost += run_cost;
				i += run;
				continue;
			}
			// Byte by byte up to where the allowance ends.
			const size_t end = i + run;
			for (; i < end; ++i) {
				const double more = p_costs.byte + (is_line_feed(bytes[i]) ? p_costs.line : 0);
				if (!fits(more)) {
					if (i > 0 || !p_at_least_one) {
						out.bytes = i;
						return out;
					}
					forcing = true;
				}
				out.cost += more;
				if (forcing) {
					++i;
					break;
				}
			}
			continue;
		}
		if (!forcing && at.phase == Phase::TEXT) {
			// The commonest sequences (colours, cursor moves) whole, read at once: a CSI whose
			// final byte needs no parameter to be costed.
			const std::optional<Sequence> csi = plain_csi(bytes + i, count - i, p_costs);
			if (csi && csi->cost <= p_allowance - out.cost) {
				out.cost += csi->cost;
				i += csi->length;
				continue;
			}
		}
		if (!forcing) {
			// A whole sequence, taken at once when it ends within the bytes and fits.
			State whole = at;
			double whole_cost = 0;
			size_t end = i;
			do {
				whole_cost += step(whole, bytes[end], p_costs);
				++end;
			} while (end < count && whole.phase != Phase::TEXT);
			if (whole_cost <= p_allowance - out.cost) {
				at = whole;
				out.cost += whole_cost;
				i = end;
				continue;
			}
		}
		State next = at;
		const double more = step(next, bytes[i], p_costs);
		if (!fits(more)) {
			if (i > 0 || !p_at_least_one) {
				break;
			}
			forcing = true;
		}
		at = next;
		out.cost += more;
		++i;
	}
	out.bytes = i;
	return out;
}

} // namespace corvane
