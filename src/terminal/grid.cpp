#include "terminal/grid.h"

#include <cmath>

namespace corvane {

uint16_t cells_along(float p_extent, float p_cell, uint16_t p_min, uint16_t p_max) {
	const float cells = std::floor((p_extent - 2.0f * GRID_MARGIN) / p_cell);
	// NaN (a zero cell on a control of exactly the margins) counts as too small too.
	if (!(cells >= static_cast<float>(p_min))) {
		return p_min;
	}
	if (cells >= static_cast<float>(p_max)) {
		return p_max;
	}
	return static_cast<uint16_t>(cells);
}

GridSize grid_for(float p_width, float p_height, float p_cell_width, float p_cell_height) {
	return GridSize{ cells_along(p_width, p_cell_width, GRID_MIN_COLS, GRID_MAX_COLS),
		cells_along(p_height, p_cell_height, GRID_MIN_ROWS, GRID_MAX_ROWS) };
}

uint16_t cell_px_u16(float p_value) {
	if (!(p_value > 0.0f)) {
		return 0;
	}
	if (p_value >= 65535.0f) {
		return 65535;
	}
	return static_cast<uint16_t>(p_value);
}

uint32_t cell_px_u32(float p_value) {
	if (!(p_value > 0.0f)) {
		return 0;
	}
	// 4294967296 is the first float at or above the range's end.
	if (p_value >= 4294967296.0f) {
		return 4294967295u;
	}
	return static_cast<uint32_t>(p_value);
}

} // namespace corvane
