// Moving a running terminal to a new grid: the emulator (with its scrollback limit, which
// follows the width), the pseudo-terminal's window size and the size the emulator reports.
//
// Main thread only; works on the State.
#pragma once

#include "terminal/grid.h"

namespace corvane {

struct State;

// Applies p_grid with the State's current cell metrics: stores cols and rows, resizes the
// emulator and sets its scrollback limit for the new width, resizes the pseudo-terminal and
// rewrites the shared size. A refused emulator resize is logged ("terminal resize failed:
// ...") and the rest still applied; the pseudo-terminal's answer is ignored.
void resize_grid(State &r_state, GridSize p_grid);

} // namespace corvane
