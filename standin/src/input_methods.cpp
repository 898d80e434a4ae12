// Input.is_key_pressed answers from the keys a test holds down; every CanvasItem reports the
// test's pointer position as its local one (the stand-in has no transforms).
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
}

} // namespace standin
