#include "terminal/key_input.h"

#include <vector>

#include "terminal/emulator_ops.h"
#include "terminal/key_table.h"
#include "utf8.h"

namespace corvane {

namespace {

// Modifiers that do not turn a key into a command: Shift and Alt.
constexpr GhosttyMods TEXT_MODS = GHOSTTY_MODS_SHIFT | GHOSTTY_MODS_ALT;

bool is_scalar_value(int64_t p_code_point) {
	return p_code_point >= 0 && p_code_point < 0x110000 && !(p_code_point >= 0xD800 && p_code_point <= 0xDFFF);
}

bool is_printable(int64_t p_code_point) {
	return is_scalar_value(p_code_point) && p_code_point >= 32 && p_code_point != 127;
}

// X11's control form of an ASCII character (what XLookupString gives with Ctrl held).
std::optional<uint32_t> control_form(uint32_t p_char) {
	if (p_char == ' ' || p_char == '2') {
		return 0x00;
	}
	if (p_char >= '@' && p_char <= '~') {
		return p_char & 0x1F;
	}
	if (p_char >= '3' && p_char <= '7') {
		return p_char - '3' + 0x1B;
	}
	if (p_char == '8' || p_char == '?') {
		return 0x7F;
	}
	if (p_char == '/') {
		return 0x1F;
	}
	return std::nullopt;
}

} // namespace

GhosttyMods modifier_bits(const godot::ModifierKeys &p_keys) {
	GhosttyMods mods = 0;
	if (p_keys.shift) {
		mods |= GHOSTTY_MODS_SHIFT;
	}
	if (p_keys.ctrl) {
		mods |= GHOSTTY_MODS_CTRL;
	}
	if (p_keys.alt) {
		mods |= GHOSTTY_MODS_ALT;
	}
	if (p_keys.meta) {
		mods |= GHOSTTY_MODS_SUPER;
	}
	return mods;
}

GhosttyKeyAction key_action(const KeyInput &p_key) {
	if (p_key.echo) {
		return GHOSTTY_KEY_ACTION_REPEAT;
	}
	return p_key.pressed ? GHOSTTY_KEY_ACTION_PRESS : GHOSTTY_KEY_ACTION_RELEASE;
}

bool key_carries_text(const KeyInput &p_key) {
	return is_printable(p_key.unicode) && key_action(p_key) != GHOSTTY_KEY_ACTION_RELEASE &&
			(p_key.mods & ~TEXT_MODS) == 0;
}

std::optional<uint32_t> ctrl_character(const KeyInput &p_key) {
	if ((p_key.mods & GHOSTTY_MODS_CTRL) == 0 || (p_key.mods & GHOSTTY_MODS_SUPER) != 0 ||
			key_action(p_key) == GHOSTTY_KEY_ACTION_RELEASE) {
		return std::nullopt;
	}
	const uint32_t unshifted = key_mapping(p_key.keycode).unshifted;
	const uint32_t character = is_printable(p_key.unicode) ? static_cast<uint32_t>(p_key.unicode) : unshifted;
	if (character == 0) {
		return std::nullopt;
	}
	// X11 leaves the keypad's characters as they are.
	if (is_keypad_character(p_key.keycode)) {
		return character;
	}
	if (const std::optional<uint32_t> control = control_form(character)) {
		return control;
	}
	if (character >= 0x80 && unshifted >= 'a' && unshifted <= 'z') {
		return control_form(unshifted);
	}
	return character;
}

std::span<const uint8_t> encode_key(InputState &p_input, GhosttyTerminal p_terminal, const KeyInput &p_key) {
	const GhosttyKeyEvent event = p_input.key.event.get();
	const KeyMapping mapping = key_mapping(p_key.keycode);
	GhosttyMods mods = p_key.mods;
	std::optional<uint32_t> text;
	if (key_carries_text(p_key)) {
		text = static_cast<uint32_t>(p_key.unicode);
	} else if (const std::optional<uint32_t> control = ctrl_character(p_key);
			   control && !kitty_keyboard_on(p_terminal)) {
		// The encoder's legacy mode makes CSI u sequences of some of these (Ctrl+[ and
		// Ctrl+Shift+letter among them) that shells and most programs cannot read; xterm sends
		// the control character. Ctrl and Shift are used up in making it; Alt still prefixes ESC.
		text = control;
		mods &= GHOSTTY_MODS_ALT;
	}
	// Shift is used up in producing the (shifted) text; without text the encoder still sees it.
	const GhosttyMods consumed = text ? (mods & GHOSTTY_MODS_SHIFT) : 0;

	ghostty_key_event_set_action(event, key_action(p_key));
	ghostty_key_event_set_key(event, mapping.key);
	ghostty_key_event_set_mods(event, mods);
	ghostty_key_event_set_consumed_mods(event, consumed);
	ghostty_key_event_set_unshifted_codepoint(event, mapping.unshifted);
	if (text) {
		// The event borrows the bytes; the InputState keeps them until the next key.
		if (!p_input.key.text) {
			p_input.key.text.emplace();
			p_input.key.text->reserve(4);
		}
		p_input.key.text->clear();
		append_utf8(*p_input.key.text, *text);
		ghostty_key_event_set_utf8(
				event, reinterpret_cast<const char *>(p_input.key.text->data()), p_input.key.text->size());
	} else {
		p_input.key.text.reset();
		ghostty_key_event_set_utf8(event, nullptr, 0);
	}

	ghostty_key_encoder_setopt_from_terminal(p_input.key_encoder.get(), p_terminal);
	return encode_into_scratch(p_input.scratch, [&](char *p_out, size_t p_capacity, size_t *r_written) {
		return ghostty_key_encoder_encode(p_input.key_encoder.get(), event, p_out, p_capacity, r_written);
	});
}

} // namespace corvane
