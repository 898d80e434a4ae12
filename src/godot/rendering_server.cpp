#include "godot/rendering_server.h"

#include "godot/engine_method.h"

namespace godot {

namespace {

EngineMethod rendering_server_canvas_item_create("RenderingServer", "canvas_item_create", 529393457, Level::SERVERS);
EngineMethod rendering_server_canvas_item_set_parent(
		"RenderingServer", "canvas_item_set_parent", 395945892, Level::SERVERS);
EngineMethod rendering_server_canvas_item_clear("RenderingServer", "canvas_item_clear", 2722037293, Level::SERVERS);
EngineMethod rendering_server_canvas_item_add_rect(
		"RenderingServer", "canvas_item_add_rect", 3523446176, Level::SERVERS);
EngineMethod rendering_server_canvas_item_add_polygon(
		"RenderingServer", "canvas_item_add_polygon", 3580000528, Level::SERVERS);
EngineMethod rendering_server_canvas_item_add_polyline(
		"RenderingServer", "canvas_item_add_polyline", 3098767073, Level::SERVERS);
EngineMethod rendering_server_canvas_item_add_set_transform(
		"RenderingServer", "canvas_item_add_set_transform", 1246044741, Level::SERVERS);
EngineMethod rendering_server_free_rid_method("RenderingServer", "free_rid", 2722037293, Level::SERVERS);

GDExtensionObjectPtr rendering_server() {
	return singleton("RenderingServer");
}

} // namespace

RID canvas_item_create() {
	return call_engine<RID>(rendering_server_canvas_item_create, rendering_server());
}

void canvas_item_set_parent(RID p_item, RID p_parent) {
	call_engine_void(rendering_server_canvas_item_set_parent, rendering_server(), { &p_item, &p_parent });
}

void canvas_item_clear(RID p_item) {
	call_engine_void(rendering_server_canvas_item_clear, rendering_server(), { &p_item });
}

void canvas_item_add_rect(RID p_item, Rect2 p_rect, Color p_color, bool p_antialiased) {
	const GDExtensionBool antialiased = p_antialiased ? 1 : 0;
	call_engine_void(
			rendering_server_canvas_item_add_rect, rendering_server(), { &p_item, &p_rect, &p_color, &antialiased });
}

void canvas_item_add_polygon(RID p_item, const PackedVector2Array &p_points, const PackedColorArray &p_colors) {
	const PackedVector2Array uvs;
	const RID texture;
	call_engine_void(rendering_server_canvas_item_add_polygon, rendering_server(),
			{ &p_item, p_points.ptr(), p_colors.ptr(), uvs.ptr(), &texture });
}

void canvas_item_add_polyline(RID p_item, const PackedVector2Array &p_points, const PackedColorArray &p_colors,
		double p_width, bool p_antialiased) {
	const GDExtensionBool antialiased = p_antialiased ? 1 : 0;
	call_engine_void(rendering_server_canvas_item_add_polyline, rendering_server(),
			{ &p_item, p_points.ptr(), p_colors.ptr(), &p_width, &antialiased });
}

void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	call_engine_void(rendering_server_canvas_item_add_set_transform, rendering_server(), { &p_item, &p_transform });
}

void rendering_server_free_rid(RID p_rid) {
	call_engine_void(rendering_server_free_rid_method, rendering_server(), { &p_rid });
}

} // namespace godot
