#include "terminal/terminal_input.h"

#include "godot/engine_classes.h"
#include "godot/input_events.h"
#include "godot/object_calls.h"
#include "godot/scene_classes.h"
#include "terminal/font_size.h"
#include "terminal/input_host.h"
#include "terminal/key_road.h"
#include "terminal/mouse_road.h"
#include "terminal/shortcuts.h"
#include "terminal/state.h"
#include "terminal/terminal.h"

namespace corvane {

namespace {

class EngineInputHost : public InputHost {
public:
	EngineInputHost(Terminal &p_terminal, GDExtensionObjectPtr p_event) : terminal(p_terminal), event(p_event) {}

	bool editor_settings_available() override {
		return godot::engine_is_editor_hint() && static_cast<bool>(godot::editor_settings());
	}

	bool shortcut_matches(std::string_view p_name) override { return corvane::shortcut_matches(p_name, event); }

	std::string passthrough_shortcuts() override {
		const godot::RefHandle settings = godot::editor_settings();
		if (!settings) {
			return {};
		}
		const godot::Variant value = godot::editor_settings_get(settings.get(), SETTING_PASSTHROUGH_SHORTCUTS);
		if (value.type() != GDEXTENSION_VARIANT_TYPE_STRING) {
			return {};
		}
		return value.as_string().utf8();
	}

	int64_t keycode_from_string(std::string_view p_name) override { return godot::os_find_keycode_from_string(p_name); }

	bool font_shortcuts_enabled() override { return terminal.run_in_editor && godot::engine_is_editor_hint(); }

	void adjust_font_size(int32_t p_delta) override {
		if (terminal.state) {
			adjust_font_pt(*terminal.state, p_delta);
		}
	}

	std::string clipboard_text() override { return godot::display_server_clipboard_get(); }
	void set_clipboard_text(std::string_view p_text) override { godot::display_server_clipboard_set(p_text); }
	bool has_primary_selection() override {
		return godot::display_server_has_feature(godot::FEATURE_CLIPBOARD_PRIMARY);
	}
	void set_primary_selection(std::string_view p_text) override {
		godot::display_server_clipboard_set_primary(p_text);
	}

	void grab_focus() override { godot::control_grab_focus(terminal.get_owner(), false); }

private:
	Terminal &terminal;
	GDExtensionObjectPtr event;
};

GhosttyMods event_mods(GDExtensionObjectPtr p_event) {
	return modifier_bits(godot::input_event_modifiers(p_event));
}

Pointer pointer_of(godot::Vector2 p_position) {
	return Pointer{ p_position.x, p_position.y };
}

KeyInput read_key(GDExtensionObjectPtr p_event) {
	KeyInput key;
	key.keycode = godot::key_event_keycode(p_event);
	key.unicode = godot::key_event_unicode(p_event);
	key.keycode_with_modifiers = godot::key_event_keycode_with_modifiers(p_event);
	key.pressed = godot::input_event_is_pressed(p_event);
	key.echo = godot::input_event_is_echo(p_event);
	key.mods = event_mods(p_event);
	return key;
}

MouseButtonInput read_mouse_button(GDExtensionObjectPtr p_event) {
	MouseButtonInput button;
	button.index = godot::mouse_button_index(p_event);
	button.pressed = godot::input_event_is_pressed(p_event);
	button.factor = godot::mouse_button_factor(p_event);
	button.pointer = pointer_of(godot::mouse_event_position(p_event));
	button.mods = event_mods(p_event);
	return button;
}

MouseMotionInput read_mouse_motion(GDExtensionObjectPtr p_event) {
	MouseMotionInput motion;
	motion.pointer = pointer_of(godot::mouse_event_position(p_event));
	motion.mods = event_mods(p_event);
	motion.button_mask = godot::mouse_event_button_mask(p_event);
	return motion;
}

} // namespace

bool dispatch_input_event(Terminal &p_terminal, GDExtensionObjectPtr p_event) {
	State &state = *p_terminal.state;
	EngineInputHost host(p_terminal, p_event);
	switch (godot::input_event_kind(p_event)) {
		case godot::InputEventKind::KEY:
			return handle_key(state, host, read_key(p_event));
		case godot::InputEventKind::MOUSE_BUTTON:
			return handle_mouse_button(state, host, read_mouse_button(p_event));
		case godot::InputEventKind::MOUSE_MOTION:
			handle_mouse_motion(state, read_mouse_motion(p_event));
			return false;
		case godot::InputEventKind::PAN_GESTURE:
			return handle_pan(state, event_mods(p_event), godot::pan_gesture_delta(p_event).y,
					pointer_of(godot::gesture_position(p_event)));
		case godot::InputEventKind::OTHER:
			return false;
	}
	return false;
}

} // namespace corvane
