#include "terminal/selection_autoscroll.h"

namespace corvane {

bool selection_autoscroll(
		State & /*p_state*/, GhosttyTerminal /*p_terminal*/, float, float, bool, const MouseGeometry & /*p_geometry*/) {
	return false;
}

} // namespace corvane
