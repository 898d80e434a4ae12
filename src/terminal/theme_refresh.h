// Following the editor after start: when the editor theme or the editor settings change, a
// terminal that follows the editor (run_in_editor, in the editor) rebuilds its colours,
// pushes them into the emulator and tells the program when dark turned to light or back, if
// it asked for such notices (mode 2031).
//
// Main thread only.
#pragma once

#include "terminal/color_scheme.h"
#include "terminal/emulator_callbacks.h"
#include "vt/vt_result.h"

namespace corvane {

class Terminal;
struct State;

// Makes p_scheme the terminal's colours. A scheme equal to the applied one changes nothing
// (no emulator call, no repaint). Otherwise the colours go into the emulator, the colour
// answer follows a change between dark and light, which is also announced (ESC "[?997;1n"
// dark, ESC "[?997;2n" light) while the program has mode 2031 set, and the terminal is
// marked for a repaint. On an emulator error nothing is recorded as applied, so the next
// refresh tries again; the options set before the failing one stay set.
VtStatus apply_color_scheme(State &p_state, const ColorScheme &p_scheme, TerminalSetFn p_set = &ghostty_terminal_set);

// Runs on THEME_CHANGED (with or without a State) and on an editor settings change: only for
// a terminal that follows the editor and has a State. Errors are logged.
void refresh_theme(Terminal &p_terminal);

} // namespace corvane
