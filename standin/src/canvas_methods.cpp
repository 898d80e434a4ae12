// RenderingServer drawing on canvas items: each call is recorded on the item's command list
// (Engine::canvas_items), which canvas_item_clear empties. Nothing is rasterised.
#include <algorithm>
#include <cstring>

#include "engine_impl.h"

namespace standin {

using namespace rt;

namespace {

// The live canvas item of an argument, or null with the engine's error.
CanvasItemRecord *canvas_item(EngineCall &p_c, const Value &p_rid, const char *p_method) {
	// as<Rid> throws std::bad_variant_access when the argument is not a Rid. A freed record stays
	// in the map with its freed flag set, so a stale RID is reported instead of drawn on.
	auto it = p_c.engine.canvas_items.find(p_rid.as<Rid>().id);
	if (it == p_c.engine.canvas_items.end() || it->second.freed) {
		p_c.engine.engine_error(std::string("RenderingServer::") + p_method + ": invalid canvas item RID " +
				std::to_string(p_rid.as<Rid>().id));
		return nullptr;
	}
	return &it->second;
}

} // namespace

// def overwrites any earlier handler for the same class and method. Every handler returns Nil; on
// bad input it reports through engine_error and records nothing.
void register_canvas_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};

	def("RenderingServer", "canvas_item_clear", [](EngineCall &p_c) {
		if (CanvasItemRecord *item = canvas_item(p_c, p_c.args[0], "canvas_item_clear")) {
			item->commands.clear();
			// The clear counter lets a test see that a clear happened even though the command list
			// is now empty.
			++item->clears;
		}
		return Value();
	});
	def("RenderingServer", "canvas_item_add_rect", [](EngineCall &p_c) {
		if (CanvasItemRecord *item = canvas_item(p_c, p_c.args[0], "canvas_item_add_rect")) {
			DrawCommand d;
			d.kind = "rect";
			d.rect = p_c.args[1].as<Rect2>();
			d.color = p_c.args[2].as<Color>();
			d.antialiased = p_c.args[3].as_bool();
			item->commands.push_back(d);
		}
		return Value();
	});
	def("RenderingServer", "canvas_item_add_set_transform", [](EngineCall &p_c) {
		if (CanvasItemRecord *item = canvas_item(p_c, p_c.args[0], "canvas_item_add_set_transform")) {
			// Six floats: the x axis, the y axis, the origin.
			const std::vector<uint8_t> &bytes = p_c.args[1].as<Opaque>().bytes;
			float f[6] = {};
			// At most 24 bytes are copied, so shorter storage leaves the remaining floats at zero;
			// e.g. 12 bytes fill f[0] to f[2] only.
			std::memcpy(f, bytes.data(), std::min(bytes.size(), sizeof(f)));
			DrawCommand d;
			d.kind = "transform";
			d.points = { { f[0], f[1] }, { f[2], f[3] }, { f[4], f[5] } };
			item->commands.push_back(d);
		}
		return Value();
	});
	def("RenderingServer", "canvas_item_add_polygon", [](EngineCall &p_c) {
		CanvasItemRecord *item = canvas_item(p_c, p_c.args[0], "canvas_item_add_polygon");
		if (!item) {
			return Value();
		}
		DrawCommand d;
		d.kind = "polygon";
		d.points = p_c.args[1].as<PackedVector2Array>().items;
		d.colors = p_c.args[2].as<PackedColorArray>().items;
		// The engine needs three points and one colour, or one colour per point.
		if (d.points.size() < 3 || (d.colors.size() != 1 && d.colors.size() != d.points.size())) {
			p_c.engine.engine_error("RenderingServer::canvas_item_add_polygon: invalid polygon data");
			return Value();
		}
		item->commands.push_back(d);
		return Value();
	});
	def("RenderingServer", "canvas_item_add_polyline", [](EngineCall &p_c) {
		CanvasItemRecord *item = canvas_item(p_c, p_c.args[0], "canvas_item_add_polyline");
		if (!item) {
			return Value();
		}
		DrawCommand d;
		d.kind = "polyline";
		d.points = p_c.args[1].as<PackedVector2Array>().items;
		d.colors = p_c.args[2].as<PackedColorArray>().items;
		d.width = p_c.args[3].as_float();
		d.antialiased = p_c.args[4].as_bool();
		// A polyline needs at least two points; the colour rule is the same as for polygons, so 4
		// points with 2 colours are refused.
		if (d.points.size() < 2 || (d.colors.size() != 1 && d.colors.size() != d.points.size())) {
			p_c.engine.engine_error("RenderingServer::canvas_item_add_polyline: invalid polyline data");
			return Value();
		}
		item->commands.push_back(d);
		return Value();
	});
}

} // namespace standin
