// Canvas items of the engine's RenderingServer, as the add-on draws on them. Main thread only.
#pragma once

#include <span>

#include "godot/builtins.h"
#include "godot/containers.h"

namespace godot {

RID canvas_item_create();
void canvas_item_set_parent(RID p_item, RID p_parent);
void canvas_item_clear(RID p_item);
void canvas_item_add_rect(RID p_item, Rect2 p_rect, Color p_color, bool p_antialiased = false);
// A filled polygon with one colour per point (or one colour for all), without UVs or texture.
void canvas_item_add_polygon(RID p_item, const PackedVector2Array &p_points, const PackedColorArray &p_colors);
void canvas_item_add_polyline(RID p_item, const PackedVector2Array &p_points, const PackedColorArray &p_colors,
		double p_width, bool p_antialiased);
// The transform of the commands added to the item after it, until the next one.
void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform);
// Frees any RenderingServer resource, canvas items among them.
void rendering_server_free_rid(RID p_rid);

} // namespace godot
