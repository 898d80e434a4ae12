// The repaint: turns the emulator's screen into drawing commands on the State's two canvas
// items. Cell backgrounds go to `bg_item`, neighbours of one colour in a row as one rectangle;
// text runs, the text of single cells (clusters shaped whole, kept within their cells; a symbol
// kept at full height takes a blank cell after it, else is condensed into its own), procedural
// glyphs, decorations, the cursor and the exit veil go to `text_item`, which lies above it. A
// wide character is one character over both its cells: its fill, inverse video, selection and
// decorations cover both. It always redraws everything: both items are cleared first and every
// visible row is walked. The frame loop decides when it runs (at most 60 times a second, only
// when something changed and the node is visible).
//
// Main thread only (engine calls). Works on the State it is given and keeps nothing of its own
// between calls: only `background_color` and the run caches (swept once per repaint) carry
// over, in the State.
#pragma once

#include "godot/builtins.h"
#include "vt/vt_result.h"

namespace corvane {

struct State;

// Text drawn over the veil once the shell has exited.
inline constexpr const char *EXIT_TEXT = "[process exited]";

// Repaints for a control of p_size; on success tells whether `background_color` changed (the
// control's own background then needs a redraw). An emulator error ends the repaint where it
// happened; the canvas items keep what was drawn so far and `background_color` keeps its
// previous value, so that the next successful repaint still reports a change. After a
// successful repaint it settles the font set's put-off system font searches and sets `dirty`
// when they found fonts or were cut short, so that the frame loop repaints again.
VtResult<bool> repaint(State &p_state, godot::Vector2 p_size);

} // namespace corvane
