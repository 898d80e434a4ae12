// The runtime record of a running terminal. It is created whole by a successful start and
// released whole with the node.
#pragma once

namespace corvane {

struct State {
	// The child has been seen exited.
	bool child_exited = false;
};

} // namespace corvane
