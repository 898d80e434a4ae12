// Input events, their delivery to the GUI, the clipboard, editor shortcuts and key names:
// InputEventKey, InputEventMouseButton, InputEventMouseMotion and InputEventPanGesture with
// their getters and setters; Control.accept_event and the viewport's handled flag;
// DisplayServer's clipboard, primary selection and features; Shortcut and
// EditorSettings.get_shortcut; OS.find_keycode_from_string; theme and window-focus
// notifications. Modelled on the class reference; guesses are listed in README.md.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_impl.h"
#include "notifications.h"

namespace standin {

using namespace rt;

namespace {

// KeyModifierMask
constexpr int64_t KEY_MASK_SHIFT = 33554432;
constexpr int64_t KEY_MASK_ALT = 67108864;
constexpr int64_t KEY_MASK_META = 134217728;
constexpr int64_t KEY_MASK_CTRL = 268435456;
// Bit ORed into the codes of keys that have no printable character (Escape, arrows, F-keys) in
// KEY_NAMES and keycode_of_name. Printable keys use their character code instead.
constexpr int64_t KEY_SPECIAL = 4194304;
// DisplayServer.Feature
constexpr int64_t FEATURE_CLIPBOARD = 5;
// Used only by Engine::set_primary_clipboard_supported. has_feature reports this feature as off
// until a test stores a value under its feature_key.
constexpr int64_t FEATURE_CLIPBOARD_PRIMARY = 18;

// Fields of the objects modelled here, kept in Object::data under these names.
constexpr const char *INPUT_HANDLED = "input_handled"; // on the root viewport
// Both clipboards are strings in the DisplayServer singleton's data and read back as an empty
// string when never set. The DisplayServer methods and the Engine test accessors share these keys.
constexpr const char *CLIPBOARD = "clipboard"; // on the DisplayServer singleton
constexpr const char *CLIPBOARD_PRIMARY = "clipboard_primary";
// Holds a Dictionary of name and ObjectRef pairs. New pairs are appended rather than replacing old
// ones, so a name can appear more than once.
constexpr const char *SHORTCUTS = "shortcuts"; // on the EditorSettings object

// The data key for a per-feature override: feature 18 becomes "feature 18". has_feature falls back
// to its default when the key is absent.
std::string feature_key(int64_t p_feature) {
	return "feature " + std::to_string(p_feature);
}

// Returns a copy of the stored value, or p_default when the name was never set. It never inserts,
// so reading leaves data unchanged.
Value field(const Object *p_o, const std::string &p_name, Value p_default) {
	auto it = p_o->data.find(p_name);
	return it == p_o->data.end() ? p_default : it->second;
}

// A missing field reads as 0.
int64_t int_field(const Object *p_o, const std::string &p_name) {
	return field(p_o, p_name, Value(int64_t(0))).as_int();
}

// A missing field reads as false, so an event that never had "pressed" set counts as released.
bool bool_field(const Object *p_o, const std::string &p_name) {
	return field(p_o, p_name, Value(false)).as_bool();
}

// The modifier masks of the held modifiers (Ctrl as KEY_MASK_CTRL: the command-or-control
// remap is off, as it is by default).
int64_t modifiers_mask(const Object *p_o) {
	// Each flag is read on its own and ORed in, so holding Shift and Ctrl gives KEY_MASK_SHIFT |
	// KEY_MASK_CTRL whatever the order.
	int64_t mask = 0;
	if (bool_field(p_o, "shift_pressed")) {
		mask |= KEY_MASK_SHIFT;
	}
	if (bool_field(p_o, "alt_pressed")) {
		mask |= KEY_MASK_ALT;
	}
	if (bool_field(p_o, "meta_pressed")) {
		mask |= KEY_MASK_META;
	}
	if (bool_field(p_o, "ctrl_pressed")) {
		mask |= KEY_MASK_CTRL;
	}
	return mask;
}

// InputEvent.is_match with exact_match: events of the same class; keys by keycode (or by
// physical keycode when the keycode is not set), mouse buttons by index; modifiers equal.
bool events_match(EngineImpl &p_engine, const Object *p_shortcut_event, const Object *p_event) {
	// A missing event on either side means no match rather than an error.
	if (!p_shortcut_event || !p_event) {
		return false;
	}
	// The shortcut's class decides how to compare, and an event of another class never matches, so
	// a key shortcut never matches a mouse click.
	if (p_engine.inherits(p_shortcut_event->class_name(), "InputEventKey")) {
		if (!p_engine.inherits(p_event->class_name(), "InputEventKey")) {
			return false;
		}
		const int64_t keycode = int_field(p_shortcut_event, "keycode");
		const int64_t physical = int_field(p_shortcut_event, "physical_keycode");
		bool key_equal = false;
		// The logical keycode wins. When the shortcut sets it, the physical keycode is ignored.
		// When neither is set, key_equal stays false and nothing matches.
		if (keycode != 0) {
			key_equal = keycode == int_field(p_event, "keycode");
		} else if (physical != 0) {
			key_equal = physical == int_field(p_event, "physical_keycode");
		}
		// The whole masks must be equal, so a Ctrl+S shortcut does not match Ctrl+Shift+S.
		return key_equal && modifiers_mask(p_shortcut_event) == modifiers_mask(p_event);
	}
	if (p_engine.inherits(p_shortcut_event->class_name(), "InputEventMouseButton")) {
		return p_engine.inherits(p_event->class_name(), "InputEventMouseButton") &&
				int_field(p_shortcut_event, "button_index") == int_field(p_event, "button_index") &&
				modifiers_mask(p_shortcut_event) == modifiers_mask(p_event);
	}
	// Shortcut events of any other class (motion, gestures) never match.
	return false;
}

// Key names as the engine spells them (OS.get_keycode_string): the ones the class reference
// shows and those of the keys a terminal uses.
struct KeyName {
	const char *name;
	int64_t code;
};
// keycode_of_name searches this table in order, after the single-character and F-key forms. Names
// are compared without regard to case.
const KeyName KEY_NAMES[] = {
	{ "Escape", KEY_SPECIAL | 0x01 },
	{ "Tab", KEY_SPECIAL | 0x02 },
	{ "Backtab", KEY_SPECIAL | 0x03 },
	{ "Backspace", KEY_SPECIAL | 0x04 },
	{ "Enter", KEY_SPECIAL | 0x05 },
	{ "Kp Enter", KEY_SPECIAL | 0x06 },
	{ "Insert", KEY_SPECIAL | 0x07 },
	{ "Delete", KEY_SPECIAL | 0x08 },
	{ "Pause", KEY_SPECIAL | 0x09 },
	{ "Print", KEY_SPECIAL | 0x0A },
	{ "Home", KEY_SPECIAL | 0x0D },
	{ "End", KEY_SPECIAL | 0x0E },
	{ "Left", KEY_SPECIAL | 0x0F },
	{ "Up", KEY_SPECIAL | 0x10 },
	{ "Right", KEY_SPECIAL | 0x11 },
	{ "Down", KEY_SPECIAL | 0x12 },
	{ "PageUp", KEY_SPECIAL | 0x13 },
	{ "PageDown", KEY_SPECIAL | 0x14 },
	{ "Space", ' ' },
	{ "QuoteLeft", '`' },
	{ "Apostrophe", '\'' },
	{ "Comma", ',' },
	{ "Minus", '-' },
	{ "Period", '.' },
	{ "Slash", '/' },
	{ "Semicolon", ';' },
	{ "Equal", '=' },
	{ "BracketLeft", '[' },
	{ "BackSlash", '\\' },
	{ "BracketRight", ']' },
};

// Equality that ignores ASCII case, so "escape" matches "Escape". The sizes are compared first, so
// std::equal never reads past the end of p_b.
bool same_name(const std::string &p_a, const std::string &p_b) {
	return p_a.size() == p_b.size() && std::equal(p_a.begin(), p_a.end(), p_b.begin(), [](char p_x, char p_y) {
		return std::tolower(static_cast<unsigned char>(p_x)) == std::tolower(static_cast<unsigned char>(p_y));
	});
}

// Returns 0 for an unknown name. find_keycode_from_string treats 0 as failure.
int64_t keycode_of_name(const std::string &p_name) {
	if (p_name.size() == 1) {
		const unsigned char c = static_cast<unsigned char>(p_name[0]);
		// A letter maps to its uppercase character code, so "a" and "A" give the same keycode.
		if (std::isalpha(c)) {
			return std::toupper(c);
		}
		// A digit keeps its own character code.
		if (std::isdigit(c)) {
			return c;
		}
	}
	// Handles F1 to F12. "F3" gives digits "3" and so (KEY_SPECIAL | 0x1C) + 2. "F0", "F13" and
	// "Fx" fall through to the table, where they are not listed, so they yield 0.
	if ((p_name.size() == 2 || p_name.size() == 3) && (p_name[0] == 'F' || p_name[0] == 'f')) {
		const std::string digits = p_name.substr(1);
		if (std::all_of(digits.begin(), digits.end(),
					[](char p_c) { return std::isdigit(static_cast<unsigned char>(p_c)); })) {
			// Here digits holds one or two decimal characters, so std::stoi gets a valid number.
			const int n = std::stoi(digits);
			if (n >= 1 && n <= 12) {
				return (KEY_SPECIAL | 0x1C) + (n - 1);
			}
		}
	}
	for (const KeyName &k : KEY_NAMES) {
		if (same_name(p_name, k.name)) {
			return k.code;
		}
	}
	return 0;
}

int64_t modifier_of_name(const std::string &p_name) {
	if (same_name(p_name, "Shift")) {
		return KEY_MASK_SHIFT;
	}
	if (same_name(p_name, "Alt")) {
		return KEY_MASK_ALT;
	}
	if (same_name(p_name, "Ctrl")) {
		return KEY_MASK_CTRL;
	}
	if (same_name(p_name, "Meta")) {
		return KEY_MASK_META;
	}
	return 0;
}

// "Meta+Shift+P": modifiers joined by "+", the key last; 0 when any part is unknown.
int64_t find_keycode_from_string(const std::string &p_text) {
	// Splits on every '+': "Ctrl+Shift+A" gives [Ctrl, Shift, A]. An empty string gives one empty
	// part. A trailing '+' gives an empty last part, whose key lookup returns 0.
	std::vector<std::string> parts;
	size_t begin = 0;
	while (true) {
		const size_t plus = p_text.find('+', begin);
		parts.push_back(p_text.substr(begin, plus == std::string::npos ? std::string::npos : plus - begin));
		if (plus == std::string::npos) {
			break;
		}
		begin = plus + 1;
	}
	int64_t code = 0;
	// Every part except the last must be a modifier, and one unknown modifier makes the whole
	// result 0. A repeated modifier ORs into the same bit, so it changes nothing.
	for (size_t i = 0; i + 1 < parts.size(); ++i) {
		const int64_t mask = modifier_of_name(parts[i]);
		if (mask == 0) {
			return 0;
		}
		code |= mask;
	}
	const int64_t key = keycode_of_name(parts.back());
	// For example, "Meta+Shift+P" gives KEY_MASK_META | KEY_MASK_SHIFT | 'P'. An unknown key gives
	// 0 even when every modifier was valid.
	return key == 0 ? 0 : (code | key);
}

// The tree's root node serves as the viewport whose handled flag accept_event sets. It is null
// while there is no tree.
Object *root_viewport(EngineImpl &p_engine) {
	return p_engine.root;
}

// The Array of events of a Shortcut, as objects.
std::vector<Object *> shortcut_events(EngineImpl &p_engine, const Object *p_shortcut) {
	// Entries that are not objects are skipped. An id that get cannot resolve still adds a nullptr
	// to the list, which has_valid_event skips and events_match rejects.
	std::vector<Object *> events;
	const Value list = field(p_shortcut, "events", Value(Array{}));
	for (const Value &item : list.as<Array>().items) {
		if (item.is<ObjectRef>()) {
			events.push_back(p_engine.get(item.as_object()));
		}
	}
	return events;
}

// Registers a getter that returns the stored value or p_default, and a setter that stores its
// first argument as given. Both use the same data key, so the getter returns exactly what the
// setter stored.
void def_field_accessors(EngineImpl &p_engine, const char *p_cls, const char *p_getter, const char *p_setter,
		const char *p_field, Value p_default) {
	const std::string name = p_field;
	p_engine.engine_methods[{ p_cls, p_getter }] = [name, p_default](EngineCall &p_c) {
		return field(p_c.self, name, p_default);
	};
	p_engine.engine_methods[{ p_cls, p_setter }] = [name](EngineCall &p_c) {
		p_c.self->data[name] = p_c.args[0];
		return Value();
	};
}

// Collects ids first and resolves each one again just before notifying. A notification handler may
// free nodes or take them out of the tree, and such nodes are then skipped.
void send_to_tree(EngineImpl &p_engine, int p_what, bool p_controls_only) {
	std::vector<Object *> nodes;
	if (p_engine.root) {
		p_engine.collect_tree(p_engine.root, nodes);
	}
	std::vector<ObjectId> ids;
	for (Object *n : nodes) {
		// When p_controls_only is set, only nodes whose class inherits Control are notified.
		if (!p_controls_only || p_engine.inherits(n->class_name(), "Control")) {
			ids.push_back(n->id);
		}
	}
	for (ObjectId id : ids) {
		if (Object *n = p_engine.get(id); n && n->in_tree) {
			p_engine.notify(n, p_what);
		}
	}
}

} // namespace

// Binds each (class, method) pair to a lambda in engine_methods. Registering the same pair again
// replaces the earlier binding.
void register_input_event_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};
	auto fields = [&p_engine](const char *p_cls, const char *p_getter, const char *p_setter, const char *p_field,
						  Value p_default) {
		def_field_accessors(p_engine, p_cls, p_getter, p_setter, p_field, p_default);
	};

	// InputEvent and its modifiers
	def("InputEvent", "is_pressed", [](EngineCall &p_c) { return Value(bool_field(p_c.self, "pressed")); });
	// is_released is just the negation of the stored pressed flag, so a fresh event reads as
	// released.
	def("InputEvent", "is_released", [](EngineCall &p_c) { return Value(!bool_field(p_c.self, "pressed")); });
	def("InputEvent", "is_echo", [](EngineCall &p_c) { return Value(bool_field(p_c.self, "echo")); });
	// The argument is resolved to an object. If it does not resolve, events_match returns false.
	def("InputEvent", "is_match", [](EngineCall &p_c) {
		return Value(events_match(p_c.engine, p_c.self, p_c.engine.get(p_c.args[0].as_object())));
	});
	// Generates is_X_pressed and set_X_pressed for the four modifiers. They all use the
	// "X_pressed" keys that modifiers_mask reads.
	for (const char *modifier : { "shift", "ctrl", "alt", "meta" }) {
		const std::string getter = std::string("is_") + modifier + "_pressed";
		const std::string setter = std::string("set_") + modifier + "_pressed";
		const std::string name = std::string(modifier) + "_pressed";
		p_engine.engine_methods[{ "InputEventWithModifiers", getter }] = [name](EngineCall &p_c) {
			return Value(bool_field(p_c.self, name));
		};
		p_engine.engine_methods[{ "InputEventWithModifiers", setter }] = [name](EngineCall &p_c) {
			p_c.self->data[name] = p_c.args[0];
			return Value();
		};
	}
	def("InputEventWithModifiers", "get_modifiers_mask",
			[](EngineCall &p_c) { return Value(modifiers_mask(p_c.self)); });

	// InputEventKey
	def("InputEventKey", "set_pressed", [](EngineCall &p_c) {
		p_c.self->data["pressed"] = p_c.args[0];
		return Value();
	});
	def("InputEventKey", "set_echo", [](EngineCall &p_c) {
		p_c.self->data["echo"] = p_c.args[0];
		return Value();
	});
	fields("InputEventKey", "get_keycode", "set_keycode", "keycode", Value(int64_t(0)));
	fields("InputEventKey", "get_physical_keycode", "set_physical_keycode", "physical_keycode", Value(int64_t(0)));
	fields("InputEventKey", "get_key_label", "set_key_label", "key_label", Value(int64_t(0)));
	fields("InputEventKey", "get_unicode", "set_unicode", "unicode", Value(int64_t(0)));
	// Combines the stored keycode with the held modifiers: 'S' with Ctrl held gives 'S' |
	// KEY_MASK_CTRL. This is the same form find_keycode_from_string produces.
	def("InputEventKey", "get_keycode_with_modifiers",
			[](EngineCall &p_c) { return Value(int_field(p_c.self, "keycode") | modifiers_mask(p_c.self)); });
	def("InputEventKey", "get_physical_keycode_with_modifiers",
			[](EngineCall &p_c) { return Value(int_field(p_c.self, "physical_keycode") | modifiers_mask(p_c.self)); });

	// InputEventMouse, InputEventMouseButton, InputEventMouseMotion
	fields("InputEventMouse", "get_position", "set_position", "position", Value(Vector2{}));
	fields("InputEventMouse", "get_global_position", "set_global_position", "global_position", Value(Vector2{}));
	fields("InputEventMouse", "get_button_mask", "set_button_mask", "button_mask", Value(int64_t(0)));
	fields("InputEventMouseButton", "get_button_index", "set_button_index", "button_index", Value(int64_t(0)));
	// The engine's default factor is 1.0.
	fields("InputEventMouseButton", "get_factor", "set_factor", "factor", Value(1.0));
	fields("InputEventMouseButton", "is_double_click", "set_double_click", "double_click", Value(false));
	// Mouse buttons store pressed under the same key that InputEvent.is_pressed reads.
	def("InputEventMouseButton", "set_pressed", [](EngineCall &p_c) {
		p_c.self->data["pressed"] = p_c.args[0];
		return Value();
	});
	fields("InputEventMouseMotion", "get_relative", "set_relative", "relative", Value(Vector2{}));
	fields("InputEventMouseMotion", "get_velocity", "set_velocity", "velocity", Value(Vector2{}));

	// InputEventGesture, InputEventPanGesture
	fields("InputEventGesture", "get_position", "set_position", "position", Value(Vector2{}));
	fields("InputEventPanGesture", "get_delta", "set_delta", "delta", Value(Vector2{}));

	// Shortcut
	fields("Shortcut", "get_events", "set_events", "events", Value(Array{}));
	// Returns true as soon as one entry resolves to an object. The event's contents are not
	// checked.
	def("Shortcut", "has_valid_event", [](EngineCall &p_c) {
		for (Object *event : shortcut_events(p_c.engine, p_c.self)) {
			if (event) {
				return Value(true);
			}
		}
		return Value(false);
	});
	// Tries each shortcut event in order with exact matching, and any single match is enough.
	def("Shortcut", "matches_event", [](EngineCall &p_c) {
		const Object *event = p_c.engine.get(p_c.args[0].as_object());
		for (Object *candidate : shortcut_events(p_c.engine, p_c.self)) {
			if (events_match(p_c.engine, candidate, event)) {
				return Value(true);
			}
		}
		return Value(false);
	});

	// EditorSettings: shortcuts by name; the settings keep a reference to each.
	def("EditorSettings", "add_shortcut", [](EngineCall &p_c) {
		// Takes one reference on the shortcut on behalf of the settings. A null shortcut is
		// reported through engine_error, and nothing is stored.
		Object *shortcut = p_c.engine.get(p_c.args[1].as_object());
		if (!shortcut) {
			p_c.engine.engine_error("Parameter \"p_shortcut\" is null.");
			return Value();
		}
		++shortcut->refcount;
		// The dictionary is copied out, appended to and stored back. A second add under the same
		// name adds another pair instead of replacing the first.
		Dictionary all = field(p_c.self, SHORTCUTS, Value(Dictionary{})).as<Dictionary>();
		all.items.emplace_back(Value(p_c.args[0].as_string()), Value(ObjectRef{ shortcut->id }));
		p_c.self->data[SHORTCUTS] = Value(std::move(all));
		return Value();
	});
	def("EditorSettings", "has_shortcut", [](EngineCall &p_c) {
		const Value all = field(p_c.self, SHORTCUTS, Value(Dictionary{}));
		return Value(all.as<Dictionary>().find(Value(p_c.args[0].as_string())) != nullptr);
	});
	// Returns an empty ObjectRef when no pair with a resolvable shortcut carries the name.
	def("EditorSettings", "get_shortcut", [](EngineCall &p_c) {
		const Value all = field(p_c.self, SHORTCUTS, Value(Dictionary{}));
		// The last one added under a name wins.
		const auto &items = all.as<Dictionary>().items;
		for (auto it = items.rbegin(); it != items.rend(); ++it) {
			if (it->first == Value(p_c.args[0].as_string()) && p_c.engine.get(it->second.as_object())) {
				return it->second;
			}
		}
		return Value(ObjectRef{});
	});

	// OS
	def("OS", "find_keycode_from_string",
			[](EngineCall &p_c) { return Value(find_keycode_from_string(p_c.args[0].as_string())); });

	// DisplayServer
	def("DisplayServer", "clipboard_get",
			[](EngineCall &p_c) { return field(p_c.self, CLIPBOARD, Value(std::string())); });
	def("DisplayServer", "clipboard_set", [](EngineCall &p_c) {
		p_c.self->data[CLIPBOARD] = p_c.args[0];
		return Value();
	});
	// An empty string counts as no clipboard content.
	def("DisplayServer", "clipboard_has", [](EngineCall &p_c) {
		return Value(!field(p_c.self, CLIPBOARD, Value(std::string())).as_string().empty());
	});
	def("DisplayServer", "clipboard_get_primary",
			[](EngineCall &p_c) { return field(p_c.self, CLIPBOARD_PRIMARY, Value(std::string())); });
	def("DisplayServer", "clipboard_set_primary", [](EngineCall &p_c) {
		p_c.self->data[CLIPBOARD_PRIMARY] = p_c.args[0];
		return Value();
	});
	def("DisplayServer", "has_feature", [](EngineCall &p_c) {
		const int64_t feature = p_c.args[0].as_int();
		// A display with a clipboard unless a test says otherwise; everything else off.
		return field(p_c.self, feature_key(feature), Value(feature == FEATURE_CLIPBOARD));
	});

	// Control and Viewport: the handled flag of the input event being delivered.
	def("Control", "accept_event", [](EngineCall &p_c) {
		if (Object *root = root_viewport(p_c.engine)) {
			root->data[INPUT_HANDLED] = Value(true);
		}
		return Value();
	});
	def("Viewport", "set_input_as_handled", [](EngineCall &p_c) {
		p_c.self->data[INPUT_HANDLED] = Value(true);
		return Value();
	});
	def("Viewport", "is_input_handled", [](EngineCall &p_c) { return Value(bool_field(p_c.self, INPUT_HANDLED)); });
}

// --- the test API (standin/engine.h) ---------------------------------------------------

namespace {

// The object comes from construct, so it has an id that can be looked up by id.
Object *new_event(EngineImpl &p_impl, const char *p_cls) {
	Object *o = p_impl.construct(p_cls);
	// The test holds one reference, so that a reference the add-on gives back never frees it.
	o->refcount = 1;
	return o;
}

// All four flags are always written, so a modifier that is not held reads as an explicit false
// rather than a missing field.
void set_modifiers(Object *p_o, const Modifiers &p_mods) {
	p_o->data["shift_pressed"] = Value(p_mods.shift);
	p_o->data["ctrl_pressed"] = Value(p_mods.ctrl);
	p_o->data["alt_pressed"] = Value(p_mods.alt);
	p_o->data["meta_pressed"] = Value(p_mods.meta);
}

Object *display_server(EngineImpl &p_impl) {
	return p_impl.singleton("DisplayServer");
}

} // namespace

// Returns the new event's id. key_label is never set here, so it reads back as 0.
ObjectId Engine::make_key_event(const KeyEventSpec &p_key) {
	Object *o = new_event(*impl, "InputEventKey");
	o->data["keycode"] = Value(p_key.keycode);
	o->data["physical_keycode"] = Value(p_key.physical_keycode);
	o->data["unicode"] = Value(p_key.unicode);
	o->data["pressed"] = Value(p_key.pressed);
	o->data["echo"] = Value(p_key.echo);
	set_modifiers(o, p_key.mods);
	return o->id;
}

// The position also serves as the global position.
ObjectId Engine::make_mouse_button_event(const MouseButtonSpec &p_button) {
	Object *o = new_event(*impl, "InputEventMouseButton");
	o->data["button_index"] = Value(p_button.button_index);
	o->data["pressed"] = Value(p_button.pressed);
	o->data["position"] = Value(p_button.position);
	o->data["global_position"] = Value(p_button.position);
	o->data["factor"] = Value(p_button.factor);
	o->data["button_mask"] = Value(p_button.button_mask);
	o->data["double_click"] = Value(p_button.double_click);
	set_modifiers(o, p_button.mods);
	return o->id;
}

// As with buttons, the one position is stored as both the local and the global position.
ObjectId Engine::make_mouse_motion_event(Vector2 p_position, int64_t p_button_mask, const Modifiers &p_mods) {
	Object *o = new_event(*impl, "InputEventMouseMotion");
	o->data["position"] = Value(p_position);
	o->data["global_position"] = Value(p_position);
	o->data["button_mask"] = Value(p_button_mask);
	set_modifiers(o, p_mods);
	return o->id;
}

ObjectId Engine::make_pan_gesture_event(Vector2 p_position, Vector2 p_delta, const Modifiers &p_mods) {
	Object *o = new_event(*impl, "InputEventPanGesture");
	o->data["position"] = Value(p_position);
	o->data["delta"] = Value(p_delta);
	set_modifiers(o, p_mods);
	return o->id;
}

// Pointer events (mouse or gesture) go to p_target, and all others to the focus owner. Returns
// false without delivering when the event or root is missing, or the target is missing, out of the
// tree or not visible.
bool Engine::push_input(ObjectId p_event, ObjectId p_target) {
	EngineImpl &e = *impl;
	Object *event = e.get(p_event);
	if (!event || !e.root) {
		return false;
	}
	const bool pointer =
			e.inherits(event->class_name(), "InputEventMouse") || e.inherits(event->class_name(), "InputEventGesture");
	// A pointer event with p_target 0 also falls back to the focus owner.
	Object *target = pointer && p_target ? e.get(p_target) : e.focus_owner;
	// Cleared before the early returns, so a flag left over from earlier input is never reported.
	e.root->data[INPUT_HANDLED] = Value(false);
	if (!target || !target->in_tree || !e.is_visible_in_tree(target)) {
		return false;
	}
	// Delivered only through the target's _gui_input, with no propagation to its parents.
	e.call_virtual(target, "_gui_input", { Value(ObjectRef{ p_event }) }, nullptr);
	const bool handled = bool_field(e.root, INPUT_HANDLED);
	// Reset after reading, so an accept_event call outside delivery cannot change the result of
	// the next push_input.
	e.root->data[INPUT_HANDLED] = Value(false);
	return handled;
}

void Engine::set_clipboard(const std::string &p_text) {
	display_server(*impl)->data[CLIPBOARD] = Value(p_text);
}

std::string Engine::clipboard() const {
	return field(display_server(*impl), CLIPBOARD, Value(std::string())).as_string();
}

std::string Engine::primary_clipboard() const {
	return field(display_server(*impl), CLIPBOARD_PRIMARY, Value(std::string())).as_string();
}

// Stores an override that DisplayServer.has_feature reads. Without an override, has_feature
// reports only FEATURE_CLIPBOARD as supported.
void Engine::set_display_feature(int64_t p_feature, bool p_supported) {
	display_server(*impl)->data[feature_key(p_feature)] = Value(p_supported);
}

void Engine::set_primary_clipboard_supported(bool p_supported) {
	set_display_feature(FEATURE_CLIPBOARD_PRIMARY, p_supported);
}

// Does nothing when there is no EditorSettings object. The ids are stored as given, without
// checking that they resolve. The pair is appended like add_shortcut, so get_shortcut returns the
// shortcut set last for a name.
void Engine::set_editor_shortcut(const std::string &p_name, const std::vector<ObjectId> &p_events) {
	Object *settings = impl->editor_settings_obj;
	if (!settings) {
		return;
	}
	Object *shortcut = impl->construct("Shortcut");
	Array events;
	for (ObjectId id : p_events) {
		events.items.push_back(Value(ObjectRef{ id }));
	}
	shortcut->data["events"] = Value(std::move(events));
	// This reference belongs to the settings. Unlike new_event, no reference is taken for the
	// test.
	++shortcut->refcount;
	Dictionary all = field(settings, SHORTCUTS, Value(Dictionary{})).as<Dictionary>();
	all.items.emplace_back(Value(p_name), Value(ObjectRef{ shortcut->id }));
	settings->data[SHORTCUTS] = Value(std::move(all));
}

// Only Control nodes receive the theme change.
void Engine::notify_theme_changed() {
	send_to_tree(*impl, NOTIFICATION_THEME_CHANGED, true);
}

// Every node in the tree receives the focus notification, not only controls.
void Engine::set_window_focused(bool p_focused) {
	send_to_tree(*impl, p_focused ? NOTIFICATION_WM_WINDOW_FOCUS_IN : NOTIFICATION_WM_WINDOW_FOCUS_OUT, false);
}

} // namespace standin
