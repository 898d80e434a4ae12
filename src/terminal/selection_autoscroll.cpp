/*
 * Forwards one autoscroll step to the selection code, run on the State's input objects.
 */
#include "terminal/selection_autoscroll.h"

#include "terminal/selection.h"
#include "terminal/state.h"

namespace corvane {

bool selection_autoscroll(State &p_state, GhosttyTerminal p_terminal, float p_x, float p_y, bool p_rectangle,
		const MouseGeometry &p_geometry) {
	// Needs `input` to hold a value, as every started State has.
	return selection_autoscroll(*p_state.input, p_terminal, p_rectangle, p_geometry, Pointer{ p_x, p_y });
}

} // namespace corvane
