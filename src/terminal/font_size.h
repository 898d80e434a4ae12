// Changing a running terminal's font size: one point up or down, or back to the size it
// started with. The cell size and the grid follow, the emulator, the pseudo-terminal and the
// size report learn the new sizes, and the next repaint draws at the new size.
//
// Main thread only. Works on a running terminal's State; reports its own failures.
#pragma once

#include <cstdint>

#include "font/font_set.h"

namespace corvane {

struct State;

// The cell metrics for a pixel size; tests put fixed ones in place of the fonts'.
using CellMetricsFn = CellMetricsResult (*)(const FontSet &p_set, int32_t p_pixel_size);

// The point size a step leads to: +1 or -1 within 6..72, or the start-up size for 0.
int32_t font_pt_after_step(int32_t p_font_pt, int32_t p_default_pt, int32_t p_delta);

// Steps the font size (+1, -1, or 0 to reset). Nothing happens when the point size stays;
// when only the point size changes (the pixel size rounds to the same value), nothing else
// does. New metrics that cannot be had leave everything as it was, with an error logged.
void adjust_font_pt(State &p_state, int32_t p_delta, CellMetricsFn p_metrics = &cell_metrics);

} // namespace corvane
