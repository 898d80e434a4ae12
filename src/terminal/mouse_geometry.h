// Where the grid lies in the control, in whole pixels, for turning pointer positions into
// cells: the control's size, the cell size and the inset of the grid's origin from the
// control's top-left corner. Pure; no thread rule.
#pragma once

#include <cstdint>

#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

struct MouseGeometry {
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t cell_width = 0;
	uint32_t cell_height = 0;
	uint32_t inset = 4;

	bool operator==(const MouseGeometry &) const = default;
};

// The geometry of a running terminal: the size its grid was last fitted to and its cell
// size, each converted saturating (negative gives 0, beyond the range the largest value).
MouseGeometry mouse_geometry(const State &p_state);

// The mouse encoder's size record: the geometry with the inset on all four edges.
GhosttyMouseEncoderSize mouse_encoder_size(const MouseGeometry &p_geometry);

} // namespace corvane
