// The mouse wheel and the trackpad's pan gesture: they scroll the scrollback, become wheel
// reports for a program that tracks the mouse, or cursor-up and cursor-down keys on the
// alternate screen when the program asked for that (mode 1007). Movements smaller than a
// line, or for reports smaller than a notch, add up across events.
//
// Main thread only. Works on a running terminal's State.
#pragma once

#include "terminal/mouse_input.h"
#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

// The pan gesture's vertical delta in pixels per unit, negated: the trackpad moves the
// content, the wheel the view.
inline constexpr double PAN_PIXELS_PER_UNIT = -100.0 / 3.0;

// Scrolls by p_amount: for the wheel (p_pan false) the notch factor, positive up; for a pan,
// pixels. The scrollback and the cursor keys move ten lines for a notch of factor 1 and at
// least three for any notch; a program that tracks the mouse gets one wheel report per notch
// as the window system counts them (a factor of 0, which a platform without factors reports,
// is one notch; smaller factors and pans add up to whole notches, a notch of pan being as far
// as a notch of factor 1 scrolls). One event moves the scrollback at most through all of it
// and sends at most a screenful of cursor keys or reports (ten in a shorter terminal); the
// rest of it is dropped. An amount that is not finite does nothing.
void scroll_wheel(State &p_state, bool p_pan, GhosttyMods p_mods, double p_amount, Pointer p_pointer);

} // namespace corvane
