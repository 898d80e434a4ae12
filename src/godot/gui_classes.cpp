/*
 * Thin wrappers that drive editor UI nodes through engine methods. Each function packs its
 * arguments into locals whose addresses it passes to a static EngineMethod, and returns the value
 * the engine writes back. Objects are raw engine pointers the caller supplies: only
 * make_engine_object creates one, and only control_get_theme_icon hands back a counted reference.
 * The EngineMethod statics register themselves on construction and are bound when their level is
 * resolved, Object at CORE and the UI classes at SCENE. Call_deferred goes through the Variant
 * call path; every other call is a pointer call.
 */
#include "godot/gui_classes.h"

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

// Each hash must be the one the engine lists for that method; with a wrong one the bind is not
// found, and the call is then reported once and does nothing, returning a zeroed result.
EngineMethod object_notification_method("Object", "notification", 4023243586, Level::CORE);
EngineMethod object_call_deferred_method("Object", "call_deferred", 3400424181, Level::CORE);
EngineMethod node_add_child_method("Node", "add_child", 3863233950, Level::SCENE);
EngineMethod node_remove_child_method("Node", "remove_child", 1078189570, Level::SCENE);
EngineMethod node_get_child_count_method("Node", "get_child_count", 894402480, Level::SCENE);
EngineMethod node_get_child_method("Node", "get_child", 541253412, Level::SCENE);
EngineMethod node_get_index_method("Node", "get_index", 894402480, Level::SCENE);
EngineMethod node_move_child_method("Node", "move_child", 3315886247, Level::SCENE);
EngineMethod canvas_item_set_visible_method("CanvasItem", "set_visible", 2586408642, Level::SCENE);
EngineMethod canvas_item_set_modulate_method("CanvasItem", "set_modulate", 2920490490, Level::SCENE);
EngineMethod control_set_v_size_flags_method("Control", "set_v_size_flags", 394851643, Level::SCENE);
EngineMethod control_set_h_size_flags_method("Control", "set_h_size_flags", 394851643, Level::SCENE);
EngineMethod control_set_custom_minimum_size_method("Control", "set_custom_minimum_size", 743155724, Level::SCENE);
EngineMethod control_set_tooltip_text_method("Control", "set_tooltip_text", 83702148, Level::SCENE);
EngineMethod control_set_theme_type_variation_method("Control", "set_theme_type_variation", 3304788590, Level::SCENE);
EngineMethod control_get_theme_icon_method("Control", "get_theme_icon", 3163973443, Level::SCENE);
EngineMethod tab_bar_set_clip_tabs_method("TabBar", "set_clip_tabs", 2586408642, Level::SCENE);
EngineMethod tab_bar_set_max_tab_width_method("TabBar", "set_max_tab_width", 1286410249, Level::SCENE);
EngineMethod tab_bar_set_tab_close_display_policy_method(
		"TabBar", "set_tab_close_display_policy", 2212906737, Level::SCENE);
EngineMethod tab_bar_set_drag_to_rearrange_enabled_method(
		"TabBar", "set_drag_to_rearrange_enabled", 2586408642, Level::SCENE);
EngineMethod tab_bar_add_tab_method("TabBar", "add_tab", 1465444425, Level::SCENE);
EngineMethod tab_bar_remove_tab_method("TabBar", "remove_tab", 1286410249, Level::SCENE);
EngineMethod tab_bar_get_tab_count_method("TabBar", "get_tab_count", 3905245786, Level::SCENE);
EngineMethod tab_bar_get_current_tab_method("TabBar", "get_current_tab", 3905245786, Level::SCENE);
EngineMethod tab_bar_set_current_tab_method("TabBar", "set_current_tab", 1286410249, Level::SCENE);
EngineMethod tab_bar_set_tab_title_method("TabBar", "set_tab_title", 501894301, Level::SCENE);
EngineMethod tab_bar_set_tab_metadata_method("TabBar", "set_tab_metadata", 2152698145, Level::SCENE);
EngineMethod tab_bar_get_tab_metadata_method("TabBar", "get_tab_metadata", 4227898402, Level::SCENE);
EngineMethod button_set_text_method("Button", "set_text", 83702148, Level::SCENE);
EngineMethod button_set_flat_method("Button", "set_flat", 2586408642, Level::SCENE);
EngineMethod button_set_button_icon_method("Button", "set_button_icon", 4051416890, Level::SCENE);
EngineMethod label_set_text_method("Label", "set_text", 83702148, Level::SCENE);
EngineMethod label_set_horizontal_alignment_method("Label", "set_horizontal_alignment", 2312603777, Level::SCENE);

// Optional arguments the engine would fill in are passed explicitly: a pointer call
// always carries every declared argument.
constexpr GDExtensionBool NO_INTERNAL_CHILDREN = 0;

// Gives the engine's one-byte bool as an explicit 0 or 1, kept in a local whose address the call
// can take.
GDExtensionBool bool_arg(bool p_value) {
	return p_value ? 1 : 0;
}

} // namespace

GDExtensionObjectPtr make_engine_object(const char *p_class_name) {
	const StringName name(p_class_name);
	// The class name is interned as a StringName that only needs to live for the construct call.
	GDExtensionObjectPtr object = gdi().classdb_construct_object3(name.ptr());
	if (!object) {
		return nullptr;
	}
	// Sent here, before any caller sees the object, with reversed off so the notification runs in
	// the engine's normal order.
	const int64_t what = 0; // NOTIFICATION_POSTINITIALIZE
	const GDExtensionBool reversed = 0;
	call_engine_void(object_notification_method, object, { &what, &reversed });
	return object;
}

void object_free(GDExtensionObjectPtr p_object) {
	// A null pointer is skipped, so passing the null that make_engine_object can return does
	// nothing.
	if (p_object) {
		gdi().object_destroy(p_object);
	}
}

void object_call_deferred(GDExtensionObjectPtr p_object, std::string_view p_method) {
	// call_deferred is a vararg method taking Variants, so the method name goes as a StringName
	// inside a Variant, the only argument; no further arguments are passed.
	const Variant method{ StringName(p_method) };
	object_call_deferred_method.call(p_object, { &method });
}

void node_add_child(GDExtensionObjectPtr p_parent, GDExtensionObjectPtr p_child) {
	// All three declared arguments are passed, with internal mode disabled, so the child is one of
	// the ordinary children that the count and index functions below see.
	const GDExtensionBool force_readable_name = 0;
	const int64_t internal = 0; // INTERNAL_MODE_DISABLED
	call_engine_void(node_add_child_method, p_parent, { &p_child, &force_readable_name, &internal });
}

void node_remove_child(GDExtensionObjectPtr p_parent, GDExtensionObjectPtr p_child) {
	call_engine_void(node_remove_child_method, p_parent, { &p_child });
}

int64_t node_get_child_count(GDExtensionObjectPtr p_node) {
	// include_internal is false here and in node_get_child and node_get_index, so an index from
	// node_get_index addresses the same child in node_get_child.
	return call_engine<int64_t>(node_get_child_count_method, p_node, { &NO_INTERNAL_CHILDREN });
}

GDExtensionObjectPtr node_get_child(GDExtensionObjectPtr p_node, int64_t p_index) {
	return call_engine<GDExtensionObjectPtr>(node_get_child_method, p_node, { &p_index, &NO_INTERNAL_CHILDREN });
}

int64_t node_get_index(GDExtensionObjectPtr p_node) {
	return call_engine<int64_t>(node_get_index_method, p_node, { &NO_INTERNAL_CHILDREN });
}

void node_move_child(GDExtensionObjectPtr p_node, GDExtensionObjectPtr p_child, int64_t p_to) {
	call_engine_void(node_move_child_method, p_node, { &p_child, &p_to });
}

void canvas_item_set_visible(GDExtensionObjectPtr p_item, bool p_visible) {
	const GDExtensionBool visible = bool_arg(p_visible);
	call_engine_void(canvas_item_set_visible_method, p_item, { &visible });
}

void canvas_item_set_modulate(GDExtensionObjectPtr p_item, const Color &p_color) {
	call_engine_void(canvas_item_set_modulate_method, p_item, { &p_color });
}

void control_set_v_size_flags(GDExtensionObjectPtr p_control, int64_t p_flags) {
	// p_flags is a Control.SizeFlags value, for example SIZE_EXPAND_FILL (3), passed as a 64-bit
	// int.
	call_engine_void(control_set_v_size_flags_method, p_control, { &p_flags });
}

void control_set_h_size_flags(GDExtensionObjectPtr p_control, int64_t p_flags) {
	call_engine_void(control_set_h_size_flags_method, p_control, { &p_flags });
}

void control_set_custom_minimum_size(GDExtensionObjectPtr p_control, const Vector2 &p_size) {
	call_engine_void(control_set_custom_minimum_size_method, p_control, { &p_size });
}

void control_set_tooltip_text(GDExtensionObjectPtr p_control, const String &p_text) {
	// A String goes as the address of its engine storage, so it must stay alive until the call
	// returns, which the reference parameter ensures.
	call_engine_void(control_set_tooltip_text_method, p_control, { p_text.ptr() });
}

void control_set_theme_type_variation(GDExtensionObjectPtr p_control, const StringName &p_type) {
	call_engine_void(control_set_theme_type_variation_method, p_control, { p_type.ptr() });
}

Ref control_get_theme_icon(GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type) {
	// Ref::adopt takes over the reference the engine counted for the returned icon instead of
	// adding one. When the call does nothing, the pointer stays null and the Ref is empty.
	return Ref::adopt(call_engine<GDExtensionObjectPtr>(
			control_get_theme_icon_method, p_control, { p_name.ptr(), p_theme_type.ptr() }));
}

void tab_bar_set_clip_tabs(GDExtensionObjectPtr p_bar, bool p_clip) {
	const GDExtensionBool clip = bool_arg(p_clip);
	call_engine_void(tab_bar_set_clip_tabs_method, p_bar, { &clip });
}

void tab_bar_set_max_tab_width(GDExtensionObjectPtr p_bar, int64_t p_width) {
	call_engine_void(tab_bar_set_max_tab_width_method, p_bar, { &p_width });
}

void tab_bar_set_tab_close_display_policy(GDExtensionObjectPtr p_bar, int64_t p_policy) {
	call_engine_void(tab_bar_set_tab_close_display_policy_method, p_bar, { &p_policy });
}

void tab_bar_set_drag_to_rearrange_enabled(GDExtensionObjectPtr p_bar, bool p_enabled) {
	const GDExtensionBool enabled = bool_arg(p_enabled);
	call_engine_void(tab_bar_set_drag_to_rearrange_enabled_method, p_bar, { &enabled });
}

void tab_bar_add_tab(GDExtensionObjectPtr p_bar, const String &p_title) {
	// The icon argument is a null object pointer, passed by address like any other argument, so
	// the tab gets a title only.
	const GDExtensionObjectPtr no_icon = nullptr;
	call_engine_void(tab_bar_add_tab_method, p_bar, { p_title.ptr(), &no_icon });
}

void tab_bar_remove_tab(GDExtensionObjectPtr p_bar, int64_t p_tab) {
	call_engine_void(tab_bar_remove_tab_method, p_bar, { &p_tab });
}

int64_t tab_bar_get_tab_count(GDExtensionObjectPtr p_bar) {
	// No arguments: the default empty list is passed and the engine writes the count into a zeroed
	// int64_t, so a call that does nothing reads as 0 tabs.
	return call_engine<int64_t>(tab_bar_get_tab_count_method, p_bar);
}

int64_t tab_bar_get_current_tab(GDExtensionObjectPtr p_bar) {
	return call_engine<int64_t>(tab_bar_get_current_tab_method, p_bar);
}

void tab_bar_set_current_tab(GDExtensionObjectPtr p_bar, int64_t p_tab) {
	call_engine_void(tab_bar_set_current_tab_method, p_bar, { &p_tab });
}

void tab_bar_set_tab_title(GDExtensionObjectPtr p_bar, int64_t p_tab, const String &p_title) {
	call_engine_void(tab_bar_set_tab_title_method, p_bar, { &p_tab, p_title.ptr() });
}

void tab_bar_set_tab_metadata(GDExtensionObjectPtr p_bar, int64_t p_tab, const Variant &p_metadata) {
	// The metadata goes as a pointer to the Variant's own storage, so a Variant of any type can be
	// stored and read back by tab_bar_get_tab_metadata.
	call_engine_void(tab_bar_set_tab_metadata_method, p_bar, { &p_tab, p_metadata.ptr() });
}

Variant tab_bar_get_tab_metadata(GDExtensionObjectPtr p_bar, int64_t p_tab) {
	// call_engine_variant lets the engine write straight into a Variant, which stays
	// default-constructed when the call does nothing.
	return call_engine_variant(tab_bar_get_tab_metadata_method, p_bar, { &p_tab });
}

void button_set_text(GDExtensionObjectPtr p_button, const String &p_text) {
	call_engine_void(button_set_text_method, p_button, { p_text.ptr() });
}

void button_set_flat(GDExtensionObjectPtr p_button, bool p_flat) {
	const GDExtensionBool flat = bool_arg(p_flat);
	call_engine_void(button_set_flat_method, p_button, { &flat });
}

void button_set_button_icon(GDExtensionObjectPtr p_button, GDExtensionObjectPtr p_texture) {
	call_engine_void(button_set_button_icon_method, p_button, { &p_texture });
}

void label_set_text(GDExtensionObjectPtr p_label, const String &p_text) {
	call_engine_void(label_set_text_method, p_label, { p_text.ptr() });
}

void label_set_horizontal_alignment(GDExtensionObjectPtr p_label, int64_t p_alignment) {
	// Takes a HorizontalAlignment value, for example HORIZONTAL_ALIGNMENT_CENTER (1), passed as a
	// 64-bit int.
	call_engine_void(label_set_horizontal_alignment_method, p_label, { &p_alignment });
}

} // namespace godot
