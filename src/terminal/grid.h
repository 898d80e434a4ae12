// The cell grid that fits a control, and the whole-pixel cell sizes handed to the pseudo-
// terminal, the emulator and the size report. Pure; no thread rule.
#pragma once

#include <cstdint>

namespace corvane {

// Pixels between the control's edge and the grid, on every side.
inline constexpr float GRID_MARGIN = 4.0f;

struct GridSize {
	uint16_t cols = 1;
	uint16_t rows = 1;

	bool operator==(const GridSize &) const = default;
};

// Cells of one axis: floor((extent - 2 margins) / cell), at least 1, at most 65535.
uint16_t cells_along(float p_extent, float p_cell);

// The grid for a control size with cells of the given size. A control narrower (or lower)
// than one cell still gets one column (row).
GridSize grid_for(float p_width, float p_height, float p_cell_width, float p_cell_height);

// A cell size for the pseudo-terminal: clamped into 0..65535 and truncated.
uint16_t cell_px_u16(float p_value);

// A cell size for the emulator and the size report: truncated; negative (or NaN) gives 0,
// beyond the unsigned 32-bit range 4294967295.
uint32_t cell_px_u32(float p_value);

} // namespace corvane
