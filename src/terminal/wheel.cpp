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

// Where whole lines of scrolling go.
WheelTarget wheel_target(State &p_state, GhosttyMods p_mods) {
	if (p_state.child_exited) {
		return WheelTarget::VIEWPORT;
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	const bool report = mouse_tracking_on(terminal) && (p_mods & GHOSTTY_MODS_SHIFT) == 0;
	const VtResult<bool> alternate_scroll = query_mode(terminal, MODE_ALTERNATE_SCROLL);
	const bool alternate = alternate_screen_active(terminal).value_or(false) && alternate_scroll;
	if (report) {
		return WheelTarget::REPORTS;
	}
	if (alternate && *alternate_scroll) {
		return WheelTarget::CURSOR_KEYS;
	}
	return WheelTarget::VIEWPORT;
}

// |p_lines| as a count, saturating.
uint64_t line_count(double p_lines) {
	const double count = std::abs(p_lines);
	if (!(count < 18446744073709551615.0)) {
		return std::isnan(count) ? 0 : UINT64_MAX;
	}
	return static_cast<uint64_t>(count);
}

void send_cursor_keys(State &p_state, double p_lines) {
	const GhosttyTerminal terminal = p_state.emulator.get();
	clear_selection(terminal);
	const VtResult<bool> cursor_keys = query_mode(terminal, MODE_CURSOR_KEYS);
	const bool application = cursor_keys && *cursor_keys;
	const bool up = p_lines > 0;
	const std::string_view key = application ? (up ? "\x1bOA" : "\x1bOB") : (up ? "\x1b[A" : "\x1b[B");
	for (uint64_t i = line_count(p_lines); i > 0; --i) {
		write_pty(p_state.writer, key);
	}
	p_state.dirty = true;
}

void send_wheel_reports(State &p_state, GhosttyMods p_mods, double p_lines, Pointer p_pointer) {
	const GhosttyTerminal terminal = p_state.emulator.get();
	clear_selection(terminal);
	const MouseGeometry geometry = mouse_geometry(p_state);
	const int32_t button = p_lines > 0 ? GHOSTTY_MOUSE_BUTTON_FOUR : GHOSTTY_MOUSE_BUTTON_FIVE;
	for (uint64_t i = line_count(p_lines); i > 0; --i) {
		write_pty(p_state.writer,
				encode_mouse_button(*p_state.input, terminal, button, true, p_mods, geometry, p_pointer));
	}
	p_state.dirty = true;
}

// The viewport moves against the lines: positive lines go up, towards older output.
void scroll_viewport_by(State &p_state, double p_lines) {
	double rows = -p_lines;
	if (std::isnan(rows)) {
		rows = 0;
	}
	constexpr double LOWEST = static_cast<double>(std::numeric_limits<intptr_t>::min());
	// The first double above the range's end is 2^63; anything from there on saturates.
	constexpr double BEYOND = -LOWEST;
	const intptr_t delta = rows >= BEYOND ? std::numeric_limits<intptr_t>::max() :
			rows <= LOWEST                ? std::numeric_limits<intptr_t>::min() :
											static_cast<intptr_t>(rows);
	scroll_rows(p_state.emulator.get(), delta);
	p_state.dirty = true;
}

} // namespace

void scroll_wheel(State &p_state, bool p_pan, GhosttyMods p_mods, double p_amount, Pointer p_pointer) {
	const double line = std::max(static_cast<double>(p_state.metrics.cell_height), 1.0);
	const double amount = p_pan ? p_amount : wheel_pixels(p_amount, line);
	// The remainder is kept before deciding where the lines go, so every path shares it.
	const double accumulated = amount + p_state.wheel_accum;
	if (std::abs(accumulated) < line) {
		p_state.wheel_accum = accumulated;
		return;
	}
	const double lines = std::trunc(accumulated / line);
	p_state.wheel_accum = accumulated - line * lines;
	switch (wheel_target(p_state, p_mods)) {
		case WheelTarget::REPORTS:
			send_wheel_reports(p_state, p_mods, lines, p_pointer);
			break;
		case WheelTarget::CURSOR_KEYS:
			send_cursor_keys(p_state, lines);
			break;
		case WheelTarget::VIEWPORT:
			scroll_viewport_by(p_state, lines);
			break;
	}
}

} // namespace corvane
