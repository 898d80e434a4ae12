// The mouse wheel and the trackpad's pan gesture: they scroll the scrollback, become wheel
// reports for a program that tracks the mouse, or cursor-up and cursor-down keys on the
// alternate screen when the program asked for that (mode 1007). Movements smaller than a
// line add up across events.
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

// Scrolls by p_amount: for the wheel (p_pan false) the notch factor, positive up, where one
// notch of factor 1 is ten lines and any notch at least three; for a pan, pixels.
void scroll_wheel(State &p_state, bool p_pan, GhosttyMods p_mods, double p_amount, Pointer p_pointer);

} // namespace corvane
