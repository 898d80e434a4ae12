#include "godot/scene_classes.h"

#include "godot/engine_method.h"

namespace godot {

namespace {

EngineMethod control_set_focus_mode_method("Control", "set_focus_mode", 3232914922, Level::SCENE);
EngineMethod control_set_clip_contents_method("Control", "set_clip_contents", 2586408642, Level::SCENE);
EngineMethod control_get_size_method("Control", "get_size", 3341600327, Level::SCENE);
EngineMethod control_grab_focus_method("Control", "grab_focus", 107499316, Level::SCENE);
EngineMethod canvas_item_get_canvas_item_method("CanvasItem", "get_canvas_item", 2944877500, Level::SCENE);
EngineMethod canvas_item_queue_redraw_method("CanvasItem", "queue_redraw", 3218959716, Level::SCENE);
EngineMethod canvas_item_draw_rect_method("CanvasItem", "draw_rect", 2773573813, Level::SCENE);
EngineMethod canvas_item_is_visible_in_tree_method("CanvasItem", "is_visible_in_tree", 36873697, Level::SCENE);
EngineMethod canvas_item_get_local_mouse_position_method(
		"CanvasItem", "get_local_mouse_position", 3341600327, Level::SCENE);
EngineMethod input_is_key_pressed_method("Input", "is_key_pressed", 1938909964, Level::SCENE);
EngineMethod object_call_deferred_method("Object", "call_deferred", 3400424181, Level::CORE);
EngineMethod object_connect_method("Object", "connect", 1518946055, Level::CORE);
EngineMethod object_disconnect_method("Object", "disconnect", 1874754934, Level::CORE);
EngineMethod object_is_connected_method("Object", "is_connected", 768136979, Level::CORE);
EngineSingleton input_singleton("Input", Level::SCENE);
InternedName emit_signal_name("emit_signal");

} // namespace

void control_set_focus_mode(GDExtensionObjectPtr p_control, int64_t p_mode) {
	call_engine_void(control_set_focus_mode_method, p_control, { &p_mode });
}

void control_set_clip_contents(GDExtensionObjectPtr p_control, bool p_enable) {
	const GDExtensionBool enable = p_enable ? 1 : 0;
	call_engine_void(control_set_clip_contents_method, p_control, { &enable });
}

Vector2 control_get_size(GDExtensionObjectPtr p_control) {
	return call_engine<Vector2>(control_get_size_method, p_control);
}

void control_grab_focus(GDExtensionObjectPtr p_control, bool p_hide_focus) {
	const GDExtensionBool hide = p_hide_focus ? 1 : 0;
	call_engine_void(control_grab_focus_method, p_control, { &hide });
}

RID canvas_item_get_canvas_item(GDExtensionObjectPtr p_item) {
	return call_engine<RID>(canvas_item_get_canvas_item_method, p_item);
}

void canvas_item_queue_redraw(GDExtensionObjectPtr p_item) {
	call_engine_void(canvas_item_queue_redraw_method, p_item);
}

void canvas_item_draw_rect(GDExtensionObjectPtr p_item, const Rect2 &p_rect, const Color &p_color, bool p_filled,
		double p_width, bool p_aa) {
	const GDExtensionBool filled = p_filled ? 1 : 0;
	const GDExtensionBool antialiased = p_aa ? 1 : 0;
	call_engine_void(canvas_item_draw_rect_method, p_item, { &p_rect, &p_color, &filled, &p_width, &antialiased });
}

bool canvas_item_is_visible_in_tree(GDExtensionObjectPtr p_item) {
	return call_engine_bool(canvas_item_is_visible_in_tree_method, p_item);
}

Vector2 canvas_item_get_local_mouse_position(GDExtensionObjectPtr p_item) {
	return call_engine<Vector2>(canvas_item_get_local_mouse_position_method, p_item);
}

bool input_is_key_pressed(int64_t p_keycode) {
	return call_engine_bool(input_is_key_pressed_method, input_singleton.get(), { &p_keycode });
}

void object_emit_signal_deferred(GDExtensionObjectPtr p_object, const StringName &p_signal, const Variant *p_arg) {
	const Variant emit(emit_signal_name.get());
	const Variant signal(p_signal);
	// call_deferred is a vararg method: the method to call first, then its arguments.
	if (p_arg) {
		object_call_deferred_method.call(p_object, { &emit, &signal, p_arg });
	} else {
		object_call_deferred_method.call(p_object, { &emit, &signal });
	}
}

int64_t object_connect(
		GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable, int64_t p_flags) {
	const StringName signal(p_signal);
	return call_engine<int64_t>(object_connect_method, p_object, { signal.ptr(), p_callable.ptr(), &p_flags });
}

bool object_is_connected(GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable) {
	const StringName signal(p_signal);
	return call_engine_bool(object_is_connected_method, p_object, { signal.ptr(), p_callable.ptr() });
}

void object_disconnect(GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable) {
	const StringName signal(p_signal);
	call_engine_void(object_disconnect_method, p_object, { signal.ptr(), p_callable.ptr() });
}

} // namespace godot
