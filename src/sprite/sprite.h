// Procedural glyphs and underlines drawn on a canvas item through the engine's
// RenderingServer: the engine side of sprite_geometry.h. Main thread only (engine calls);
// nothing is kept between calls.
#pragma once

#include <cstdint>

#include "godot/builtins.h"

namespace corvane {

// Draws the code point as shapes in the cell rectangle (a wide character still gets one cell)
// with line thickness p_thickness; true when it is one of the procedural characters, false
// (nothing drawn) when a font must draw it.
bool draw_sprite(
		godot::RID p_canvas_item, godot::Rect2 p_cell, godot::Color p_color, uint32_t p_code_point, float p_thickness);

// Draws one cell's underline of a style (0 none, 1 single, 2 double, 3 curly, 4 dotted,
// 5 dashed) with thickness p_thickness, its top p_offset below the cell's top.
void draw_underline(godot::RID p_canvas_item, godot::Rect2 p_cell, godot::Color p_color, uint32_t p_style,
		float p_thickness, float p_offset);

} // namespace corvane
