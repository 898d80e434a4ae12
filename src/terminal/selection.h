// The terminal's own text selection, made with the mouse: press, drag, release and the
// autoscroll step are handed to the emulator's selection-gesture tracking, which counts
// multi-clicks (a double press selects a word, a triple press a line) and chooses word
// boundaries; these functions feed it cells, pointer positions, times and geometry and put
// the resulting selection into the terminal.
//
// Main thread only. Works on the terminal's InputState (the gesture tracker and its four
// requests). A failing emulator call drops the gesture step silently.
#pragma once

#include <cstdint>

#include "terminal/input_state.h"
#include "terminal/mouse_geometry.h"
#include "terminal/mouse_input.h"
#include "vt/ghostty_vt.h"

namespace corvane {

struct CellPoint {
	uint16_t col = 0;
	uint32_t row = 0;

	bool operator==(const CellPoint &) const = default;
};

// The visible cell under the pointer: left of or above the inset gives column or row 0,
// beyond the last column or row clamps to it.
CellPoint pointer_to_cell(GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer);

// Starts (or, within the multi-click interval, extends to a word or a line) a selection at
// the pointer and puts it into the terminal, or clears the terminal's selection when the
// press selects nothing.
void selection_press(
		InputState &p_input, GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer);

// Extends the selection to the pointer; p_rectangle makes it a rectangle. The tracker also
// notes whether the pointer lies above or below the grid, for the autoscroll.
void selection_drag(InputState &p_input, GhosttyTerminal p_terminal, bool p_rectangle, const MouseGeometry &p_geometry,
		Pointer p_pointer);

// Ends the gesture; the terminal's selection stays as it is.
void selection_release(
		InputState &p_input, GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer);

// While the last drag left the pointer above or below the grid: scrolls one row that way,
// extends the selection and returns true (also when that step failed). Otherwise false.
bool selection_autoscroll(InputState &p_input, GhosttyTerminal p_terminal, bool p_rectangle,
		const MouseGeometry &p_geometry, Pointer p_pointer);

} // namespace corvane
