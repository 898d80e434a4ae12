// Key events into bytes with the real emulator: the key table, what text a key carries, and
// what the encoder sends for the terminal's modes.

#include "terminal/key_input.h"
#include "terminal/key_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input_test_support.h"

namespace corvane {
namespace {

using test::InputTerminal;
using test::key_press;
using test::key_release;
using test::visible;

TEST(KeyTable, EngineKeysMapToTheEmulatorsKeyNumbersAndUnshiftedCharacters) {
	struct Case {
		int64_t keycode;
		int key;
		uint32_t unshifted;
	};
	const Case cases[] = {
		{ 96, 1, 96 }, // backquote
		{ 92, 2, 92 }, // backslash
		{ 91, 3, 91 }, // left bracket
		{ 93, 4, 93 }, // right bracket
		{ 44, 5, 44 }, // comma
		{ 48, 6, 48 }, // 0
		{ 57, 15, 57 }, // 9
		{ 61, 16, 61 }, // equal
		{ 65, 20, 97 }, // A gives a
		{ 90, 45, 122 }, // Z gives z
		{ 45, 46, 45 }, // minus
		{ 46, 47, 46 }, // period
		{ 39, 48, 39 }, // apostrophe
		{ 59, 49, 59 }, // semicolon
		{ 47, 50, 47 }, // slash
		{ 32, 63, 32 }, // space
		{ 4194305, 120, 0 }, // Escape
		{ 4194306, 64, 0 }, // Tab
		{ 4194308, 53, 0 }, // Backspace
		{ 4194309, 58, 0 }, // Enter
		{ 4194310, 97, 0 }, // keypad Enter
		{ 4194311, 72, 0 }, // Insert
		{ 4194312, 68, 0 }, // Delete
		{ 4194317, 71, 0 }, // Home
		{ 4194318, 69, 0 }, // End
		{ 4194319, 76, 0 }, // Left
		{ 4194320, 78, 0 }, // Up
		{ 4194321, 77, 0 }, // Right
		{ 4194322, 75, 0 }, // Down
		{ 4194323, 74, 0 }, // PageUp
		{ 4194324, 73, 0 }, // PageDown
		{ 4194332, 121, 0 }, // F1
		{ 4194343, 132, 0 }, // F12
		{ 4194433, 104, 42 }, // keypad multiply
		{ 4194434, 96, 47 }, // keypad divide
		{ 4194435, 107, 45 }, // keypad subtract
		{ 4194436, 95, 46 }, // keypad period
		{ 4194437, 90, 43 }, // keypad add
		{ 4194438, 80, 48 }, // keypad 0
		{ 4194447, 89, 57 }, // keypad 9
		// Not in the table: unidentified, no character.
		{ 4194307, 0, 0 }, // Backtab
		{ 4194325, 0, 0 }, // Shift
		{ 4194328, 0, 0 }, // Alt
		{ 4194344, 0, 0 }, // F13
		{ 33, 0, 0 }, // exclamation mark as its own key
		{ 64, 0, 0 }, // at sign
		{ 91 + 256, 0, 0 },
		{ 0, 0, 0 },
		{ -1, 0, 0 },
	};
	for (const Case &c : cases) {
		const KeyMapping mapping = key_mapping(c.keycode);
		EXPECT_EQ(static_cast<int>(mapping.key), c.key) << c.keycode;
		EXPECT_EQ(mapping.unshifted, c.unshifted) << c.keycode;
	}
}

TEST(KeyTable, EveryLetterDigitFunctionAndKeypadKeyIsInOrder) {
	for (int64_t i = 0; i < 26; ++i) {
		EXPECT_EQ(key_mapping('A' + i), (KeyMapping{ static_cast<GhosttyKey>(GHOSTTY_KEY_A + i), uint32_t('a' + i) }));
	}
	for (int64_t i = 0; i < 10; ++i) {
		EXPECT_EQ(key_mapping('0' + i),
				(KeyMapping{ static_cast<GhosttyKey>(GHOSTTY_KEY_DIGIT_0 + i), uint32_t('0' + i) }));
		EXPECT_EQ(key_mapping(KEY_KP_0 + i),
				(KeyMapping{ static_cast<GhosttyKey>(GHOSTTY_KEY_NUMPAD_0 + i), uint32_t('0' + i) }));
	}
	for (int64_t i = 0; i < 12; ++i) {
		EXPECT_EQ(key_mapping(KEY_F1 + i), (KeyMapping{ static_cast<GhosttyKey>(GHOSTTY_KEY_F1 + i), 0 }));
	}
	// The neighbours of the ranges that are no key of the table.
	for (int64_t code : { int64_t('@'), int64_t(':'), KEY_F1 - 1, KEY_F12 + 1, KEY_KP_9 + 1 }) {
		EXPECT_EQ(key_mapping(code), KeyMapping{}) << code;
	}
}

TEST(KeyText, OnlyPrintableScalarValuesOnPressOrRepeatWithoutCtrlOrMeta) {
	struct Case {
		int64_t unicode;
		GhosttyMods mods;
		bool pressed;
		bool echo;
		bool text;
	};
	const Case cases[] = {
		{ 'a', 0, true, false, true },
		{ 'A', GHOSTTY_MODS_SHIFT, true, false, true },
		{ 'a', GHOSTTY_MODS_ALT, true, false, true },
		{ 'A', GHOSTTY_MODS_SHIFT | GHOSTTY_MODS_ALT, true, false, true },
		{ 'a', 0, true, true, true }, // a repeat carries text
		{ 'a', 0, false, false, false }, // a release does not
		{ 'c', GHOSTTY_MODS_CTRL, true, false, false },
		{ 'c', GHOSTTY_MODS_SUPER, true, false, false },
		{ 'c', GHOSTTY_MODS_CTRL | GHOSTTY_MODS_SHIFT, true, false, false },
		{ ' ', 0, true, false, true },
		{ 31, 0, true, false, false },
		{ 127, 0, true, false, false },
		{ 0, 0, true, false, false },
		{ 0xE9, 0, true, false, true },
		{ 0x1F600, 0, true, false, true },
		{ 0x10FFFF, 0, true, false, true },
		{ 0x110000, 0, true, false, false },
		{ 0xD800, 0, true, false, false },
		{ 0xDFFF, 0, true, false, false },
		{ -65, 0, true, false, false },
	};
	for (const Case &c : cases) {
		KeyInput key = key_press('A', c.unicode, c.mods);
		key.pressed = c.pressed;
		key.echo = c.echo;
		EXPECT_EQ(key_carries_text(key), c.text) << c.unicode << " mods " << c.mods;
	}
}

TEST(KeyAction, EchoIsARepeatWhateverThePressedFlag) {
	KeyInput key = key_press('A', 'a');
	EXPECT_EQ(key_action(key), GHOSTTY_KEY_ACTION_PRESS);
	key.echo = true;
	EXPECT_EQ(key_action(key), GHOSTTY_KEY_ACTION_REPEAT);
	key.pressed = false;
	key.echo = false;
	EXPECT_EQ(key_action(key), GHOSTTY_KEY_ACTION_RELEASE);
}

TEST(ModifierBits, EachModifierHasItsOwnBit) {
	EXPECT_EQ(modifier_bits({}), 0);
	EXPECT_EQ(modifier_bits({ true, false, false, false }), 1);
	EXPECT_EQ(modifier_bits({ false, true, false, false }), 2);
	EXPECT_EQ(modifier_bits({ false, false, true, false }), 4);
	EXPECT_EQ(modifier_bits({ false, false, false, true }), 8);
	EXPECT_EQ(modifier_bits({ true, true, true, true }), 15);
}

// What the shell receives for a key in the terminal's default modes, or after `setup` was
// written to the terminal.
struct EncodeCase {
	const char *name;
	KeyInput key;
	std::string setup;
	std::string expected;
};

TEST(EncodeKey, TheShellReceivesTheEncodersBytesForTheCurrentModes) {
	const EncodeCase cases[] = {
		{ "a", key_press('A', 'a'), "", "a" },
		{ "Shift+A", key_press('A', 'A', GHOSTTY_MODS_SHIFT), "", "A" },
		{ "Ctrl+C", key_press('C', 'c', GHOSTTY_MODS_CTRL), "", "\x03" },
		{ "Ctrl+C without a character", key_press('C', 0, GHOSTTY_MODS_CTRL), "", "\x03" },
		{ "Alt+A keeps its text", key_press('A', 'a', GHOSTTY_MODS_ALT), "",
				"\x1b"
				"a" },
		{ "Enter", key_press(KEY_ENTER), "", "\r" },
		{ "Tab", key_press(KEY_TAB), "", "\t" },
		{ "Backspace", key_press(KEY_BACKSPACE), "", "\x7f" },
		{ "Escape", key_press(KEY_ESCAPE), "", "\x1b" },
		{ "Up", key_press(KEY_UP), "", "\x1b[A" },
		{ "Up in cursor-key mode", key_press(KEY_UP), "\x1b[?1h", "\x1bOA" },
		{ "Left in cursor-key mode", key_press(KEY_LEFT), "\x1b[?1h", "\x1bOD" },
		{ "Shift+Up", key_press(KEY_UP, 0, GHOSTTY_MODS_SHIFT), "", "\x1b[1;2A" },
		{ "PageUp", key_press(KEY_PAGEUP), "", "\x1b[5~" },
		{ "F1", key_press(KEY_F1), "", "\x1bOP" },
		{ "e acute", key_press(0, 0xE9), "", "\xc3\xa9" },
		{ "emoji", key_press(0, 0x1F600), "", "\xf0\x9f\x98\x80" },
		{ "exclamation mark as its own key", key_press(33, '!', GHOSTTY_MODS_SHIFT), "", "!" },
		{ "release without release reports", key_release('A', 'a'), "", "" },
		{ "release with release reports", key_release('A', 'a'), "\x1b[>10u", "\x1b[97;1:3u" },
		{ "unknown key without text", key_press(4194325), "", "" },
	};
	for (const EncodeCase &c : cases) {
		InputTerminal terminal;
		terminal.feed(c.setup);
		const std::span<const uint8_t> bytes = encode_key(terminal.input(), terminal.emulator(), c.key);
		EXPECT_EQ(visible(std::string(bytes.begin(), bytes.end())), visible(c.expected)) << c.name;
	}
}

TEST(CtrlCharacter, KeysHeldWithCtrlGiveTheCharacterXtermSends) {
	constexpr GhosttyMods CTRL = GHOSTTY_MODS_CTRL;
	constexpr GhosttyMods CTRL_SHIFT = GHOSTTY_MODS_CTRL | GHOSTTY_MODS_SHIFT;
	struct Case {
		const char *name;
		KeyInput key;
		std::optional<uint32_t> character;
	};
	const Case cases[] = {
		{ "Ctrl+[", key_press('[', '[', CTRL), 0x1B },
		{ "Ctrl+Shift+[ ({)", key_press('[', '{', CTRL_SHIFT), 0x1B },
		{ "Ctrl+A", key_press('A', 'a', CTRL), 0x01 },
		{ "Ctrl+Shift+A", key_press('A', 'A', CTRL_SHIFT), 0x01 },
		{ "Ctrl+Alt+A", key_press('A', 'a', CTRL | GHOSTTY_MODS_ALT), 0x01 },
		{ "Ctrl+Space", key_press(' ', ' ', CTRL), 0x00 },
		{ "Ctrl+2", key_press('2', '2', CTRL), 0x00 },
		{ "Ctrl+Shift+2 (@)", key_press('2', '@', CTRL_SHIFT), 0x00 },
		{ "Ctrl+7", key_press('7', '7', CTRL), 0x1F },
		{ "Ctrl+?", key_press('/', '?', CTRL_SHIFT), 0x7F },
		{ "Ctrl+1", key_press('1', '1', CTRL), '1' },
		{ "Ctrl+Shift+1 (!)", key_press('1', '!', CTRL_SHIFT), '!' },
		{ "Ctrl+minus", key_press('-', '-', CTRL), '-' },
		// Without the engine's character, the key's own.
		{ "Ctrl+] without a character", key_press(']', 0, CTRL), 0x1D },
		// The keypad's characters have no control form.
		{ "Ctrl+keypad divide", key_press(KEY_KP_DIVIDE, '/', CTRL), '/' },
		{ "Ctrl+keypad 3", key_press(KEY_KP_0 + 3, '3', CTRL), '3' },
		// A Cyrillic layout's letter on the C key, and a letter on a key that is no letter.
		{ "Ctrl+C as es", key_press('C', 0x0441, CTRL), 0x03 },
		{ "Ctrl+e acute", key_press(0, 0xE9, CTRL), 0xE9 },
		// Not a Ctrl character at all.
		{ "no Ctrl", key_press('[', '['), std::nullopt },
		{ "Shift only", key_press('A', 'A', GHOSTTY_MODS_SHIFT), std::nullopt },
		{ "Meta with Ctrl", key_press('[', '[', CTRL | GHOSTTY_MODS_SUPER), std::nullopt },
		{ "a release", key_release('[', '[', CTRL), std::nullopt },
		{ "Ctrl+Up", key_press(KEY_UP, 0, CTRL), std::nullopt },
		{ "Ctrl+Enter", key_press(KEY_ENTER, 0, CTRL), std::nullopt },
		{ "Ctrl alone", key_press(4194326, 0, CTRL), std::nullopt },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ctrl_character(c.key), c.character) << c.name;
	}
	KeyInput repeat = key_press('[', '[', CTRL);
	repeat.echo = true;
	EXPECT_EQ(ctrl_character(repeat), 0x1Bu);
}

// Every Ctrl key xterm (379, default resources) turns into a control character, and a sample
// of those it sends as they are, as captured from it under Xvfb; what the engine reports for
// each (key code and character) as Godot's X11 display server reports it.
TEST(EncodeKey, CtrlKeysSendWhatXtermSends) {
	constexpr GhosttyMods CTRL = GHOSTTY_MODS_CTRL;
	constexpr GhosttyMods CTRL_SHIFT = GHOSTTY_MODS_CTRL | GHOSTTY_MODS_SHIFT;
	const EncodeCase cases[] = {
		{ "Ctrl+[", key_press('[', '[', CTRL), "", "\x1b" },
		{ "Ctrl+\\", key_press('\\', '\\', CTRL), "", "\x1c" },
		{ "Ctrl+]", key_press(']', ']', CTRL), "", "\x1d" },
		{ "Ctrl+^", key_press('6', '^', CTRL_SHIFT), "", "\x1e" },
		{ "Ctrl+_", key_press('-', '_', CTRL_SHIFT), "", "\x1f" },
		{ "Ctrl+@", key_press('2', '@', CTRL_SHIFT), "", std::string(1, '\0') },
		{ "Ctrl+Space", key_press(' ', ' ', CTRL), "", std::string(1, '\0') },
		{ "Ctrl+Shift+Space", key_press(' ', ' ', CTRL_SHIFT), "", std::string(1, '\0') },
		{ "Ctrl+`", key_press('`', '`', CTRL), "", std::string(1, '\0') },
		{ "Ctrl+~", key_press('`', '~', CTRL_SHIFT), "", "\x1e" },
		{ "Ctrl+/", key_press('/', '/', CTRL), "", "\x1f" },
		{ "Ctrl+?", key_press('/', '?', CTRL_SHIFT), "", "\x7f" },
		{ "Ctrl+2", key_press('2', '2', CTRL), "", std::string(1, '\0') },
		{ "Ctrl+3", key_press('3', '3', CTRL), "", "\x1b" },
		{ "Ctrl+4", key_press('4', '4', CTRL), "", "\x1c" },
		{ "Ctrl+5", key_press('5', '5', CTRL), "", "\x1d" },
		{ "Ctrl+6", key_press('6', '6', CTRL), "", "\x1e" },
		{ "Ctrl+7", key_press('7', '7', CTRL), "", "\x1f" },
		{ "Ctrl+8", key_press('8', '8', CTRL), "", "\x7f" },
		{ "Ctrl+9", key_press('9', '9', CTRL), "", "9" },
		{ "Ctrl+0", key_press('0', '0', CTRL), "", "0" },
		{ "Ctrl+1", key_press('1', '1', CTRL), "", "1" },
		{ "Ctrl+minus", key_press('-', '-', CTRL), "", "-" },
		{ "Ctrl+comma", key_press(',', ',', CTRL), "", "," },
		{ "Ctrl+Shift+semicolon", key_press(';', ':', CTRL_SHIFT), "", ":" },
		{ "Ctrl+{", key_press('[', '{', CTRL_SHIFT), "", "\x1b" },
		{ "Ctrl+|", key_press('\\', '|', CTRL_SHIFT), "", "\x1c" },
		{ "Ctrl+}", key_press(']', '}', CTRL_SHIFT), "", "\x1d" },
		{ "Ctrl+A", key_press('A', 'a', CTRL), "", "\x01" },
		{ "Ctrl+Shift+A", key_press('A', 'A', CTRL_SHIFT), "", "\x01" },
		{ "Ctrl+Shift+Z", key_press('Z', 'Z', CTRL_SHIFT), "", "\x1a" },
		{ "Ctrl+I", key_press('I', 'i', CTRL), "", "\t" },
		{ "Ctrl+Shift+I", key_press('I', 'I', CTRL_SHIFT), "", "\t" },
		{ "Ctrl+M", key_press('M', 'm', CTRL), "", "\r" },
		{ "Ctrl+keypad divide", key_press(KEY_KP_DIVIDE, '/', CTRL), "", "/" },
		// xterm's Alt sends 8-bit characters by default; with its metaSendsEscape (mode 1036,
		// which the emulator has on) an ESC goes first, as for every Alt key here.
		{ "Ctrl+Alt+[", key_press('[', '[', CTRL | GHOSTTY_MODS_ALT), "", "\x1b\x1b" },
		{ "Ctrl+Alt+A", key_press('A', 'a', CTRL | GHOSTTY_MODS_ALT), "", "\x1b\x01" },
		// Keys without a character keep the encoder's sequences.
		{ "Ctrl+Up", key_press(KEY_UP, 0, CTRL), "", "\x1b[1;5A" },
		// Without the engine's character the key's own is taken.
		{ "Ctrl+] without a character", key_press(']', 0, CTRL), "", "\x1d" },
		// In the application cursor-key and keypad modes the same.
		{ "Ctrl+[ in cursor-key mode", key_press('[', '[', CTRL), "\x1b[?1h\x1b=", "\x1b" },
	};
	for (const EncodeCase &c : cases) {
		InputTerminal terminal;
		terminal.feed(c.setup);
		const std::span<const uint8_t> bytes = encode_key(terminal.input(), terminal.emulator(), c.key);
		EXPECT_EQ(visible(std::string(bytes.begin(), bytes.end())), visible(c.expected)) << c.name;
	}
}

TEST(EncodeKey, UnderTheKittyProtocolCtrlKeysGoAsTheKeyWithItsModifiers) {
	constexpr GhosttyMods CTRL = GHOSTTY_MODS_CTRL;
	const EncodeCase cases[] = {
		{ "Ctrl+[", key_press('[', '[', CTRL), "\x1b[>1u", "\x1b[91;5u" },
		{ "Ctrl+Shift+A", key_press('A', 'A', CTRL | GHOSTTY_MODS_SHIFT), "\x1b[>1u", "\x1b[97;6u" },
		{ "Ctrl+A", key_press('A', 'a', CTRL), "\x1b[>1u", "\x1b[97;5u" },
		{ "Ctrl+2", key_press('2', '2', CTRL), "\x1b[>1u", "\x1b[50;5u" },
		{ "Ctrl+A, all keys as escapes", key_press('A', 'a', CTRL), "\x1b[>8u", "\x1b[97;5u" },
		// The alternate screen keeps flags of its own: here none.
		{ "Ctrl+[ on the alternate screen", key_press('[', '[', CTRL), "\x1b[>1u\x1b[?1049h", "\x1b" },
		// Popped off again: the legacy keyboard.
		{ "Ctrl+[ after the flags were popped", key_press('[', '[', CTRL), "\x1b[>1u\x1b[<u", "\x1b" },
	};
	for (const EncodeCase &c : cases) {
		InputTerminal terminal;
		terminal.feed(c.setup);
		const std::span<const uint8_t> bytes = encode_key(terminal.input(), terminal.emulator(), c.key);
		EXPECT_EQ(visible(std::string(bytes.begin(), bytes.end())), visible(c.expected)) << c.name;
	}
}

TEST(EncodeKey, ACtrlKeyGoesAsItsControlCharacterWithCtrlUsedUp) {
	InputTerminal terminal;
	const GhosttyKeyEvent event = terminal.input().key.event.get();
	const std::span<const uint8_t> bytes = encode_key(
			terminal.input(), terminal.emulator(), key_press('6', '^', GHOSTTY_MODS_CTRL | GHOSTTY_MODS_SHIFT));
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\x1e");
	EXPECT_EQ(ghostty_key_event_get_key(event), GHOSTTY_KEY_DIGIT_6);
	size_t length = 0;
	const char *text = ghostty_key_event_get_utf8(event, &length);
	EXPECT_EQ(std::string(text, length), "\x1e");
	ASSERT_TRUE(terminal.input().key.text.has_value());
	EXPECT_EQ(static_cast<const void *>(text), static_cast<const void *>(terminal.input().key.text->data()));
}

TEST(EncodeKey, ARepeatCarriesItsText) {
	InputTerminal terminal;
	KeyInput key = key_press('A', 'a');
	key.echo = true;
	const std::span<const uint8_t> bytes = encode_key(terminal.input(), terminal.emulator(), key);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a");
}

TEST(EncodeKey, TheKeyEventHoldsTheKeyAndItsOwnCopyOfTheText) {
	InputTerminal terminal;
	const GhosttyKeyEvent event = terminal.input().key.event.get();
	encode_key(terminal.input(), terminal.emulator(), key_press('A', 'A', GHOSTTY_MODS_SHIFT));
	EXPECT_EQ(ghostty_key_event_get_key(event), GHOSTTY_KEY_A);
	ASSERT_TRUE(terminal.input().key.text.has_value());
	EXPECT_EQ(std::string(terminal.input().key.text->begin(), terminal.input().key.text->end()), "A");
	size_t length = 0;
	const char *text = ghostty_key_event_get_utf8(event, &length);
	EXPECT_EQ(std::string(text, length), "A");
	EXPECT_EQ(static_cast<const void *>(text), static_cast<const void *>(terminal.input().key.text->data()));

	// A key without text drops the copy and the event's reference to it.
	encode_key(terminal.input(), terminal.emulator(), key_press('C', 'c', GHOSTTY_MODS_SUPER));
	EXPECT_FALSE(terminal.input().key.text.has_value());
	ghostty_key_event_get_utf8(event, &length);
	EXPECT_EQ(length, 0u);
}

TEST(EncodeIntoScratch, GrowsToTheSizeAskedForOnceAndNeverShrinks) {
	std::vector<uint8_t> scratch;
	scratch.reserve(64);
	int calls = 0;
	// An encoder that needs 100 bytes.
	auto needs_100 = [&](char *p_out, size_t p_capacity, size_t *r_written) {
		++calls;
		*r_written = 100;
		if (p_capacity < 100) {
			return GHOSTTY_OUT_OF_SPACE;
		}
		std::fill(p_out, p_out + 100, 'x');
		return GHOSTTY_SUCCESS;
	};
	std::span<const uint8_t> bytes = encode_into_scratch(scratch, needs_100);
	EXPECT_EQ(calls, 2);
	EXPECT_EQ(bytes.size(), 100u);
	EXPECT_GE(scratch.capacity(), 100u);

	auto two_bytes = [](char *p_out, size_t, size_t *r_written) {
		p_out[0] = 'o';
		p_out[1] = 'k';
		*r_written = 2;
		return GHOSTTY_SUCCESS;
	};
	bytes = encode_into_scratch(scratch, two_bytes);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ok");
	EXPECT_GE(scratch.capacity(), 100u);

	// Out of space twice, or any other error: nothing.
	calls = 0;
	auto never_enough = [&](char *, size_t p_capacity, size_t *r_written) {
		++calls;
		*r_written = p_capacity + 1;
		return GHOSTTY_OUT_OF_SPACE;
	};
	EXPECT_TRUE(encode_into_scratch(scratch, never_enough).empty());
	EXPECT_EQ(calls, 2);
	auto invalid = [](char *, size_t, size_t *r_written) {
		*r_written = 3;
		return GHOSTTY_INVALID_VALUE;
	};
	EXPECT_TRUE(encode_into_scratch(scratch, invalid).empty());
	EXPECT_TRUE(scratch.empty());
}

} // namespace
} // namespace corvane
