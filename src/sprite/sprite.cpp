/*
 * Turns the shapes that sprite_geometry computes into RenderingServer draw calls on one canvas
 * item. draw_sprite and draw_underline each build a CanvasSink at the cell's top-left corner and
 * hand it to the geometry functions, which call its rect, polygon and polyline in cell-local
 * pixels. The sink moves each coordinate by that origin and draws in its one colour; nothing
 * outlives the call.
 */
#include "sprite/sprite.h"

#include <array>

#include "godot/rendering_server.h"
#include "sprite/sprite_geometry.h"

namespace corvane {

namespace {

// Issues shapes on a canvas item, moved to the cell's position.
class CanvasSink : public ShapeSink {
public:
	CanvasSink(godot::RID p_item, godot::Vector2 p_origin, godot::Color p_color) :
		item(p_item), origin(p_origin), color(p_color) {}

	void rect(float p_x, float p_y, float p_width, float p_height, float p_alpha) override {
		// The shape's alpha scales the colour's own alpha, so a 0.5 shade of a colour at alpha 0.5
		// draws at 0.25.
		godot::Color faded = color;
		faded.a *= p_alpha;
		godot::canvas_item_add_rect(
				item, godot::Rect2{ { origin.x + p_x, origin.y + p_y }, { p_width, p_height } }, faded, false);
	}

	void polygon(std::span<const SpritePoint> p_points) override {
		godot::canvas_item_add_polygon(item, points_of(p_points), colors());
	}

	void polyline(std::span<const SpritePoint> p_points, float p_width) override {
		// The final argument asks the engine for an antialiased line.
		godot::canvas_item_add_polyline(item, points_of(p_points), colors(), p_width, true);
	}

private:
	godot::PackedVector2Array points_of(std::span<const SpritePoint> p_points) const {
		// A fixed buffer on the stack: any points past the 32nd are left out of the array.
		std::array<godot::Vector2, 32> moved{};
		const size_t count = std::min(p_points.size(), moved.size());
		for (size_t i = 0; i < count; ++i) {
			moved[i] = { origin.x + p_points[i].x, origin.y + p_points[i].y };
		}
		return godot::make_packed_vector2_array({ moved.data(), count });
	}

	godot::PackedColorArray colors() const {
		// A one-entry colour array, so every point of the shape gets the same colour.
		const godot::Color one[1] = { color };
		return godot::make_packed_color_array(one);
	}

	godot::RID item;
	godot::Vector2 origin;
	godot::Color color;
};

} // namespace

bool draw_sprite(
		godot::RID p_canvas_item, godot::Rect2 p_cell, godot::Color p_color, uint32_t p_code_point, float p_thickness) {
	CanvasSink sink(p_canvas_item, p_cell.position, p_color);
	// The result comes straight from sprite_shapes: false means nothing was drawn and a font must
	// draw the character.
	return sprite_shapes(p_code_point, p_cell.size.x, p_cell.size.y, p_thickness, sink);
}

void draw_underline(godot::RID p_canvas_item, godot::Rect2 p_cell, godot::Color p_color, uint32_t p_style,
		float p_thickness, float p_offset) {
	CanvasSink sink(p_canvas_item, p_cell.position, p_color);
	underline_shapes(p_style, p_cell.size.x, p_cell.size.y, p_thickness, p_offset, sink);
}

} // namespace corvane
