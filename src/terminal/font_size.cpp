#include "terminal/font_size.h"

#include <algorithm>

#include "godot/log.h"
#include "terminal/grid.h"
#include "terminal/grid_resize.h"
#include "terminal/startup.h"
#include "terminal/state.h"

namespace corvane {

int32_t font_pt_after_step(int32_t p_font_pt, int32_t p_default_pt, int32_t p_delta) {
	if (p_delta == 0) {
		return p_default_pt;
	}
	const int64_t stepped = static_cast<int64_t>(p_font_pt) + p_delta;
	return static_cast<int32_t>(std::clamp<int64_t>(stepped, MIN_FONT_PT, MAX_FONT_PT));
}

void adjust_font_pt(State &p_state, int32_t p_delta, CellMetricsFn p_metrics) {
	const int32_t target = font_pt_after_step(p_state.font_pt, p_state.default_pt, p_delta);
	if (target == p_state.font_pt) {
		return;
	}
	const int32_t pixel_size = pixel_size_for(target, p_state.content_scale);
	if (pixel_size == p_state.pixel_size) {
		p_state.font_pt = target;
		return;
	}
	const CellMetricsResult metrics = p_metrics(*p_state.font_set, pixel_size);
	if (!metrics) {
		CORVANE_LOG_ERROR("font size change failed: " + metrics.error());
		return;
	}

	p_state.metrics = *metrics;
	// The grid follows the size it was last fitted to; a size change still settling is the
	// frame loop's to apply.
	const GridSize grid =
			grid_for(p_state.applied_size.x, p_state.applied_size.y, metrics->cell_width, metrics->cell_height);
	p_state.pixel_size = pixel_size;
	resize_grid(p_state, grid);
	// Every run is shaped anew at the new size.
	p_state.run_caches = new_run_caches();
	p_state.dirty = true;
	p_state.font_pt = target;
}

} // namespace corvane
