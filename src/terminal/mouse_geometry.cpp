#include "terminal/mouse_geometry.h"

#include "terminal/grid.h"
#include "terminal/state.h"

namespace corvane {

MouseGeometry mouse_geometry(const State &p_state) {
	return MouseGeometry{ cell_px_u32(p_state.applied_size.x), cell_px_u32(p_state.applied_size.y),
		cell_px_u32(p_state.metrics.cell_width), cell_px_u32(p_state.metrics.cell_height),
		static_cast<uint32_t>(GRID_MARGIN) };
}

GhosttyMouseEncoderSize mouse_encoder_size(const MouseGeometry &p_geometry) {
	GhosttyMouseEncoderSize size{};
	size.size = sizeof(size);
	size.screen_width = p_geometry.width;
	size.screen_height = p_geometry.height;
	size.cell_width = p_geometry.cell_width;
	size.cell_height = p_geometry.cell_height;
	size.padding_top = p_geometry.inset;
	size.padding_bottom = p_geometry.inset;
	size.padding_right = p_geometry.inset;
	size.padding_left = p_geometry.inset;
	return size;
}

} // namespace corvane
