// Text runs: neighbouring cells of one row that share colour and style, gathered so that they
// can be shaped at once (ligatures and contextual alternates apply) while every glyph still
// lands on the cell grid. This header is the pure part: the run record, the rules that start,
// extend and end runs, handing finished runs to a RunDrawer (the engine's in text_run.h, a
// recorder in tests), and which stretches of a run need the shaper at all. Plain data; used
// within one repaint on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "godot/builtins.h"

namespace corvane {

// The run being collected on the current row.
struct PendingRun {
	// One character per cell, in column order; only U+0020-U+007E enter it, so its byte
	// length is its cell count.
	std::string text;
	// The colour every glyph of the run is drawn with.
	godot::Color color;
	// x of the left edge of the run's first cell, on the text canvas item.
	float x_origin = 0;
	// The style font: bold + 2 x italic.
	uint8_t style_slot = 0;
};

// Where finished runs go.
class RunDrawer {
public:
	virtual ~RunDrawer() = default;
	virtual void draw_run(PendingRun p_run, float p_baseline_y) = 0;
};

// What the run rules need to know of one cell.
struct RunCell {
	// Code points in the cell: 0 for a cell without text, more than 1 for a cluster.
	uint32_t code_point_count = 0;
	uint32_t first_code_point = 0;
	// A cell whose style hides it (it draws no text).
	bool invisible = false;
	// The cell under the cursor, drawn on its own so that a block cursor can redraw it.
	bool cursor = false;
	// The cell's text colour (channels / 255, alpha 0.6 when faint) and style slot.
	godot::Color color;
	uint8_t style_slot = 0;
	// x of the cell's left edge.
	float x = 0;
};

// Whether a cell may be part of a run: ligatures on, one code point, printable ASCII, and not
// the cursor cell (nor a cell without text, nor an invisible one).
bool can_join_run(const RunCell &p_cell, bool p_ligatures_on);

// Offers the next cell of the row (left to right). A cell that can join is appended to the
// pending run when its colour and style slot equal the run's, else the pending run is drawn and
// a new one starts with it; the answer is then true and the caller draws nothing more for the
// cell's text. Any other cell ends the pending run (drawn first) and the answer is false: the
// caller draws the cell's text, if it has any, itself.
bool offer_cell(std::optional<PendingRun> &r_slot, const RunCell &p_cell, bool p_ligatures_on, float p_baseline_y,
		RunDrawer &r_drawer);

// Draws the pending run, if any, and leaves the slot empty.
void end_run(std::optional<PendingRun> &r_slot, float p_baseline_y, RunDrawer &r_drawer);

// A stretch [begin, end) of a run's text, in characters (bytes: a run holds ASCII only).
struct TextSpan {
	uint32_t begin = 0;
	uint32_t end = 0;

	bool operator==(const TextSpan &) const = default;
};

// Whether the character can take part in a ligature or a contextual form of the style fonts:
// every printable ASCII character but letters, digits and the space.
bool may_join_glyphs(char p_character);

// The stretches of the run's text that must be shaped together, in order: each character that
// may join glyphs with those of its neighbours that can decide its form (uppercase letters and
// digits; lowercase letters and spaces never do), stretches that touch or overlap merged. The
// style fonts (JetBrains Mono) form ligatures and contextual alternates only so, so every
// character outside the stretches looks as it does shaped alone, and each stretch looks as it
// does within the whole run. Checked against HarfBuzz for every run of up to three printable
// characters, of four from punctuation and a few letters, digits and the space, and millions of
// longer random runs, in all four styles.
void shaping_spans(std::string_view p_text, std::vector<TextSpan> &r_spans);

} // namespace corvane
