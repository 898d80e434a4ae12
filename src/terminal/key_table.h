// The engine's key codes as the emulator's key encoder knows them: its physical key number
// and the code point the key gives without Shift. Pure; no thread rule.
#pragma once

#include <cstdint>

#include "vt/ghostty_vt.h"

namespace corvane {

// Engine key codes (the Key enum) the terminal looks at by name.
inline constexpr int64_t KEY_ESCAPE = 4194305;
inline constexpr int64_t KEY_TAB = 4194306;
inline constexpr int64_t KEY_BACKSPACE = 4194308;
inline constexpr int64_t KEY_ENTER = 4194309;
inline constexpr int64_t KEY_KP_ENTER = 4194310;
inline constexpr int64_t KEY_INSERT = 4194311;
inline constexpr int64_t KEY_DELETE = 4194312;
inline constexpr int64_t KEY_HOME = 4194317;
inline constexpr int64_t KEY_END = 4194318;
inline constexpr int64_t KEY_LEFT = 4194319;
inline constexpr int64_t KEY_UP = 4194320;
inline constexpr int64_t KEY_RIGHT = 4194321;
inline constexpr int64_t KEY_DOWN = 4194322;
inline constexpr int64_t KEY_PAGEUP = 4194323;
inline constexpr int64_t KEY_PAGEDOWN = 4194324;
inline constexpr int64_t KEY_F1 = 4194332;
inline constexpr int64_t KEY_F12 = 4194343;
inline constexpr int64_t KEY_KP_MULTIPLY = 4194433;
inline constexpr int64_t KEY_KP_DIVIDE = 4194434;
inline constexpr int64_t KEY_KP_SUBTRACT = 4194435;
inline constexpr int64_t KEY_KP_PERIOD = 4194436;
inline constexpr int64_t KEY_KP_ADD = 4194437;
inline constexpr int64_t KEY_KP_0 = 4194438;
inline constexpr int64_t KEY_KP_9 = 4194447;
inline constexpr int64_t KEY_C = 67;
inline constexpr int64_t KEY_V = 86;
// Codes at and above this name keys that are not characters.
inline constexpr int64_t KEY_SPECIAL = 4194304;

struct KeyMapping {
	GhosttyKey key = GHOSTTY_KEY_UNIDENTIFIED;
	// 0 for keys that give no character (Escape, the arrows, F1 ...).
	uint32_t unshifted = 0;

	bool operator==(const KeyMapping &) const = default;
};

// The mapping of an engine key code (`InputEventKey.get_keycode`, without modifier masks).
// Codes the table does not list (Backtab, the modifier and lock keys, F13 and above, the
// exclamation mark as its own key ...) give the unidentified key; they still reach the
// shell when they carry text.
KeyMapping key_mapping(int64_t p_keycode);

// The keypad's character keys: the operators, the period and the digits.
bool is_keypad_character(int64_t p_keycode);

} // namespace corvane
