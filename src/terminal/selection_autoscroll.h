// One step of scrolling an ongoing mouse selection while the pointer is held above or below
// the grid, run by the frame loop every 15 ms of a drag.
//
// Main thread only.
#pragma once

#include "terminal/mouse_geometry.h"
#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

// Scrolls one row towards the pointer (control coordinates) and extends the selection;
// `p_rectangle` makes it a rectangle selection. True when the pointer lay outside the grid
// so that a step was due (even when the step itself failed); the frame then repaints.
bool selection_autoscroll(State &p_state, GhosttyTerminal p_terminal, float p_x, float p_y, bool p_rectangle,
		const MouseGeometry &p_geometry);

} // namespace corvane
