#include "terminal/key_table.h"

namespace corvane {

namespace {

GhosttyKey offset_key(GhosttyKey p_first, int64_t p_offset) {
	return static_cast<GhosttyKey>(static_cast<int64_t>(p_first) + p_offset);
}

// Keys that give no character.
KeyMapping special(GhosttyKey p_key) {
	return KeyMapping{ p_key, 0 };
}

// Printable keys whose engine code is their unshifted character.
KeyMapping printable(int64_t p_keycode) {
	const auto same = [p_keycode](GhosttyKey p_key) { return KeyMapping{ p_key, static_cast<uint32_t>(p_keycode) }; };
	if (p_keycode >= '0' && p_keycode <= '9') {
		return same(offset_key(GHOSTTY_KEY_DIGIT_0, p_keycode - '0'));
	}
	if (p_keycode >= 'A' && p_keycode <= 'Z') {
		// The engine names letters by their capital; unshifted they give the small letter.
		return KeyMapping{ offset_key(GHOSTTY_KEY_A, p_keycode - 'A'), static_cast<uint32_t>(p_keycode - 'A' + 'a') };
	}
	switch (p_keycode) {
		case '`':
			return same(GHOSTTY_KEY_BACKQUOTE);
		case '\\':
			return same(GHOSTTY_KEY_BACKSLASH);
		case '[':
			return same(GHOSTTY_KEY_BRACKET_LEFT);
		case ']':
			return same(GHOSTTY_KEY_BRACKET_RIGHT);
		case ',':
			return same(GHOSTTY_KEY_COMMA);
		case '=':
			return same(GHOSTTY_KEY_EQUAL);
		case '-':
			return same(GHOSTTY_KEY_MINUS);
		case '.':
			return same(GHOSTTY_KEY_PERIOD);
		case '\'':
			return same(GHOSTTY_KEY_QUOTE);
		case ';':
			return same(GHOSTTY_KEY_SEMICOLON);
		case '/':
			return same(GHOSTTY_KEY_SLASH);
		case ' ':
			return same(GHOSTTY_KEY_SPACE);
		default:
			return KeyMapping{};
	}
}

} // namespace

KeyMapping key_mapping(int64_t p_keycode) {
	if (p_keycode < KEY_SPECIAL) {
		return printable(p_keycode);
	}
	if (p_keycode >= KEY_F1 && p_keycode <= KEY_F12) {
		return special(offset_key(GHOSTTY_KEY_F1, p_keycode - KEY_F1));
	}
	if (p_keycode >= KEY_KP_0 && p_keycode <= KEY_KP_9) {
		return KeyMapping{ offset_key(GHOSTTY_KEY_NUMPAD_0, p_keycode - KEY_KP_0),
			static_cast<uint32_t>('0' + (p_keycode - KEY_KP_0)) };
	}
	switch (p_keycode) {
		case KEY_ESCAPE:
			return special(GHOSTTY_KEY_ESCAPE);
		case KEY_TAB:
			return special(GHOSTTY_KEY_TAB);
		case KEY_BACKSPACE:
			return special(GHOSTTY_KEY_BACKSPACE);
		case KEY_ENTER:
			return special(GHOSTTY_KEY_ENTER);
		case KEY_KP_ENTER:
			return special(GHOSTTY_KEY_NUMPAD_ENTER);
		case KEY_INSERT:
			return special(GHOSTTY_KEY_INSERT);
		case KEY_DELETE:
			return special(GHOSTTY_KEY_DELETE);
		case KEY_HOME:
			return special(GHOSTTY_KEY_HOME);
		case KEY_END:
			return special(GHOSTTY_KEY_END);
		case KEY_LEFT:
			return special(GHOSTTY_KEY_ARROW_LEFT);
		case KEY_UP:
			return special(GHOSTTY_KEY_ARROW_UP);
		case KEY_RIGHT:
			return special(GHOSTTY_KEY_ARROW_RIGHT);
		case KEY_DOWN:
			return special(GHOSTTY_KEY_ARROW_DOWN);
		case KEY_PAGEUP:
			return special(GHOSTTY_KEY_PAGE_UP);
		case KEY_PAGEDOWN:
			return special(GHOSTTY_KEY_PAGE_DOWN);
		case KEY_KP_MULTIPLY:
			return KeyMapping{ GHOSTTY_KEY_NUMPAD_MULTIPLY, '*' };
		case KEY_KP_DIVIDE:
			return KeyMapping{ GHOSTTY_KEY_NUMPAD_DIVIDE, '/' };
		case KEY_KP_SUBTRACT:
			return KeyMapping{ GHOSTTY_KEY_NUMPAD_SUBTRACT, '-' };
		case KEY_KP_PERIOD:
			return KeyMapping{ GHOSTTY_KEY_NUMPAD_DECIMAL, '.' };
		case KEY_KP_ADD:
			return KeyMapping{ GHOSTTY_KEY_NUMPAD_ADD, '+' };
		default:
			return KeyMapping{};
	}
}

bool is_keypad_character(int64_t p_keycode) {
	return p_keycode >= KEY_KP_MULTIPLY && p_keycode <= KEY_KP_9;
}

} // namespace corvane
