// Telling the program in the terminal that the terminal gained or lost focus (mode 1004),
// after the control's or its window's focus changed.
//
// Main thread only. Works on a running terminal's State.
#pragma once

namespace corvane {

struct State;

// Reports the combined focus (the control's and its window's) when it differs from the one
// last reported: ESC "[I" for gained, ESC "[O" for lost, sent only while the program has
// mode 1004 set and the shell still runs. A change while the mode is off is remembered all
// the same, so turning the mode on later reports only the next change.
void report_focus(State &p_state);

} // namespace corvane
