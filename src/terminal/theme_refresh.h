// Following the editor after start: when the editor theme or the editor settings change, a
// terminal that follows the editor rebuilds its colours, pushes them into the emulator and
// tells the shell when dark turned to light or back.
//
// Main thread only.
//
// The rebuild comes with the theme refresh's own change; until then a terminal keeps the
// colours it started with and this step does nothing.
#pragma once

namespace corvane {

class Terminal;

// Runs on THEME_CHANGED (with or without a State) and on an editor settings change.
void refresh_theme(Terminal &p_terminal);

} // namespace corvane
