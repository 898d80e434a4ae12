#include "terminal/wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "pty/unix/pty_session.h"
#include "terminal/emulator_ops.h"
#include "terminal/mouse_geometry.h"
#include "terminal/state.h"
#include "vt/vt_modes.h"

namespace corvane {

namespace {

// A wheel notch of this factor or less still scrolls the minimum.
constexpr double WHEEL_MIN_FACTOR = 0.3;
constexpr double WHEEL_MIN_LINES = 3.0;
// Lines a notch of factor 1 scrolls.
constexpr int64_t NOTCH_LINES = 10;
constexpr GhosttyMode MODE_CURSOR_KEYS = dec_private_mode(1);
constexpr GhosttyMode MODE_ALTERNATE_SCROLL = dec_private_mode(1007);

enum class WheelTarget {
	VIEWPORT,
	REPORTS,
	CURSOR_KEYS,
};

// The wheel's amount in pixels: at least WHEEL_MIN_LINES lines in the notch's direction (a
// factor of -0 counts as down), growing with the factor.
double wheel_pixels(double p_factor, double p_line) {
	const double d = p_factor / WHEEL_MIN_FACTOR;
	return std::max(std::abs(d), 1.0) * std::copysign(1.0, d) * p_line * WHEEL_MIN_LINES;
}

// The wheel's amount in notches: the factor, where a factor of 0 (a platform that reports
// none) is a whole notch in the button's direction.
double wheel_notches(double p_factor) {
	return p_factor == 0.0 ? std::copysign(1.0, p_factor) : p_factor;
}

// Where the wheel goes.
WheelTarget wheel_target(State &p_state, GhosttyMods p_mods) {
	if (p_state.child_exited) {
		return WheelTarget::VIEWPORT;
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	if (mouse_tracking_on(terminal) && (p_mods & GHOSTTY_MODS_SHIFT) == 0) {
		return WheelTarget::REPORTS;
	}
	const VtResult<bool> alternate_scroll = query_mode(terminal, MODE_ALTERNATE_SCROLL);
	if (alternate_screen_active(terminal).value_or(false) && alternate_scroll && *alternate_scroll) {
		return WheelTarget::CURSOR_KEYS;
	}
	return WheelTarget::VIEWPORT;
}

// Adds p_amount (finite) to the accumulator r_accum and takes out the whole steps of p_step,
// at most p_limit of them: what one event brings beyond that is dropped, so that no event runs
// long or leaves scrolling owed to later ones, and the accumulator stays finite.
int64_t take_steps(double &r_accum, double p_amount, double p_step, int64_t p_limit) {
	const double bound = static_cast<double>(p_limit + 1) * p_step;
	const double accumulated = r_accum + std::clamp(p_amount, -bound, bound);
	if (std::abs(accumulated) < p_step) {
		r_accum = accumulated;
		return 0;
	}
	const double steps = std::trunc(accumulated / p_step);
	if (std::abs(steps) > static_cast<double>(p_limit)) {
		r_accum = 0.0;
		return steps > 0 ? p_limit : -p_limit;
	}
	r_accum = accumulated - p_step * steps;
	return static_cast<int64_t>(steps);
}

void send_cursor_keys(State &p_state, int64_t p_lines) {
	const GhosttyTerminal terminal = p_state.emulator.get();
	clear_selection(terminal);
	const VtResult<bool> cursor_keys = query_mode(terminal, MODE_CURSOR_KEYS);
	const bool application = cursor_keys && *cursor_keys;
	const bool up = p_lines > 0;
	const std::string_view key = application ? (up ? "\x1bOA" : "\x1bOB") : (up ? "\x1b[A" : "\x1b[B");
	for (int64_t i = std::abs(p_lines); i > 0; --i) {
		write_pty(p_state.writer, key);
	}
	p_state.dirty = true;
}

void send_wheel_reports(State &p_state, GhosttyMods p_mods, int64_t p_notches, Pointer p_pointer) {
	const GhosttyTerminal terminal = p_state.emulator.get();
	clear_selection(terminal);
	const MouseGeometry geometry = mouse_geometry(p_state);
	const int32_t button = p_notches > 0 ? GHOSTTY_MOUSE_BUTTON_FOUR : GHOSTTY_MOUSE_BUTTON_FIVE;
	for (int64_t i = std::abs(p_notches); i > 0; --i) {
		write_pty(p_state.writer,
				encode_mouse_button(*p_state.input, terminal, button, true, p_mods, geometry, p_pointer));
	}
	p_state.dirty = true;
}

// The viewport moves against the lines: positive lines go up, towards older output.
void scroll_viewport_by(State &p_state, int64_t p_lines) {
	scroll_rows(p_state.emulator.get(), static_cast<intptr_t>(-p_lines));
	p_state.dirty = true;
}

} // namespace

void scroll_wheel(State &p_state, bool p_pan, GhosttyMods p_mods, double p_amount, Pointer p_pointer) {
	if (!std::isfinite(p_amount)) {
		return;
	}
	const double cell_height = p_state.metrics.cell_height;
	const double line = std::isfinite(cell_height) ? std::max(cell_height, 1.0) : 1.0;
	// Keys and reports stop at a screenful, or at a whole notch's lines in a shorter terminal.
	const int64_t screen = std::max<int64_t>(p_state.rows, NOTCH_LINES);
	const WheelTarget target = wheel_target(p_state, p_mods);
	if (target == WheelTarget::REPORTS) {
		// A pan reports a notch for every stretch a notch of factor 1 scrolls.
		const double notches = p_pan ? p_amount / wheel_pixels(1.0, line) : wheel_notches(p_amount);
		const int64_t whole = take_steps(p_state.wheel_notches, notches, 1.0, screen);
		if (whole != 0) {
			send_wheel_reports(p_state, p_mods, whole, p_pointer);
		}
		return;
	}
	const double pixels = p_pan ? p_amount : wheel_pixels(p_amount, line);
	if (target == WheelTarget::CURSOR_KEYS) {
		const int64_t lines = take_steps(p_state.wheel_accum, pixels, line, screen);
		if (lines != 0) {
			send_cursor_keys(p_state, lines);
		}
		return;
	}
	// Further than the whole scrollback the viewport cannot go.
	const auto history = static_cast<int64_t>(std::min<size_t>(scrollback_rows(p_state.emulator.get()), INT32_MAX));
	const int64_t lines = take_steps(p_state.wheel_accum, pixels, line, history + std::max<int64_t>(p_state.rows, 1));
	if (lines != 0) {
		scroll_viewport_by(p_state, lines);
	}
}

} // namespace corvane
