// Input events, shortcuts, key names and the clipboard of the stand-in, as the engine's class
// reference describes them.
#include <gtest/gtest.h>

#include "standin/engine.h"

namespace standin {
namespace {

// Builds a config with log echo turned off so test output holds no engine log lines. p_editor
// turns on the editor mode that the shortcut test needs to reach editor settings.
EngineConfig quiet(bool p_editor = false) {
	EngineConfig c;
	c.echo_log = false;
	c.editor = p_editor;
	return c;
}

// The instance id of an engine singleton.
ObjectId singleton_id(Engine &p_e, const char *p_name) {
	// Looks up three interface functions by name, as an extension would. It then resolves the
	// singleton through a StringName and returns its instance id, which is what Engine::call
	// takes.
	auto name_fn = reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8Chars>(
			p_e.proc_address("string_name_new_with_utf8_chars"));
	auto singleton_fn =
			reinterpret_cast<GDExtensionInterfaceGlobalGetSingleton>(p_e.proc_address("global_get_singleton"));
	auto id_fn = reinterpret_cast<GDExtensionInterfaceObjectGetInstanceId>(p_e.proc_address("object_get_instance_id"));
	// The StringName is written into an 8-byte, 8-aligned buffer, the size an opaque StringName
	// has across the interface.
	alignas(8) unsigned char n[8];
	name_fn(n, p_name);
	return id_fn(singleton_fn(n));
}

// Each modifier is a single power of two (2^25, 2^26, 2^27, 2^28), so ORing them onto a keycode
// never overlaps another modifier or the key part.
constexpr int64_t SHIFT = 33554432;
constexpr int64_t ALT = 67108864;
constexpr int64_t META = 134217728;
constexpr int64_t CTRL = 268435456;

TEST(KeyNames, FindKeycodeFromStringReadsModifiersAndTheKey) {
	Engine e(quiet());
	const ObjectId os = singleton_id(e, "OS");
	// Pairs an input string with the code find_keycode_from_string must return for it; 0 means no
	// match.
	struct Case {
		const char *name;
		int64_t code;
	};
	// Worked example: "Meta+Shift+P" expects 134217728 | 33554432 | 80 = 167772240. Lower-case
	// "ctrl+k" still parses. A trailing "+" with no key, an unknown modifier and an empty string
	// all give 0.
	const Case cases[] = {
		{ "C", 67 }, // the class reference's examples
		{ "Escape", 4194305 }, { "Shift+Tab", 37748738 }, { "Unknown", 0 }, { "Meta+Shift+P", META | SHIFT | 'P' },
		{ "Ctrl+K", CTRL | 'K' }, { "Alt+Left", ALT | 4194319 }, { "Ctrl+QuoteLeft", CTRL | '`' }, { "F12", 4194343 },
		{ "ctrl+k", CTRL | 'K' }, { "Ctrl+", 0 }, { "Hyper+K", 0 }, { "", 0 },
		{ " Ctrl+K", 0 }, // blanks are the caller's to trim
	};
	// Streaming c.name into the failure message names the case that failed.
	for (const Case &c : cases) {
		EXPECT_EQ(e.call(os, "find_keycode_from_string", { Value(c.name) }).as_int(), c.code) << c.name;
	}
}

TEST(InputEvents, AKeyEventReportsItsKeyTextAndModifiers) {
	Engine e(quiet());
	KeyEventSpec spec;
	spec.keycode = 'P';
	spec.unicode = 'P';
	spec.mods.shift = true;
	spec.mods.meta = true;
	// Only keycode, unicode and two modifiers are set. The assertions below show that the spec's
	// defaults make the event pressed and not an echo.
	const ObjectId key = e.make_key_event(spec);
	EXPECT_EQ(e.class_of(key), "InputEventKey");
	EXPECT_EQ(e.call(key, "get_keycode").as_int(), 'P');
	EXPECT_EQ(e.call(key, "get_unicode").as_int(), 'P');
	// The modifier bits are ORed onto the keycode: META | SHIFT | 'P' = 134217728 + 33554432 + 80.
	EXPECT_EQ(e.call(key, "get_keycode_with_modifiers").as_int(), META | SHIFT | 'P');
	EXPECT_TRUE(e.call(key, "is_pressed").as_bool());
	EXPECT_FALSE(e.call(key, "is_echo").as_bool());
	EXPECT_TRUE(e.call(key, "is_shift_pressed").as_bool());
	EXPECT_FALSE(e.call(key, "is_ctrl_pressed").as_bool());
	// Setting ctrl after creation must change the event itself, so the mask read next gains CTRL
	// on top of the two modifiers from the spec.
	e.call(key, "set_ctrl_pressed", { Value(true) });
	EXPECT_EQ(e.call(key, "get_modifiers_mask").as_int(), META | SHIFT | CTRL);
}

TEST(InputEvents, MouseAndGestureEventsReportWhereAndWhat) {
	Engine e(quiet());
	MouseButtonSpec spec;
	// Index, position and factor must come back exactly as given. A mouse button event must also
	// count as an InputEventWithModifiers.
	spec.button_index = 5;
	spec.position = Vector2{ 12, 34 };
	spec.factor = 0.25;
	const ObjectId wheel = e.make_mouse_button_event(spec);
	EXPECT_EQ(e.call(wheel, "get_button_index").as_int(), 5);
	EXPECT_EQ(e.call(wheel, "get_position").as<Vector2>(), (Vector2{ 12, 34 }));
	EXPECT_DOUBLE_EQ(e.call(wheel, "get_factor").as_float(), 0.25);
	EXPECT_TRUE(e.is_class(wheel, "InputEventWithModifiers"));

	// The second argument becomes the button mask; a motion event always reads as not pressed.
	const ObjectId motion = e.make_mouse_motion_event(Vector2{ 1, 2 }, 5);
	EXPECT_EQ(e.call(motion, "get_button_mask").as_int(), 5);
	EXPECT_FALSE(e.call(motion, "is_pressed").as_bool());

	// Modifiers{ true } sets only the first field and leaves the rest false; is_shift_pressed
	// below shows that field is shift.
	const ObjectId pan = e.make_pan_gesture_event(Vector2{ 3, 4 }, Vector2{ 0, -1.5f }, Modifiers{ true });
	EXPECT_EQ(e.call(pan, "get_delta").as<Vector2>(), (Vector2{ 0, -1.5f }));
	EXPECT_EQ(e.call(pan, "get_position").as<Vector2>(), (Vector2{ 3, 4 }));
	EXPECT_TRUE(e.call(pan, "is_shift_pressed").as_bool());

	// A fresh engine-made event has the engine's defaults.
	const ObjectId bare = e.instantiate("InputEventMouseButton");
	// Made by instantiate rather than from a spec, so factor 1.0 and button index 0 are the
	// engine's own defaults.
	EXPECT_DOUBLE_EQ(e.call(bare, "get_factor").as_float(), 1.0);
	EXPECT_EQ(e.call(bare, "get_button_index").as_int(), 0);
}

TEST(Shortcuts, AnEditorShortcutMatchesItsKeyWithExactlyItsModifiers) {
	// Editor mode is on because the shortcut is registered and read through editor settings.
	Engine e(quiet(true));
	KeyEventSpec toggle;
	toggle.keycode = '`';
	toggle.mods.ctrl = true;
	// Registers a single key event, Ctrl plus backquote, as the whole event list of the named
	// shortcut.
	e.set_editor_shortcut("corvane/toggle_terminal_panel", { e.make_key_event(toggle) });
	const ObjectId settings = e.editor_settings();
	// A known name must give a reference to a Shortcut object. An unknown name gives object id 0
	// rather than an error.
	const Value shortcut = e.call(settings, "get_shortcut", { Value("corvane/toggle_terminal_panel") });
	ASSERT_TRUE(shortcut.is<ObjectRef>());
	ASSERT_NE(shortcut.as_object(), 0u);
	EXPECT_EQ(e.class_of(shortcut.as_object()), "Shortcut");
	EXPECT_TRUE(e.call(settings, "has_shortcut", { Value("corvane/toggle_terminal_panel") }).as_bool());
	EXPECT_EQ(e.call(settings, "get_shortcut", { Value("corvane/none") }).as_object(), 0u);

	// Matching ignores pressed versus released. It needs the same key and exactly the shortcut's
	// modifiers, so an extra modifier, no modifier or another key all fail.
	struct Case {
		int64_t keycode;
		Modifiers mods;
		bool pressed;
		bool matches;
	};
	const Case cases[] = {
		{ '`', { false, true, false, false }, true, true },
		{ '`', { false, true, false, false }, false, true }, // a release matches too
		{ '`', { true, true, false, false }, true, false }, // an extra modifier
		{ '`', {}, true, false },
		{ 'A', { false, true, false, false }, true, false },
	};
	for (const Case &c : cases) {
		KeyEventSpec spec;
		spec.keycode = c.keycode;
		spec.mods = c.mods;
		spec.pressed = c.pressed;
		const ObjectId event = e.make_key_event(spec);
		EXPECT_EQ(e.call(shortcut.as_object(), "matches_event", { Value(ObjectRef{ event }) }).as_bool(), c.matches)
				<< c.keycode << " shift " << c.mods.shift << " pressed " << c.pressed;
	}
	MouseButtonSpec click;
	// A default mouse button event is not a key event, so it never matches a key shortcut.
	EXPECT_FALSE(e.call(shortcut.as_object(), "matches_event", { Value(ObjectRef{ e.make_mouse_button_event(click) }) })
						 .as_bool());
}

TEST(Clipboard, TheDisplayServerKeepsTheClipboardAndThePrimarySelection) {
	Engine e(quiet());
	const ObjectId display = singleton_id(e, "DisplayServer");
	// The clipboard starts empty. set_clipboard on the test side and clipboard_set on the
	// singleton write one store, so each side reads what the other wrote.
	EXPECT_EQ(e.call(display, "clipboard_get").as_string(), "");
	e.set_clipboard("from the test");
	EXPECT_EQ(e.call(display, "clipboard_get").as_string(), "from the test");
	e.call(display, "clipboard_set", { Value("from the add-on") });
	EXPECT_EQ(e.clipboard(), "from the add-on");
	// The primary selection is stored apart: setting it leaves the regular clipboard as it was.
	e.call(display, "clipboard_set_primary", { Value("selected") });
	EXPECT_EQ(e.primary_clipboard(), "selected");
	EXPECT_EQ(e.clipboard(), "from the add-on");

	// Feature 5 is on by default and 18 off. Test setup can flip each one, and has_feature then
	// reports the new state.
	EXPECT_TRUE(e.call(display, "has_feature", { Value(5) }).as_bool());
	EXPECT_FALSE(e.call(display, "has_feature", { Value(18) }).as_bool());
	e.set_primary_clipboard_supported(true);
	EXPECT_TRUE(e.call(display, "has_feature", { Value(18) }).as_bool());
	e.set_display_feature(5, false);
	EXPECT_FALSE(e.call(display, "has_feature", { Value(5) }).as_bool());
}

// push_input returns false when no control takes the event: first with no control at all, then
// with a control that was made but never added to the tree.
TEST(PushInput, NothingTakesAnEventWithoutAFocusedControlInTheTree) {
	Engine e(quiet());
	KeyEventSpec spec;
	spec.keycode = 'A';
	const ObjectId key = e.make_key_event(spec);
	EXPECT_FALSE(e.push_input(key));
	const ObjectId control = e.instantiate("Control");
	EXPECT_FALSE(e.push_input(e.make_mouse_motion_event(Vector2{}), control));
}

} // namespace
} // namespace standin
