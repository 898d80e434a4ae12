// The clocks of a terminal's frame loop: when a new control size is applied to the grid,
// when a repaint may run, and how many selection autoscroll steps a frame gets. Pure; they
// work on the State's timer fields, passed by reference.
#pragma once

#include <optional>

#include "godot/builtins.h"

namespace corvane {

// One selection autoscroll step per this much accumulated time (seconds).
inline constexpr double AUTOSCROLL_STEP = 0.015;
// A new control size must hold this long before the grid follows it.
inline constexpr double REFIT_DEBOUNCE = 0.1;
// Interval of title polls.
inline constexpr double TITLE_POLL_PERIOD = 0.5;
// Minimum spacing of repaints.
inline constexpr double FRAME_PERIOD = 1.0 / 60.0;

// Takes the steps that fit in the accumulated time and keeps the rest for the next frame.
int take_autoscroll_steps(double &r_timer, double p_delta);

// The refit debounce for one frame. Returns true when `p_size` has now held for
// REFIT_DEBOUNCE and is to be applied (it is then `r_applied`, and nothing is pending). A
// size that keeps changing restarts the count with every change and never applies.
bool settle_size(godot::Vector2 p_size, double p_delta, godot::Vector2 &r_applied,
		std::optional<godot::Vector2> &r_pending, double &r_resize_timer);

enum class Pace {
	IDLE, // nothing changed
	LATER, // something changed but a repaint is not allowed now: stay dirty
	REPAINT, // repaint now
};

// Advances the repaint clock by the frame and decides. A repaint consumes one period; a
// late frame earns at most one extra, and a quiet spell lets the next change paint at once.
Pace pace_repaint(double &r_frame_timer, bool p_changed, bool p_visible, double p_delta);

// Advances the title clock; true when a poll is due (the clock then restarts at 0).
bool title_poll_due(double &r_title_timer, double p_delta);

} // namespace corvane
