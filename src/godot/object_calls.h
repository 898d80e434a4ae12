// Engine calls on objects, nodes and controls that the add-on makes by hand (outside its
// own classes): class names, notifications, deferred calls, the node tree, focus, windows
// and text editors. Each goes through the engine's method bind of ("Class", "method", hash).
// Main thread only. Object arguments and results are plain engine object pointers, null
// for none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// Object
std::string object_get_class(GDExtensionObjectPtr p_object);
bool object_is_class(GDExtensionObjectPtr p_object, std::string_view p_class);
void object_notification(GDExtensionObjectPtr p_object, int32_t p_what, bool p_reversed = false);
// Queues a call of the method by name with one argument, run when the engine processes
// deferred calls.
void object_call_deferred(GDExtensionObjectPtr p_object, std::string_view p_method, const Variant &p_arg);
uint64_t object_instance_id(GDExtensionObjectPtr p_object);
// The live object of that id, or null when it was freed (what is_instance_id_valid answers).
GDExtensionObjectPtr object_from_instance_id(uint64_t p_id);

// Node
GDExtensionObjectPtr node_get_parent(GDExtensionObjectPtr p_node);
GDExtensionObjectPtr node_get_viewport(GDExtensionObjectPtr p_node);
void node_set_process(GDExtensionObjectPtr p_node, bool p_enable);
Array node_find_children(GDExtensionObjectPtr p_node, std::string_view p_pattern, std::string_view p_type,
		bool p_recursive, bool p_owned);

// Viewport, Window (Control.grab_focus is in scene_classes.h)
GDExtensionObjectPtr viewport_gui_get_focus_owner(GDExtensionObjectPtr p_viewport);
bool window_is_visible(GDExtensionObjectPtr p_window);
bool window_is_exclusive(GDExtensionObjectPtr p_window);

// TextEdit: the counters that tell whether its text has unsaved edits.
int64_t text_edit_get_version(GDExtensionObjectPtr p_text_edit);
int64_t text_edit_get_saved_version(GDExtensionObjectPtr p_text_edit);

} // namespace godot
