// The repaint: turns the emulator's screen into drawing commands on the State's two canvas
// items. The frame loop decides when it runs (at most 60 times a second, only when something
// changed and the node is visible).
//
// Main thread only; works on the State it is given and nothing else.
//
// What it does so far: it clears both canvas items, brings the emulator's render state up to
// date and takes the default background from it. Drawing the rows (backgrounds, text runs,
// procedural glyphs, decorations), the cursor and the exit overlay into the cleared items is
// the text-drawing work that comes with its own change; until then the items stay empty and
// only the control's own background (drawn by `_draw`) shows.
#pragma once

#include "godot/builtins.h"
#include "vt/vt_result.h"

namespace corvane {

struct State;

// Repaints; on success tells whether `background_color` changed (the control's own
// background then needs a redraw). An emulator error ends the repaint where it happened.
VtResult<bool> repaint(State &p_state, godot::Vector2 p_size);

} // namespace corvane
