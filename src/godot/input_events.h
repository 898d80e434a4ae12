// The engine calls behind a terminal's input: reading the input events the engine hands to
// `_gui_input`, accepting them, the display server's clipboard and primary selection, the
// editor's shortcuts and the engine's key-name parser. Each goes through the engine's method
// bind of ("Class", "method", hash).
//
// Main thread only, like every engine call. Event objects are borrowed from the engine for
// the length of the call that received them; nothing here takes a reference to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "godot/builtins.h"
#include "godot/engine_classes.h"

namespace godot {

// DisplayServer.Feature
inline constexpr int64_t FEATURE_CLIPBOARD_PRIMARY = 18;
// InputEventMouse button mask bits (MouseButtonMask)
inline constexpr int64_t MOUSE_BUTTON_MASK_LEFT = 1;
inline constexpr int64_t MOUSE_BUTTON_MASK_RIGHT = 2;
inline constexpr int64_t MOUSE_BUTTON_MASK_MIDDLE = 4;

// The object a Ref<T> argument of a virtual call holds (null for a null reference): the
// engine passes a pointer to the reference, whose storage is the object pointer.
GDExtensionObjectPtr ref_argument_object(GDExtensionConstTypePtr p_ref);

// Which of the event classes the terminal handles an event is, tested in this order.
enum class InputEventKind {
	KEY,
	MOUSE_BUTTON,
	MOUSE_MOTION,
	PAN_GESTURE,
	OTHER,
};
InputEventKind input_event_kind(GDExtensionObjectPtr p_event);

// InputEvent
bool input_event_is_pressed(GDExtensionObjectPtr p_event);
bool input_event_is_echo(GDExtensionObjectPtr p_event);

// InputEventWithModifiers
struct ModifierKeys {
	bool shift = false;
	bool ctrl = false;
	bool alt = false;
	bool meta = false;
};
ModifierKeys input_event_modifiers(GDExtensionObjectPtr p_event);

// InputEventKey
int64_t key_event_keycode(GDExtensionObjectPtr p_event);
int64_t key_event_unicode(GDExtensionObjectPtr p_event);
int64_t key_event_keycode_with_modifiers(GDExtensionObjectPtr p_event);

// InputEventMouse, InputEventMouseButton
Vector2 mouse_event_position(GDExtensionObjectPtr p_event);
int64_t mouse_event_button_mask(GDExtensionObjectPtr p_event);
int64_t mouse_button_index(GDExtensionObjectPtr p_event);
double mouse_button_factor(GDExtensionObjectPtr p_event);

// InputEventGesture, InputEventPanGesture
Vector2 gesture_position(GDExtensionObjectPtr p_event);
Vector2 pan_gesture_delta(GDExtensionObjectPtr p_event);

// Control: marks the event being handled as used, so it propagates no further.
void control_accept_event(GDExtensionObjectPtr p_control);

// DisplayServer
std::string display_server_clipboard_get();
void display_server_clipboard_set(std::string_view p_text);
void display_server_clipboard_set_primary(std::string_view p_text);
bool display_server_has_feature(int64_t p_feature);

// EditorSettings: the shortcut registered under the name (empty when there is none).
RefHandle editor_settings_get_shortcut(GDExtensionObjectPtr p_settings, std::string_view p_name);
// Shortcut
bool shortcut_matches_event(GDExtensionObjectPtr p_shortcut, GDExtensionObjectPtr p_event);

// OS: the key code with modifier masks for a key name such as "Ctrl+K"; 0 when unknown.
int64_t os_find_keycode_from_string(std::string_view p_name);

} // namespace godot
