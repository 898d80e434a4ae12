// Pushing a colour scheme into the emulator: its default background, foreground and cursor
// colours and its 256-colour palette. Main thread only.
#pragma once

#include "terminal/color_scheme.h"
#include "terminal/emulator_callbacks.h"
#include "vt/ghostty_vt.h"
#include "vt/vt_result.h"

namespace corvane {

// Sets option 12 (background), 11 (foreground), 13 (cursor) and 14 (palette) in this order,
// stopping at the first failing call with its error; the options set before it stay set.
VtStatus push_color_scheme(
		GhosttyTerminal p_terminal, const ColorScheme &p_scheme, TerminalSetFn p_set = &ghostty_terminal_set);

} // namespace corvane
