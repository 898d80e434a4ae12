#include "terminal/frame_timing.h"

#include <algorithm>

namespace corvane {

int take_autoscroll_steps(double &r_timer, double p_delta) {
	r_timer += p_delta;
	int steps = 0;
	while (r_timer >= AUTOSCROLL_STEP) {
		r_timer -= AUTOSCROLL_STEP;
		++steps;
	}
	return steps;
}

bool settle_size(godot::Vector2 p_size, double p_delta, godot::Vector2 &r_applied,
		std::optional<godot::Vector2> &r_pending, double &r_resize_timer) {
	const auto same = [](godot::Vector2 p_a, godot::Vector2 p_b) { return p_a.x == p_b.x && p_a.y == p_b.y; };
	if (same(p_size, r_applied)) {
		return false;
	}
	if (r_pending && same(*r_pending, p_size)) {
		r_resize_timer += p_delta;
		if (r_resize_timer < REFIT_DEBOUNCE) {
			return false;
		}
		r_pending.reset();
		r_applied = p_size;
		return true;
	}
	r_pending = p_size;
	r_resize_timer = 0.0;
	return false;
}

Pace pace_repaint(double &r_frame_timer, bool p_changed, bool p_visible, double p_delta) {
	r_frame_timer += p_delta;
	if (!p_changed) {
		return Pace::IDLE;
	}
	if (r_frame_timer < FRAME_PERIOD || !p_visible) {
		return Pace::LATER;
	}
	r_frame_timer = std::min(r_frame_timer - FRAME_PERIOD, FRAME_PERIOD);
	return Pace::REPAINT;
}

bool title_poll_due(double &r_title_timer, double p_delta) {
	r_title_timer += p_delta;
	if (r_title_timer < TITLE_POLL_PERIOD) {
		return false;
	}
	r_title_timer = 0.0;
	return true;
}

} // namespace corvane
