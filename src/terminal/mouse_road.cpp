#include "terminal/mouse_road.h"

#include <cmath>
#include <limits>

#include "godot/input_events.h"
#include "pty/unix/pty_session.h"
#include "terminal/clipboard.h"
#include "terminal/emulator_ops.h"
#include "terminal/mouse_geometry.h"
#include "terminal/selection.h"
#include "terminal/state.h"
#include "terminal/wheel.h"

namespace corvane {

namespace {

// A button goes to the program only while it tracks the mouse; Shift keeps it for the
// terminal's selection.
bool reports_buttons(State &p_state, GhosttyMods p_mods) {
	return !p_state.child_exited && mouse_tracking_on(p_state.emulator.get()) && (p_mods & GHOSTTY_MODS_SHIFT) == 0;
}

void report_button(State &p_state, const MouseButtonInput &p_button) {
	const std::span<const uint8_t> bytes =
			encode_mouse_button(*p_state.input, p_state.emulator.get(), static_cast<int32_t>(p_button.index),
					p_button.pressed, p_button.mods, mouse_geometry(p_state), p_button.pointer);
	write_pty(p_state.writer, bytes);
}

bool handle_wheel(State &p_state, const MouseButtonInput &p_button) {
	if (!p_button.pressed) {
		return false;
	}
	// The engine's factor is a single-precision value; beyond its range it would be infinite.
	const double factor = p_button.factor;
	double amount = std::abs(factor) > std::numeric_limits<float>::max() ? std::copysign(INFINITY, factor) :
																		   static_cast<float>(factor);
	if (p_button.index == MOUSE_BUTTON_WHEEL_DOWN) {
		amount = -amount;
	}
	scroll_wheel(p_state, false, p_button.mods, amount, p_button.pointer);
	return true;
}

bool handle_left(State &p_state, InputHost &p_host, const MouseButtonInput &p_button) {
	if (p_button.pressed) {
		// The focus notification arrives (and may report focus) before this returns.
		p_host.grab_focus();
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	const bool report = reports_buttons(p_state, p_button.mods);
	if (!p_button.pressed) {
		if (p_state.selecting) {
			selection_release(*p_state.input, terminal, mouse_geometry(p_state), p_button.pointer);
			p_state.selecting = false;
			copy_selection(terminal, true, p_host);
		} else if (report) {
			report_button(p_state, p_button);
		}
	} else if (report) {
		report_button(p_state, p_button);
	} else {
		selection_press(*p_state.input, terminal, mouse_geometry(p_state), p_button.pointer);
		// Set even when the press found no cell, so the release still ends the gesture.
		p_state.selecting = true;
	}
	p_state.dirty = true;
	return true;
}

// Held button for a motion report: the left one first, then right, then middle.
int32_t held_button(int64_t p_mask) {
	if (p_mask & godot::MOUSE_BUTTON_MASK_LEFT) {
		return static_cast<int32_t>(MOUSE_BUTTON_LEFT);
	}
	if (p_mask & godot::MOUSE_BUTTON_MASK_RIGHT) {
		return static_cast<int32_t>(MOUSE_BUTTON_RIGHT);
	}
	if (p_mask & godot::MOUSE_BUTTON_MASK_MIDDLE) {
		return static_cast<int32_t>(MOUSE_BUTTON_MIDDLE);
	}
	return NO_BUTTON;
}

} // namespace

bool handle_mouse_button(State &p_state, InputHost &p_host, const MouseButtonInput &p_button) {
	switch (p_button.index) {
		case MOUSE_BUTTON_WHEEL_UP:
		case MOUSE_BUTTON_WHEEL_DOWN:
			return handle_wheel(p_state, p_button);
		case MOUSE_BUTTON_LEFT:
			return handle_left(p_state, p_host, p_button);
		case MOUSE_BUTTON_RIGHT:
		case MOUSE_BUTTON_MIDDLE:
			if (!reports_buttons(p_state, p_button.mods)) {
				return false;
			}
			report_button(p_state, p_button);
			p_state.dirty = true;
			return true;
		default:
			return false;
	}
}

void handle_mouse_motion(State &p_state, const MouseMotionInput &p_motion) {
	const GhosttyTerminal terminal = p_state.emulator.get();
	if (p_state.selecting) {
		const bool rectangle = (p_motion.mods & GHOSTTY_MODS_ALT) != 0;
		selection_drag(*p_state.input, terminal, rectangle, mouse_geometry(p_state), p_motion.pointer);
		p_state.dirty = true;
		return;
	}
	if (p_state.child_exited || !mouse_tracking_on(terminal)) {
		return;
	}
	const std::span<const uint8_t> bytes = encode_mouse_motion(*p_state.input, terminal,
			held_button(p_motion.button_mask), p_motion.mods, mouse_geometry(p_state), p_motion.pointer);
	write_pty(p_state.writer, bytes);
}

bool handle_pan(State &p_state, GhosttyMods p_mods, double p_delta_y, Pointer p_pointer) {
	scroll_wheel(p_state, true, p_mods, p_delta_y * PAN_PIXELS_PER_UNIT, p_pointer);
	return true;
}

} // namespace corvane
