/*
 * Wraps the engine methods a terminal needs for input events, the clipboard, editor shortcuts and
 * key names as free functions over raw object pointers. Each method is a file-scope EngineMethod
 * keyed by class, method name, hash and level. The wrappers pass the receiver and pointers to
 * local argument storage to call_engine, call_engine_bool, call_engine_void or ptrcall, and
 * convert text between std::string and the engine String. Singleton receivers are fetched by name
 * through singleton() on every call. input_event_kind is the only function that tests class
 * membership, and the kind it returns tells which of the per-class getters apply to an event.
 */
#include "godot/input_events.h"

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

// Binds with identical signatures share a hash, as the no-argument bool getters here all do; the
// hash is passed with the names so the engine can match the bind's signature.
EngineMethod input_event_is_pressed_method("InputEvent", "is_pressed", 36873697, Level::CORE);
EngineMethod input_event_is_echo_method("InputEvent", "is_echo", 36873697, Level::CORE);
EngineMethod with_modifiers_is_shift_pressed("InputEventWithModifiers", "is_shift_pressed", 36873697, Level::CORE);
EngineMethod with_modifiers_is_ctrl_pressed("InputEventWithModifiers", "is_ctrl_pressed", 36873697, Level::CORE);
EngineMethod with_modifiers_is_alt_pressed("InputEventWithModifiers", "is_alt_pressed", 36873697, Level::CORE);
EngineMethod with_modifiers_is_meta_pressed("InputEventWithModifiers", "is_meta_pressed", 36873697, Level::CORE);
EngineMethod key_get_keycode("InputEventKey", "get_keycode", 1585896689, Level::CORE);
EngineMethod key_get_unicode("InputEventKey", "get_unicode", 3905245786, Level::CORE);
EngineMethod key_get_keycode_with_modifiers("InputEventKey", "get_keycode_with_modifiers", 1585896689, Level::CORE);
EngineMethod mouse_get_position("InputEventMouse", "get_position", 3341600327, Level::CORE);
EngineMethod mouse_get_button_mask("InputEventMouse", "get_button_mask", 2512161324, Level::CORE);
EngineMethod mouse_button_get_button_index("InputEventMouseButton", "get_button_index", 1132662608, Level::CORE);
EngineMethod mouse_button_get_factor("InputEventMouseButton", "get_factor", 1740695150, Level::CORE);
EngineMethod gesture_get_position("InputEventGesture", "get_position", 3341600327, Level::CORE);
EngineMethod pan_gesture_get_delta("InputEventPanGesture", "get_delta", 3341600327, Level::CORE);
EngineMethod os_find_keycode_from_string_method("OS", "find_keycode_from_string", 1084858572, Level::CORE);
EngineMethod display_server_clipboard_get_method("DisplayServer", "clipboard_get", 201670096, Level::SERVERS);
EngineMethod display_server_clipboard_set_method("DisplayServer", "clipboard_set", 83702148, Level::SERVERS);
EngineMethod display_server_clipboard_set_primary_method(
		"DisplayServer", "clipboard_set_primary", 83702148, Level::SERVERS);
EngineMethod display_server_has_feature_method("DisplayServer", "has_feature", 334065950, Level::SERVERS);
EngineMethod control_accept_event_method("Control", "accept_event", 3218959716, Level::SCENE);
EngineMethod shortcut_matches_event_method("Shortcut", "matches_event", 3738334489, Level::CORE);
EngineMethod editor_settings_get_shortcut_method("EditorSettings", "get_shortcut", 1149070301, Level::EDITOR);

// Resolves the class tag by name and then asks the engine to cast. A class name the engine does
// not know gives no tag, so the result is false without any cast being tried. The StringName is
// built anew on each call.
bool is_instance_of(GDExtensionObjectPtr p_object, const char *p_class) {
	const StringName name(p_class);
	void *tag = gdi().classdb_get_class_tag(name.ptr());
	return tag && gdi().object_cast_to(p_object, tag) != nullptr;
}

} // namespace

// Reads the reference's storage as one object pointer. A null p_ref, meaning no argument at all,
// also yields null instead of being dereferenced.
GDExtensionObjectPtr ref_argument_object(GDExtensionConstTypePtr p_ref) {
	return p_ref ? *static_cast<const GDExtensionObjectPtr *>(p_ref) : nullptr;
}

// A null event returns OTHER before any engine lookup. Otherwise up to four tag lookups and casts
// run in the order below, and the first match wins; for example, a mouse motion event costs three
// lookups.
InputEventKind input_event_kind(GDExtensionObjectPtr p_event) {
	if (!p_event) {
		return InputEventKind::OTHER;
	}
	if (is_instance_of(p_event, "InputEventKey")) {
		return InputEventKind::KEY;
	}
	if (is_instance_of(p_event, "InputEventMouseButton")) {
		return InputEventKind::MOUSE_BUTTON;
	}
	if (is_instance_of(p_event, "InputEventMouseMotion")) {
		return InputEventKind::MOUSE_MOTION;
	}
	if (is_instance_of(p_event, "InputEventPanGesture")) {
		return InputEventKind::PAN_GESTURE;
	}
	return InputEventKind::OTHER;
}

bool input_event_is_pressed(GDExtensionObjectPtr p_event) {
	return call_engine_bool(input_event_is_pressed_method, p_event);
}

bool input_event_is_echo(GDExtensionObjectPtr p_event) {
	return call_engine_bool(input_event_is_echo_method, p_event);
}

// Makes four separate engine calls, one per modifier. The event must derive from
// InputEventWithModifiers, which key, mouse button, mouse motion and pan gesture events all do.
ModifierKeys input_event_modifiers(GDExtensionObjectPtr p_event) {
	ModifierKeys keys;
	keys.shift = call_engine_bool(with_modifiers_is_shift_pressed, p_event);
	keys.ctrl = call_engine_bool(with_modifiers_is_ctrl_pressed, p_event);
	keys.alt = call_engine_bool(with_modifiers_is_alt_pressed, p_event);
	keys.meta = call_engine_bool(with_modifiers_is_meta_pressed, p_event);
	return keys;
}

int64_t key_event_keycode(GDExtensionObjectPtr p_event) {
	return call_engine<int64_t>(key_get_keycode, p_event);
}

int64_t key_event_unicode(GDExtensionObjectPtr p_event) {
	return call_engine<int64_t>(key_get_unicode, p_event);
}

// Returns the keycode with the modifier mask bits ORed in. This is the same form
// os_find_keycode_from_string returns, so the two values can be compared directly.
int64_t key_event_keycode_with_modifiers(GDExtensionObjectPtr p_event) {
	return call_engine<int64_t>(key_get_keycode_with_modifiers, p_event);
}

Vector2 mouse_event_position(GDExtensionObjectPtr p_event) {
	return call_engine<Vector2>(mouse_get_position, p_event);
}

int64_t mouse_event_button_mask(GDExtensionObjectPtr p_event) {
	return call_engine<int64_t>(mouse_get_button_mask, p_event);
}

int64_t mouse_button_index(GDExtensionObjectPtr p_event) {
	return call_engine<int64_t>(mouse_button_get_button_index, p_event);
}

double mouse_button_factor(GDExtensionObjectPtr p_event) {
	return call_engine<double>(mouse_button_get_factor, p_event);
}

Vector2 gesture_position(GDExtensionObjectPtr p_event) {
	return call_engine<Vector2>(gesture_get_position, p_event);
}

Vector2 pan_gesture_delta(GDExtensionObjectPtr p_event) {
	return call_engine<Vector2>(pan_gesture_get_delta, p_event);
}

void control_accept_event(GDExtensionObjectPtr p_control) {
	call_engine_void(control_accept_event_method, p_control);
}

// No arguments are passed; ptrcall writes the result straight into the local String through its
// pointer, and the text is then converted to UTF-8.
std::string display_server_clipboard_get() {
	String text;
	display_server_clipboard_get_method.ptrcall(singleton("DisplayServer"), {}, text.ptr());
	return text.utf8();
}

// The std::string_view is copied into an engine String that lives until the call returns, so the
// pointer passed to the engine stays valid for the whole call.
void display_server_clipboard_set(std::string_view p_text) {
	const String text(p_text);
	call_engine_void(display_server_clipboard_set_method, singleton("DisplayServer"), { text.ptr() });
}

void display_server_clipboard_set_primary(std::string_view p_text) {
	const String text(p_text);
	call_engine_void(display_server_clipboard_set_primary_method, singleton("DisplayServer"), { text.ptr() });
}

// The feature id is passed as a pointer to a 64-bit integer, the width ptrcall uses for enum
// arguments, for example FEATURE_CLIPBOARD_PRIMARY.
bool display_server_has_feature(int64_t p_feature) {
	return call_engine_bool(display_server_has_feature_method, singleton("DisplayServer"), { &p_feature });
}

// The receiver is the EditorSettings object the caller supplies, not a singleton, and the name is
// copied into a String that lives across the call.
RefHandle editor_settings_get_shortcut(GDExtensionObjectPtr p_settings, std::string_view p_name) {
	const String name(p_name);
	// A Ref<T> result arrives as the object pointer, carrying one reference for us.
	return RefHandle(
			call_engine<GDExtensionObjectPtr>(editor_settings_get_shortcut_method, p_settings, { name.ptr() }));
}

// The event is passed by the address of its pointer, because a Ref argument's storage is the
// object pointer itself; ref_argument_object reads the same layout on the incoming side.
bool shortcut_matches_event(GDExtensionObjectPtr p_shortcut, GDExtensionObjectPtr p_event) {
	return call_engine_bool(shortcut_matches_event_method, p_shortcut, { &p_event });
}

// OS is fetched as a singleton on every call, and the key name is copied into a String for the
// length of the call.
int64_t os_find_keycode_from_string(std::string_view p_name) {
	const String name(p_name);
	return call_engine<int64_t>(os_find_keycode_from_string_method, singleton("OS"), { name.ptr() });
}

} // namespace godot
