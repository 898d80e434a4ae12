// Mouse reports for a program that tracks the mouse: the emulator's mouse event is filled
// with the button, action, modifiers and pointer position, and the emulator's mouse encoder
// writes the report in the tracking mode and format the program chose, placing the pointer
// in a cell by the geometry.
//
// Main thread only. Works on the terminal's InputState: the one mouse event, the encoder
// and the scratch buffer the bytes land in.
#pragma once

#include <cstdint>
#include <span>

#include "terminal/input_state.h"
#include "terminal/mouse_geometry.h"
#include "vt/ghostty_vt.h"

namespace corvane {

// A pointer position in control pixels.
struct Pointer {
	float x = 0;
	float y = 0;
};

// No button held during a motion.
inline constexpr int32_t NO_BUTTON = -1;

// A press or release of a button (the engine's index: 1 left, 2 right, 3 middle; 4 and 5 the
// wheel). The bytes are a view of the scratch buffer, valid until the next encode; empty when
// the program takes no such report or the encoder failed.
std::span<const uint8_t> encode_mouse_button(InputState &p_input, GhosttyTerminal p_terminal, int32_t p_button,
		bool p_pressed, GhosttyMods p_mods, const MouseGeometry &p_geometry, Pointer p_pointer);

// A motion with the held button, or NO_BUTTON. The encoder reports a motion only when the
// pointer moved to another cell than the last one it reported.
std::span<const uint8_t> encode_mouse_motion(InputState &p_input, GhosttyTerminal p_terminal, int32_t p_held_button,
		GhosttyMods p_mods, const MouseGeometry &p_geometry, Pointer p_pointer);

} // namespace corvane
