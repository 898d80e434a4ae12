#pragma once

// Feeding the shell's output to the emulator without its hyperlinks (OSC 8), which the add-on
// never shows and which libghostty-vt cannot always hold: a page of about 46,000 cells holds at
// most about 28,000 hyperlinked ones, and where the library copies a row into a page full of them
// (deleting or inserting lines in a scroll region that crosses a page, with or without left
// and right margins) it panics on purpose ("increaseCapacity OutOfSpace") and the process
// ends. Eighty columns of hyperlinked text, six hundred rows of it, and one line deleted at the
// top are enough.
//
// The emulator sees every byte but the body of each OSC 8: "ESC ] 8 ; params ; uri" and its
// terminator become "ESC ]" and the terminator, an empty OSC the library ignores, as a terminal
// without hyperlinks ignores OSC 8. The sequence ends where the library's parser ends it: at
// BEL, at ESC (ESC \ being the string terminator), or at CAN or SUB, which cancel it; C0
// controls inside it are ignored as the library ignores them. A sequence may come in pieces:
// the filter remembers where it is from one call to the next, and holds back at most the "8"
// until the byte after it shows whether a hyperlink follows.
//
// One filter per terminal, on that terminal's thread.

#include "vt/ghostty_vt.h"

#include <cstdint>
#include <span>

namespace corvane {

class HyperlinkFilter {
public:
	// Feeds the bytes to the terminal (ghostty_terminal_vt_write), less the bodies of OSC 8.
	// p_no_osc: the caller knows that no OSC begins in the bytes (their tallies say so); they
	// then go straight to the terminal unread unless an OSC or an ESC before them is still open.
	void feed(GhosttyTerminal p_terminal, std::span<const uint8_t> p_bytes, bool p_no_osc = false);

private:
	enum class Scan : uint8_t {
		TEXT, // outside any OSC
		ESCAPE, // after an ESC
		OSC_START, // after ESC ], before the first byte that counts
		OSC_EIGHT, // after ESC ] 8, the 8 held back
		OSC, // in an OSC that is not a hyperlink
		LINK, // in an OSC 8 body, dropped
	};
	Scan scan = Scan::TEXT;
};

} // namespace corvane
