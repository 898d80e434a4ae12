/*
 * Wraps Object, Node, Viewport, Window and TextEdit engine methods as free functions over raw
 * object pointers, with one file-scope EngineMethod per bind and arguments passed as pointers to
 * local storage. Before each call, bool arguments are widened to GDExtensionBool and integers to
 * int64_t, the encodings ptrcall reads. Text arguments become engine Strings that live across the
 * call, and String or Array results are written straight into locals. object_call_deferred is the
 * only wrapper that uses the Variant call path.
 */
#include "godot/object_calls.h"

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

EngineMethod object_get_class_method("Object", "get_class", 201670096, Level::CORE);
EngineMethod object_is_class_method("Object", "is_class", 3927539163, Level::CORE);
EngineMethod object_notification_method("Object", "notification", 4023243586, Level::CORE);
EngineMethod object_call_deferred_method("Object", "call_deferred", 3400424181, Level::CORE);
EngineMethod node_get_parent_method("Node", "get_parent", 3160264692, Level::SCENE);
EngineMethod node_get_viewport_method("Node", "get_viewport", 3596683776, Level::SCENE);
EngineMethod node_set_process_method("Node", "set_process", 2586408642, Level::SCENE);
EngineMethod node_find_children_method("Node", "find_children", 2560337219, Level::SCENE);
EngineMethod viewport_gui_get_focus_owner_method("Viewport", "gui_get_focus_owner", 2783021301, Level::SCENE);
EngineMethod window_is_visible_method("Window", "is_visible", 36873697, Level::SCENE);
EngineMethod window_is_exclusive_method("Window", "is_exclusive", 36873697, Level::SCENE);
EngineMethod text_edit_get_version_method("TextEdit", "get_version", 3905245786, Level::SCENE);
EngineMethod text_edit_get_saved_version_method("TextEdit", "get_saved_version", 3905245786, Level::SCENE);

} // namespace

std::string object_get_class(GDExtensionObjectPtr p_object) {
	String name;
	object_get_class_method.ptrcall(p_object, {}, name.ptr());
	return name.utf8();
}

bool object_is_class(GDExtensionObjectPtr p_object, std::string_view p_class) {
	const String name(p_class);
	return call_engine_bool(object_is_class_method, p_object, { name.ptr() });
}

// p_what is widened to int64_t because ptrcall passes integer arguments at 64 bits, whatever width
// the engine method declares.
void object_notification(GDExtensionObjectPtr p_object, int32_t p_what, bool p_reversed) {
	const int64_t what = p_what;
	const GDExtensionBool reversed = p_reversed ? 1 : 0;
	call_engine_void(object_notification_method, p_object, { &what, &reversed });
}

// call_deferred takes variable arguments, so it goes through the Variant call path. The method
// name becomes a StringName wrapped in a Variant and is followed by the one argument, and the
// engine runs the call later rather than now.
void object_call_deferred(GDExtensionObjectPtr p_object, std::string_view p_method, const Variant &p_arg) {
	const Variant method(StringName{ p_method });
	object_call_deferred_method.call(p_object, { &method, &p_arg });
}

// Zero stands for no object in both directions: a null pointer gives id 0, and id 0 gives null,
// without asking the engine.
uint64_t object_instance_id(GDExtensionObjectPtr p_object) {
	return p_object ? gdi().object_get_instance_id(p_object) : 0;
}

GDExtensionObjectPtr object_from_instance_id(uint64_t p_id) {
	return p_id ? gdi().object_get_instance_from_id(p_id) : nullptr;
}

// Node results are plain object pointers, and no reference is taken on them.
GDExtensionObjectPtr node_get_parent(GDExtensionObjectPtr p_node) {
	return call_engine<GDExtensionObjectPtr>(node_get_parent_method, p_node);
}

GDExtensionObjectPtr node_get_viewport(GDExtensionObjectPtr p_node) {
	return call_engine<GDExtensionObjectPtr>(node_get_viewport_method, p_node);
}

void node_set_process(GDExtensionObjectPtr p_node, bool p_enable) {
	const GDExtensionBool enable = p_enable ? 1 : 0;
	call_engine_void(node_set_process_method, p_node, { &enable });
}

// ptrcall writes the matching nodes straight into the local Array, and the two flags are encoded
// as GDExtensionBool before the call.
Array node_find_children(GDExtensionObjectPtr p_node, std::string_view p_pattern, std::string_view p_type,
		bool p_recursive, bool p_owned) {
	const String pattern(p_pattern);
	const String type(p_type);
	const GDExtensionBool recursive = p_recursive ? 1 : 0;
	const GDExtensionBool owned = p_owned ? 1 : 0;
	Array found;
	node_find_children_method.ptrcall(p_node, { pattern.ptr(), type.ptr(), &recursive, &owned }, found.ptr());
	return found;
}

GDExtensionObjectPtr viewport_gui_get_focus_owner(GDExtensionObjectPtr p_viewport) {
	return call_engine<GDExtensionObjectPtr>(viewport_gui_get_focus_owner_method, p_viewport);
}

bool window_is_visible(GDExtensionObjectPtr p_window) {
	return call_engine_bool(window_is_visible_method, p_window);
}

bool window_is_exclusive(GDExtensionObjectPtr p_window) {
	return call_engine_bool(window_is_exclusive_method, p_window);
}

// Comparing this value with text_edit_get_saved_version tells whether the text has changed since
// the last saved mark.
int64_t text_edit_get_version(GDExtensionObjectPtr p_text_edit) {
	return call_engine<int64_t>(text_edit_get_version_method, p_text_edit);
}

int64_t text_edit_get_saved_version(GDExtensionObjectPtr p_text_edit) {
	return call_engine<int64_t>(text_edit_get_saved_version_method, p_text_edit);
}

} // namespace godot
