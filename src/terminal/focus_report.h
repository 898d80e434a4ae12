// Telling the shell that the terminal gained or lost focus (mode 1004), after the control's
// or its window's focus changed.
//
// Main thread only.
//
// Sending the report comes with the mouse and focus handling's own change; until then this
// step sends nothing and leaves `focus_reported` alone.
#pragma once

namespace corvane {

struct State;

// Reports the combined focus (control and window) to the shell when it differs from the one
// last reported.
void report_focus(State &p_state);

} // namespace corvane
