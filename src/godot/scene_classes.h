// The engine calls a node of ours makes on itself while it runs: its Control and CanvasItem
// methods, key state from Input, deferred calls and signal connections of Object. Each goes through the engine's method
// bind of ("Class", "method", hash).
//
// Main thread only, like every engine call. Objects are borrowed: nothing here takes or
// releases a reference.
#pragma once

#include <cstdint>
#include <string_view>

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// Control.FocusMode
inline constexpr int64_t FOCUS_ALL = 2;
// Object.ConnectFlags
inline constexpr int64_t CONNECT_DEFERRED = 1;
// Key
inline constexpr int64_t KEY_ALT = 4194328;

// Control
void control_set_focus_mode(GDExtensionObjectPtr p_control, int64_t p_mode);
void control_set_clip_contents(GDExtensionObjectPtr p_control, bool p_enable);
Vector2 control_get_size(GDExtensionObjectPtr p_control);
void control_grab_focus(GDExtensionObjectPtr p_control, bool p_hide_focus = false);

// CanvasItem
RID canvas_item_get_canvas_item(GDExtensionObjectPtr p_item);
void canvas_item_queue_redraw(GDExtensionObjectPtr p_item);
void canvas_item_draw_rect(GDExtensionObjectPtr p_item, const Rect2 &p_rect, const Color &p_color, bool p_filled,
		double p_width, bool p_aa);
bool canvas_item_is_visible_in_tree(GDExtensionObjectPtr p_item);
Vector2 canvas_item_get_local_mouse_position(GDExtensionObjectPtr p_item);

// Input
bool input_is_key_pressed(int64_t p_keycode);

// Object
// Object.call_deferred of "emit_signal" with the signal's name and its one argument (none
// when null): the engine emits the signal at the end of the frame.
void object_emit_signal_deferred(GDExtensionObjectPtr p_object, const StringName &p_signal, const Variant *p_arg);
// Connects a signal of the object to a callable; the engine's Error code.
int64_t object_connect(
		GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable, int64_t p_flags);
bool object_is_connected(GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable);
// Removes a connection; the engine reports one that does not exist as an error.
void object_disconnect(GDExtensionObjectPtr p_object, std::string_view p_signal, const Callable &p_callable);

} // namespace godot
