// The cell grid that fits a control, and the whole-pixel cell sizes handed to the pseudo-
// terminal, the emulator and the size report. Pure; no thread rule.
#pragma once

#include <cstdint>

namespace corvane {

// Pixels between the control's edge and the grid, on every side.
inline constexpr float GRID_MARGIN = 4.0f;

// The smallest grid the emulator is given. libghostty-vt (the build we ship) crashes on some
// streams on a grid of one row, for one when a long hyperlink is scrolled out of the only
// row (SIGSEGV in Screen.cursorDownScroll); with two rows it survives every stream the grid
// fuzz test of tests/terminal tries, with one column too. A control too small for this grid
// shows it clipped.
inline constexpr uint16_t GRID_MIN_COLS = 1;
inline constexpr uint16_t GRID_MIN_ROWS = 2;

// The largest grid the emulator is given: every grid of a 4K display (3840 x 2160 pixels,
// either way up) at the smallest font (6 points, cells of 4 x 9 pixels) fits. Larger grids
// cost with every cell: with a screen and scrollback of full-width lines the emulator
// re-wraps 1024 columns in about 12 ms and 65535 in about 440 ms, and a refit frame (resize
// and repaint) takes about 30 ms at 1024 x 20 cells against 5 s at 65535 x 20; a tall grid
// holds every row in memory and repaints them all (bench/terminal/bench_grid_bounds).
inline constexpr uint16_t GRID_MAX_COLS = 1024;
inline constexpr uint16_t GRID_MAX_ROWS = 512;

static_assert(GRID_MIN_COLS >= 1 && GRID_MIN_ROWS >= 1, "the emulator refuses an empty grid");
static_assert(GRID_MIN_COLS <= GRID_MAX_COLS && GRID_MIN_ROWS <= GRID_MAX_ROWS);

struct GridSize {
	uint16_t cols = 1;
	uint16_t rows = 1;

	bool operator==(const GridSize &) const = default;
};

// Cells of one axis: floor((extent - 2 margins) / cell), at least p_min, at most p_max.
uint16_t cells_along(float p_extent, float p_cell, uint16_t p_min, uint16_t p_max);

// The grid for a control size with cells of the given size, held within GRID_MIN_* and
// GRID_MAX_*. A control too small for the smallest grid gets that grid, drawn clipped; a
// control larger than the largest grid leaves the space beyond it empty.
GridSize grid_for(float p_width, float p_height, float p_cell_width, float p_cell_height);

// A cell size for the pseudo-terminal: clamped into 0..65535 and truncated.
uint16_t cell_px_u16(float p_value);

// A cell size for the emulator and the size report: truncated; negative (or NaN) gives 0,
// beyond the unsigned 32-bit range 4294967295.
uint32_t cell_px_u32(float p_value);

} // namespace corvane
