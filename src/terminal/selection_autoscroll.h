// One step of scrolling an ongoing mouse selection while the pointer is held outside the
// grid, run by the frame loop every 15 ms of a drag.
//
// Main thread only.
//
// The mouse, wheel and selection handling brings the body of this step with its own change.
// Until then nothing starts a selection (`selecting` stays false), so the frame loop never
// calls it in practice; it answers "nothing changed".
#pragma once

#include <cstdint>

#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

// The pointer geometry in whole pixels: the control's size, the cell size and the inset of
// the grid's origin from the control's top-left corner.
struct MouseGeometry {
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t cell_width = 0;
	uint32_t cell_height = 0;
	uint32_t inset = 4;
};

// Scrolls and extends the selection towards the pointer (control coordinates); `p_rectangle`
// makes it a rectangle selection. True when the selection or the viewport changed.
bool selection_autoscroll(State &p_state, GhosttyTerminal p_terminal, float p_x, float p_y, bool p_rectangle,
		const MouseGeometry &p_geometry);

} // namespace corvane
