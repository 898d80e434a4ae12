// Input.is_key_pressed answers from the keys a test holds down; every CanvasItem reports the
// test's pointer position as its local one (the stand-in has no transforms);
// RenderingServer.canvas_item_clear empties a recorded item and counts the clear.
#include "input_methods.h"

#include "engine_impl.h"

namespace standin {

using namespace rt;

void register_input_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};
	def("Input", "is_key_pressed",
			[](EngineCall &p_c) { return Value(p_c.engine.pressed_keys.count(p_c.args[0].as_int()) > 0); });
	def("CanvasItem", "get_local_mouse_position", [](EngineCall &p_c) { return Value(p_c.engine.mouse_position); });
	def("RenderingServer", "canvas_item_clear", [](EngineCall &p_c) {
		auto it = p_c.engine.canvas_items.find(p_c.args[0].as<Rid>().id);
		if (it == p_c.engine.canvas_items.end() || it->second.freed) {
			p_c.engine.engine_error("RenderingServer::canvas_item_clear: invalid canvas item RID");
			return Value();
		}
		it->second.commands.clear();
		++it->second.clears;
		return Value();
	});
}

} // namespace standin
