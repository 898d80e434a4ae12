// Turning one key event into the bytes the shell receives: the emulator's key event is
// filled from what the engine reported (action, key, modifiers, unshifted code point, text)
// and the emulator's key encoder writes the sequence for the terminal's current modes
// (cursor-key mode, keypad mode, keyboard protocol).
//
// Main thread only. Works on the terminal's InputState, which it reuses for every key: the
// one key event, the encoder and the scratch buffer the bytes land in. The key text the event
// refers to is owned by the InputState and replaced on every key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "godot/input_events.h"
#include "terminal/input_state.h"
#include "vt/ghostty_vt.h"

namespace corvane {

// A key event as the engine reported it.
struct KeyInput {
	int64_t keycode = 0; // InputEventKey.get_keycode
	int64_t unicode = 0; // InputEventKey.get_unicode
	int64_t keycode_with_modifiers = 0; // InputEventKey.get_keycode_with_modifiers
	bool pressed = false;
	bool echo = false; // a repeat of a held key
	GhosttyMods mods = 0;
};

// The emulator's modifier bits for the held modifier keys: Shift 1, Ctrl 2, Alt 4, Meta 8.
GhosttyMods modifier_bits(const godot::ModifierKeys &p_keys);

// Release, press, or repeat for an echoed press.
GhosttyKeyAction key_action(const KeyInput &p_key);

// Whether the key's character goes along as text: a Unicode scalar value from the space on,
// not DEL, on a press or repeat, with no modifier but Shift and Alt held (Ctrl and Meta
// make the key a command).
bool key_carries_text(const KeyInput &p_key);

// The character a key held with Ctrl (and without Meta) sends in the legacy keyboard, as xterm
// sends it: the key's character (the engine's, as shifted; else the key's unshifted one) made
// a control character the X11 way: Ctrl with @ to ~ gives it less 0x40 or 0x60 (a letter of
// either case, [ \ ] ^ _ ` { | } ~), the space and 2 give NUL, 3 to 7 give ESC to 0x1F, 8 and ?
// give DEL, / gives 0x1F. A character without a control form (Ctrl+1, Ctrl+comma, a keypad
// key, a letter outside ASCII on a key that is no letter key) is sent itself; a letter outside
// ASCII on a letter key (a Cyrillic layout, say) gives the control character of the key's
// Latin letter. None on a release and for keys without a character (Enter, the arrows,
// F1 ...), whose sequences the encoder makes from the key.
std::optional<uint32_t> ctrl_character(const KeyInput &p_key);

// Fills the InputState's key event and encodes it for the terminal's modes. A key with Ctrl
// goes as its ctrl_character, with Ctrl used up, unless the program turned on the kitty
// keyboard protocol, whose sequences the encoder makes from the key and its modifiers. The
// bytes are a view of the scratch buffer, valid until the next encode; empty when the key
// produces nothing (a release without release reports, say) or the encoder failed.
std::span<const uint8_t> encode_key(InputState &p_input, GhosttyTerminal p_terminal, const KeyInput &p_key);

} // namespace corvane
