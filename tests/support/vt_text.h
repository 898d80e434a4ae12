// Feeding a libghostty-vt terminal and reading its text back, for tests that run the real
// library. No thread rule beyond the library's own (one terminal, one thread).
#pragma once

#include "vt/ghostty_vt.h"

#include <string>
#include <string_view>

namespace corvane::test {

void feed(GhosttyTerminal p_terminal, std::string_view p_bytes);

// The whole screen, scrollback first, through the library's formatter: one line a row,
// trailing blanks trimmed, as plain text or with the sequences that draw it (VT), hyperlinks
// among them when asked; empty when the formatter fails.
std::string screen_text(GhosttyTerminal p_terminal, GhosttyFormatterFormat p_emit = GHOSTTY_FORMATTER_FORMAT_PLAIN,
		bool p_hyperlinks = false);

// The title the terminal holds now; empty when it has none or the query fails.
std::string terminal_title(GhosttyTerminal p_terminal);

} // namespace corvane::test
