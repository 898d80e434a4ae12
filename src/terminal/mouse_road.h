// The pointer half of a Terminal's input: a mouse button, mouse motion or pan gesture goes
// to the program as a mouse report when the program tracks the mouse (Shift keeps buttons
// for the terminal), drives the terminal's own selection otherwise, or scrolls.
//
// Main thread only. Works on a running terminal's State; the clipboard and the focus are
// reached through the InputHost.
#pragma once

#include <cstdint>

#include "terminal/input_host.h"
#include "terminal/mouse_input.h"
#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

// Engine mouse button indexes.
inline constexpr int64_t MOUSE_BUTTON_LEFT = 1;
inline constexpr int64_t MOUSE_BUTTON_RIGHT = 2;
inline constexpr int64_t MOUSE_BUTTON_MIDDLE = 3;
inline constexpr int64_t MOUSE_BUTTON_WHEEL_UP = 4;
inline constexpr int64_t MOUSE_BUTTON_WHEEL_DOWN = 5;

// A mouse button event as the engine reported it.
struct MouseButtonInput {
	int64_t index = 0; // InputEventMouseButton.get_button_index
	bool pressed = false;
	double factor = 1.0; // the wheel's notch factor
	Pointer pointer;
	GhosttyMods mods = 0;
};

// A mouse motion as the engine reported it.
struct MouseMotionInput {
	Pointer pointer;
	GhosttyMods mods = 0;
	int64_t button_mask = 0; // InputEventMouse.get_button_mask
};

// True when the event is used (the node accepts it). A left press takes the keyboard focus
// first; a left release ends a selection and copies it to the primary selection.
bool handle_mouse_button(State &p_state, InputHost &p_host, const MouseButtonInput &p_button);

// Drags the selection, or reports the motion to a program that tracks the mouse (whatever
// Shift). A motion is never accepted, so the engine may use it too.
void handle_mouse_motion(State &p_state, const MouseMotionInput &p_motion);

// Scrolls by the pan gesture's vertical delta. Always accepted.
bool handle_pan(State &p_state, GhosttyMods p_mods, double p_delta_y, Pointer p_pointer);

} // namespace corvane
