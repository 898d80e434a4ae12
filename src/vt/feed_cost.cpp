#include "vt/feed_cost.h"

#include "vt/control_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {

using control::BEL;
using control::CAN;
using control::ESC;
using control::SUB;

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

// What one byte adds to a tally besides itself.
struct Charge {
	bool line = false;
	bool escape = false;
	bool osc = false;
	CostlySequence costly = CostlySequence::NONE;
	uint32_t count = 0;
};

Charge costly(CostlySequence p_kind, uint32_t p_count = 1) {
	Charge charge;
	charge.costly = p_kind;
	charge.count = std::max<uint32_t>(p_count, 1);
	return charge;
}

// The length of the text before the next ESC (or all of it, or a little past where it has
// p_most_lines line feeds), and the line feeds in it. Text is most of what a shell writes, so
// this goes sixty-four bytes at a time while there is no ESC among them (line feeds counted in
// byte lanes), then sixteen.
size_t text_run(const uint8_t *p_bytes, size_t p_count, size_t p_most_lines, size_t &r_lines) {
	size_t i = 0;
	size_t lines = 0;
#if defined(__SSE2__)
	const __m128i escape = _mm_set1_epi8(ESC);
	const __m128i line_feed = _mm_set1_epi8(0x0a);
	const __m128i two = _mm_set1_epi8(2);
	const __m128i zero = _mm_setzero_si128();
	// LF, VT and FF are the bytes 0..2 above LF; a match adds 1 to its lane (a match is -1).
	auto feeds_in = [&](__m128i p_chunk) {
		const __m128i above = _mm_sub_epi8(p_chunk, line_feed);
		return _mm_cmpeq_epi8(_mm_min_epu8(above, two), above);
	};
	while (i + 64 <= p_count && lines < p_most_lines) {
		__m128i lanes = zero;
		bool escaped = false;
		for (size_t half = 0; half < 64; half += 32) {
			const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes + i + half));
			const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes + i + half + 16));
			if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(first, escape), _mm_cmpeq_epi8(second, escape))) != 0) {
				escaped = true;
				break;
			}
			lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, feeds_in(first)), feeds_in(second));
		}
		if (escaped) {
			break; // the bytes before the ESC, one at a time below
		}
		const __m128i sums = _mm_sad_epu8(lanes, zero);
		lines += static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
		i += 64;
	}
	// Short runs (between two colour changes) and the end of long ones, sixteen bytes at a time.
	while (i + 16 <= p_count && lines < p_most_lines) {
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bytes + i));
		const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, escape)));
		const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(feeds_in(chunk)));
		if (escapes != 0) {
			const unsigned before = (escapes & (~escapes + 1)) - 1;
			r_lines = lines + static_cast<size_t>(std::popcount(feeds & before));
			return i + static_cast<size_t>(std::countr_zero(escapes));
		}
		lines += static_cast<size_t>(std::popcount(feeds));
		i += 16;
	}
#endif
	for (; i < p_count && p_bytes[i] != ESC && lines < p_most_lines; ++i) {
		lines += is_line_feed(p_bytes[i]) ? 1 : 0;
	}
	r_lines = lines;
	return i;
}

CostlySequence escape_final_kind(uint8_t p_final) {
	if (CHEAP_ESCAPE_FINALS[p_final]) {
		return CostlySequence::NONE;
	}
	switch (p_final) {
		case 'c':
			return CostlySequence::RESET;
		case 'D':
		case 'E':
		case 'M':
			return CostlySequence::ROW_SCROLL;
		default:
			return CostlySequence::UNKNOWN;
	}
}

CostlySequence escape_intermediate_kind(uint8_t p_intermediate, uint8_t p_final) {
	// Character sets, conformance levels and UTF-8 selection.
	if (is_one_of("()*+-./% ", p_intermediate)) {
		return CostlySequence::NONE;
	}
	if (p_intermediate == '#') {
		// Line sizes are flags; "8" fills the screen with E.
		if (p_final == '8') {
			return CostlySequence::SCREEN;
		}
		return is_one_of("3456", p_final) ? CostlySequence::NONE : CostlySequence::UNKNOWN;
	}
	return CostlySequence::UNKNOWN;
}

// A CSI sequence with intermediate bytes: most are reports or flags.
CostlySequence csi_intermediate_kind(uint8_t p_intermediate, uint8_t p_final) {
	switch (p_intermediate) {
		case ' ': // cursor style
		case '"': // protection
		case '*': // rectangle extent
			return p_final == 'q' || p_final == 'x' ? CostlySequence::NONE : CostlySequence::UNKNOWN;
		case '$': // mode reports; rectangles
			if (p_final == 'p') {
				return CostlySequence::NONE;
			}
			return is_one_of("xz{vrt", p_final) ? CostlySequence::SCREEN : CostlySequence::UNKNOWN;
		case '!': // soft reset
			return p_final == 'p' ? CostlySequence::RESET : CostlySequence::UNKNOWN;
		case '\'': // columns inserted or deleted in every row
			return p_final == '}' || p_final == '~' ? CostlySequence::SCREEN : CostlySequence::UNKNOWN;
		default:
			return CostlySequence::UNKNOWN;
	}
}

Charge csi_charge(const FeedTallier::State &p_state, uint8_t p_final) {
	if (p_state.intermediate != 0) {
		const CostlySequence kind = csi_intermediate_kind(p_state.intermediate, p_final);
		return kind == CostlySequence::NONE ? Charge{} : costly(kind);
	}
	if (CHEAP_CSI_FINALS[p_final]) {
		return {};
	}
	switch (p_final) {
		case 'b':
			return costly(CostlySequence::REPEAT, p_state.first_parameter);
		case 'J':
			return costly(p_state.first_parameter == 3 ? CostlySequence::RESET : CostlySequence::SCREEN);
		case 'L':
		case 'M':
		case 'S':
		case 'T':
			return costly(CostlySequence::ROWS, p_state.first_parameter);
		case 'h':
		case 'l':
			return p_state.screen_mode ? costly(CostlySequence::SCREEN_MODE) : Charge{};
		default:
			return costly(CostlySequence::UNKNOWN);
	}
}

void end_parameter(FeedTallier::State &r_state) {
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

void begin_escape(FeedTallier::State &r_state) {
	r_state = FeedTallier::State{};
	r_state.phase = FeedTallier::Phase::ESCAPE;
}

Charge escape_byte(FeedTallier::State &r_state, uint8_t p_byte);

// Moves the state over one byte of a sequence (or the ESC that starts one): what it adds.
Charge step(FeedTallier::State &r_state, uint8_t p_byte) {
	using Phase = FeedTallier::Phase;
	Charge charge;
	if (r_state.phase == Phase::STRING) {
		if (p_byte == ESC) {
			r_state.phase = Phase::STRING_ESCAPE;
		} else if ((p_byte == BEL && r_state.osc) || p_byte == CAN || p_byte == SUB) {
			r_state.phase = Phase::TEXT;
		}
		return charge;
	}
	if (r_state.phase == Phase::STRING_ESCAPE) {
		if (p_byte == '\\') {
			r_state.phase = Phase::TEXT;
			return charge;
		}
		// Any other byte after ESC ends the string and is read as an escape sequence.
		begin_escape(r_state);
		charge = escape_byte(r_state, p_byte);
		charge.escape = true;
		return charge;
	}
	if (p_byte == ESC) {
		begin_escape(r_state);
		charge.escape = true;
		return charge;
	}
	if (p_byte == CAN || p_byte == SUB) {
		r_state.phase = Phase::TEXT;
		return charge;
	}
	if (p_byte < 0x20) {
		// Controls inside a sequence run as they come.
		charge.line = is_line_feed(p_byte);
		return charge;
	}
	if (r_state.phase == Phase::TEXT) {
		return charge;
	}
	if (r_state.phase == Phase::ESCAPE) {
		return escape_byte(r_state, p_byte);
	}
	if (r_state.phase == Phase::ESCAPE_INTERMEDIATE) {
		if (p_byte >= 0x30 && p_byte <= 0x7e) {
			r_state.phase = Phase::TEXT;
			const CostlySequence kind = escape_intermediate_kind(r_state.intermediate, p_byte);
			return kind == CostlySequence::NONE ? charge : costly(kind);
		}
		if (p_byte > 0x7e && p_byte != 0x7f) {
			r_state.phase = Phase::TEXT;
		}
		return charge;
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
		return csi_charge(r_state, p_byte);
	} else if (p_byte != 0x7f) {
		r_state.phase = Phase::TEXT;
	}
	return charge;
}

// The byte after ESC (a printable one: controls were dealt with before).
Charge escape_byte(FeedTallier::State &r_state, uint8_t p_byte) {
	using Phase = FeedTallier::Phase;
	if (p_byte < 0x20) {
		return step(r_state, p_byte);
	}
	if (p_byte <= 0x2f) {
		r_state.intermediate = p_byte;
		r_state.phase = Phase::ESCAPE_INTERMEDIATE;
	} else if (p_byte == '[') {
		r_state.phase = Phase::CSI;
	} else if (p_byte == ']' || p_byte == 'P' || p_byte == '_' || p_byte == '^' || p_byte == 'X') {
		r_state.phase = Phase::STRING;
		r_state.osc = p_byte == ']';
		Charge charge;
		charge.osc = r_state.osc;
		return charge;
	} else if (p_byte <= 0x7e) {
		r_state.phase = Phase::TEXT;
		const CostlySequence kind = escape_final_kind(p_byte);
		return kind == CostlySequence::NONE ? Charge{} : costly(kind);
	} else if (p_byte != 0x7f) {
		r_state.phase = Phase::TEXT;
	}
	return {};
}

// The length of a complete CSI sequence at p_bytes[0] that costs only its bytes and its
// introducer (colours, cursor moves): read at once, without its parameters; 0 otherwise (the
// tallier then reads it byte by byte).
size_t cheap_csi_length(const uint8_t *p_bytes, size_t p_count) {
	if (p_count < 3 || p_bytes[0] != ESC || p_bytes[1] != '[') {
		return 0;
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
		return 0;
	}
	const uint8_t final = p_bytes[end];
	if (end == parameters_end) {
		// A count or a mode decides the others.
		return CHEAP_CSI_FINALS[final] ? end + 1 : 0;
	}
	return csi_intermediate_kind(p_bytes[parameters_end], final) == CostlySequence::NONE ? end + 1 : 0;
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

double FeedTally::cost(const FeedCosts &p_costs) const {
	double total = static_cast<double>(bytes) * p_costs.byte + static_cast<double>(lines) * p_costs.line +
			static_cast<double>(escapes) * p_costs.escape;
	switch (costly) {
		case CostlySequence::NONE:
			break;
		case CostlySequence::REPEAT:
			total += static_cast<double>(count) * p_costs.repeated;
			break;
		case CostlySequence::ROWS:
			total += p_costs.scroll + std::min<double>(count, p_costs.rows) * p_costs.row;
			break;
		case CostlySequence::ROW_SCROLL:
			total += p_costs.scroll + p_costs.row;
			break;
		case CostlySequence::SCREEN:
			total += p_costs.screen;
			break;
		case CostlySequence::RESET:
			total += p_costs.reset;
			break;
		case CostlySequence::SCREEN_MODE:
			total += std::max(p_costs.screen_switch, p_costs.column_switch);
			break;
		case CostlySequence::UNKNOWN:
			total += p_costs.unknown;
			break;
	}
	return total;
}

size_t FeedTallier::count(std::span<const uint8_t> p_bytes, std::span<FeedTally> r_out) {
	const uint8_t *bytes = p_bytes.data();
	const size_t total = p_bytes.size();
	size_t made = 0;
	FeedTally open;
	auto close = [&] {
		r_out[made++] = open;
		open = FeedTally{};
	};
	size_t i = 0;
	while (i < total) {
		if (open.bytes >= TALLY_BYTES || open.lines >= TALLY_LINES || open.escapes >= TALLY_ESCAPES) {
			close();
		}
		if (state.phase == Phase::TEXT) {
			if (bytes[i] != ESC) {
				size_t lines = 0;
				const size_t run = text_run(bytes + i, std::min<size_t>(total - i, TALLY_BYTES - open.bytes),
						TALLY_LINES - open.lines, lines);
				open.bytes += static_cast<uint32_t>(run);
				open.lines += static_cast<uint32_t>(lines);
				i += run;
				continue;
			}
			if (const size_t length = cheap_csi_length(bytes + i, total - i)) {
				open.bytes += static_cast<uint32_t>(length);
				++open.escapes;
				i += length;
				continue;
			}
		}
		const Charge charge = step(state, bytes[i]);
		++open.bytes;
		open.lines += charge.line ? 1 : 0;
		open.escapes += charge.escape ? 1 : 0;
		open.oscs += charge.osc ? 1 : 0;
		++i;
		if (charge.costly != CostlySequence::NONE) {
			open.costly = charge.costly;
			open.count = charge.count;
			close();
		}
	}
	if (open.bytes > 0) {
		close();
	}
	return made;
}

} // namespace corvane
