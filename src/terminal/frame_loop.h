// One frame of a running terminal: pending input out, selection autoscroll, the grid refit,
// the shell's output into the emulator, the exit check, the bell, the title poll and the
// paced repaint. The node then emits what the frame found, deferred to the frame's end.
//
// Main thread only. Works on the State alone; feeding the emulator runs its callbacks
// synchronously. Nothing here blocks: the reader thread has gathered the shell's output, the
// writes are non-blocking, and a flood is fed at most READ_BUDGET (plus one chunk) and a
// share of the frame's feeding time per frame, in slices bounded by what their bytes can cost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "godot/builtins.h"
#include "terminal/drain.h"
#include "terminal/selection_autoscroll.h"
#include "vt/vt_result.h"

namespace corvane {

struct State;

// After the child has exited, how long a terminal that something else keeps open (a job the
// shell left running) waits with nothing to feed before it reports the exit, and how long it
// waits at most, whatever is still coming.
inline constexpr double EXIT_GRACE = 0.5;
inline constexpr double EXIT_GRACE_MAX = 3.0;

// What the node reads from the engine before the frame.
struct FrameInput {
	godot::Vector2 size; // the control's size
	bool visible = true; // visible in the tree
	godot::Vector2 pointer; // local pointer position
	double delta = 0.0; // the engine's time step, seconds
};

// The steps the frame loop hands over to; tests put recording ones in place.
struct FrameHooks {
	bool (*alt_pressed)();
	bool (*selection_autoscroll)(State &p_state, GhosttyTerminal p_terminal, float p_x, float p_y, bool p_rectangle,
			const MouseGeometry &p_geometry);
	VtResult<bool> (*repaint)(State &p_state, godot::Vector2 p_size);

	FrameHooks();
};

struct FrameReport {
	std::optional<uint32_t> exit_code; // the child's exit is reported this frame
	std::optional<std::string> title; // a new, non-empty title
	bool bell = false; // the shell rang the bell at least once
	bool repainted = false; // a repaint ran without error
	bool background_changed = false; // ... and changed the default background
	bool refitted = false; // the grid size changed
	DrainReport drain;
};

// Runs the frame's steps on the State. Errors of the emulator resize and of the repaint are
// logged; nothing else is reported.
FrameReport run_frame(State &p_state, const FrameInput &p_input, const FrameHooks &p_hooks = {});

} // namespace corvane
