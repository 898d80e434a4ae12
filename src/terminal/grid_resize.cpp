#include "terminal/grid_resize.h"

#include "godot/log.h"
#include "terminal/state.h"
#include "vt/vt_resize.h"

namespace corvane {

void resize_grid(State &r_state, GridSize p_grid) {
	r_state.cols = p_grid.cols;
	r_state.rows = p_grid.rows;
	const uint32_t cell_width = cell_px_u32(r_state.metrics.cell_width);
	const uint32_t cell_height = cell_px_u32(r_state.metrics.cell_height);
	GhosttyTerminal terminal = r_state.emulator.get();
	VtStatus resized = resize_terminal(terminal, p_grid.cols, p_grid.rows, cell_width, cell_height);
	if (!resized) {
		CORVANE_LOG_ERROR("terminal resize failed: " + resized.error().text());
	}
	// The byte limit was worked out for the old width; a failure keeps the old one.
	(void)limit_scrollback(terminal, r_state.scrollback_lines, p_grid.cols, p_grid.rows);
	// The shell and the size report follow the new grid even when the emulator refused it.
	if (r_state.pty) {
		(void)resize_pty(*r_state.pty, p_grid.cols, p_grid.rows, cell_px_u16(r_state.metrics.cell_width),
				cell_px_u16(r_state.metrics.cell_height));
	}
	if (r_state.shared_size) {
		*r_state.shared_size = SharedSize{ cell_width, cell_height, p_grid.cols, p_grid.rows };
	}
}

} // namespace corvane
