#include "vt/hyperlink_filter.h"

#include "vt/control_bytes.h"

#include <cstring>

namespace corvane {

namespace {

using control::BEL;
using control::CAN;
using control::ESC;
using control::SUB;

constexpr uint8_t EIGHT[] = { '8' };

// BEL ends an OSC, CAN and SUB cancel it; ESC ends it and begins the next sequence.
bool ends_osc(uint8_t p_byte) {
	return p_byte == BEL || p_byte == CAN || p_byte == SUB || p_byte == ESC;
}

void write(GhosttyTerminal p_terminal, const uint8_t *p_from, const uint8_t *p_to) {
	if (p_to > p_from) {
		ghostty_terminal_vt_write(p_terminal, p_from, static_cast<size_t>(p_to - p_from));
	}
}

} // namespace

void HyperlinkFilter::feed(GhosttyTerminal p_terminal, std::span<const uint8_t> p_bytes, bool p_no_osc) {
	// Without an OSC, only an ESC at the end matters (the next bytes may begin one after it).
	if (p_no_osc && scan == Scan::TEXT && !p_bytes.empty() && p_bytes.back() != ESC) {
		ghostty_terminal_vt_write(p_terminal, p_bytes.data(), p_bytes.size());
		return;
	}
	const uint8_t *at = p_bytes.data();
	const uint8_t *const end = at + p_bytes.size();
	// The bytes from here to `at` are fed; dropping a byte feeds them first.
	const uint8_t *fed_from = at;
	while (at < end) {
		switch (scan) {
			case Scan::TEXT: {
				const void *escape = std::memchr(at, ESC, static_cast<size_t>(end - at));
				if (escape == nullptr) {
					at = end;
					break;
				}
				at = static_cast<const uint8_t *>(escape) + 1;
				scan = Scan::ESCAPE;
				break;
			}
			case Scan::ESCAPE:
				if (*at == ']') {
					++at;
					scan = Scan::OSC_START;
				} else {
					scan = Scan::TEXT; // the byte is looked at again as text (another ESC, say)
				}
				break;
			case Scan::OSC_START:
				if (*at == '8') {
					write(p_terminal, fed_from, at);
					fed_from = ++at;
					scan = Scan::OSC_EIGHT;
				} else if (ends_osc(*at)) {
					scan = *at++ == ESC ? Scan::ESCAPE : Scan::TEXT;
				} else {
					// Other C0 controls are ignored inside the sequence.
					scan = *at++ < 0x20 ? Scan::OSC_START : Scan::OSC;
				}
				break;
			case Scan::OSC_EIGHT:
				if (*at == ';') {
					fed_from = ++at;
					scan = Scan::LINK;
				} else if (*at < 0x20 && !ends_osc(*at)) {
					fed_from = ++at; // ignored by the library: no need to keep it
				} else {
					// Not a hyperlink after all: the 8 goes in before this byte.
					write(p_terminal, fed_from, at);
					write(p_terminal, EIGHT, EIGHT + 1);
					fed_from = at;
					scan = Scan::OSC;
				}
				break;
			case Scan::OSC:
			case Scan::LINK: {
				const uint8_t *stop = at;
				while (stop < end && !ends_osc(*stop)) {
					++stop;
				}
				if (scan == Scan::LINK) {
					fed_from = stop;
				}
				at = stop;
				if (at < end) {
					scan = *at++ == ESC ? Scan::ESCAPE : Scan::TEXT;
				}
				break;
			}
		}
	}
	write(p_terminal, fed_from, at);
}

} // namespace corvane
