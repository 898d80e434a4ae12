// Procedural glyphs as geometry: the rectangles, polygons and polylines that draw a box
// drawing, block, sextant, triangle, braille or powerline character, or an underline style,
// in a cell of a given size. Pure and engine-free: the shapes go to a ShapeSink, whose engine
// form (sprite.h) issues them through the RenderingServer and whose test form records them.
// Coordinates are pixels from the cell's top-left corner. Any thread; no state.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

struct SpritePoint {
	float x = 0;
	float y = 0;

	bool operator==(const SpritePoint &) const = default;
};

class ShapeSink {
public:
	virtual ~ShapeSink() = default;
	// A filled rectangle without antialiasing, in the colour with its alpha times p_alpha.
	virtual void rect(float p_x, float p_y, float p_width, float p_height, float p_alpha) = 0;
	// A filled polygon in the colour.
	virtual void polygon(std::span<const SpritePoint> p_points) = 0;
	// An antialiased polyline of the width, in the colour.
	virtual void polyline(std::span<const SpritePoint> p_points, float p_width) = 0;
};

// Emits the shapes of the code point in a w x h cell with line thickness t (the underline
// thickness): true when the code point is one of the procedural characters (possibly
// emitting nothing, as U+2800 does), false (and nothing emitted) otherwise.
bool sprite_shapes(uint32_t p_code_point, float p_w, float p_h, float p_t, ShapeSink &r_sink);

// Emits the underline of a style (1 single, 2 double, 3 curly, 4 dotted, 5 dashed; any other
// value draws nothing) with thickness p_thickness whose top lies p_offset below the cell's top.
void underline_shapes(uint32_t p_style, float p_w, float p_h, float p_thickness, float p_offset, ShapeSink &r_sink);

// The arms of a box-drawing character U+2500-U+257F, two bits each (bits 0-1 up, 2-3 right,
// 4-5 down, 6-7 left; 0 none, 1 light, 2 heavy, 3 double); 0 for dashed lines, arcs,
// diagonals and every other code point.
uint8_t box_line_arms(uint32_t p_code_point);

} // namespace corvane
