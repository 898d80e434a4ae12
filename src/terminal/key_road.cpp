#include "terminal/key_road.h"

#include <array>
#include <cstdint>
#include <utility>

#include "pty/unix/pty_session.h"
#include "terminal/clipboard.h"
#include "terminal/emulator_ops.h"
#include "terminal/key_table.h"
#include "terminal/state.h"

namespace corvane {

namespace {

constexpr GhosttyMods COMMAND_MODS = GHOSTTY_MODS_CTRL | GHOSTTY_MODS_ALT | GHOSTTY_MODS_SUPER;
constexpr GhosttyMods CTRL_SHIFT = GHOSTTY_MODS_CTRL | GHOSTTY_MODS_SHIFT;

// Terminals on Linux copy and paste with Ctrl+Shift+C and Ctrl+Shift+V, beside Super; on macOS
// Command (Meta here) does it alone.
#ifdef __APPLE__
constexpr bool CTRL_SHIFT_CLIPBOARD = false;
#else
constexpr bool CTRL_SHIFT_CLIPBOARD = true;
#endif

// Copy and paste are C and V held with Meta, or with Ctrl and Shift where the platform's
// terminals use that; other modifiers may be held too.
bool clipboard_chord(GhosttyMods p_mods) {
	return (p_mods & GHOSTTY_MODS_SUPER) != 0 || (CTRL_SHIFT_CLIPBOARD && (p_mods & CTRL_SHIFT) == CTRL_SHIFT);
}

// Characters with the Unicode White_Space property.
bool is_white_space(uint32_t p_code_point) {
	return (p_code_point >= 0x09 && p_code_point <= 0x0D) || p_code_point == 0x20 || p_code_point == 0x85 ||
			p_code_point == 0xA0 || p_code_point == 0x1680 || (p_code_point >= 0x2000 && p_code_point <= 0x200A) ||
			p_code_point == 0x2028 || p_code_point == 0x2029 || p_code_point == 0x202F || p_code_point == 0x205F ||
			p_code_point == 0x3000;
}

// The code point that starts at p_at and its length in bytes; a byte that starts no valid
// sequence counts as one non-space character.
std::pair<uint32_t, size_t> decode_at(std::string_view p_text, size_t p_at) {
	const auto byte = [&](size_t p_i) { return static_cast<uint8_t>(p_text[p_i]); };
	const uint8_t lead = byte(p_at);
	size_t length = 1;
	uint32_t code_point = lead;
	if (lead >= 0xC0 && lead < 0xE0) {
		length = 2;
		code_point = lead & 0x1F;
	} else if (lead >= 0xE0 && lead < 0xF0) {
		length = 3;
		code_point = lead & 0x0F;
	} else if (lead >= 0xF0 && lead < 0xF8) {
		length = 4;
		code_point = lead & 0x07;
	}
	if (length == 1 || p_at + length > p_text.size()) {
		return { lead < 0x80 ? lead : 0xFFFD, 1 };
	}
	for (size_t i = 1; i < length; ++i) {
		if ((byte(p_at + i) & 0xC0) != 0x80) {
			return { 0xFFFD, 1 };
		}
		code_point = (code_point << 6) | (byte(p_at + i) & 0x3F);
	}
	return { code_point, length };
}

// Start of the last code point before p_end.
size_t previous_start(std::string_view p_text, size_t p_end) {
	size_t at = p_end - 1;
	while (at > 0 && p_end - at < 4 && (static_cast<uint8_t>(p_text[at]) & 0xC0) == 0x80) {
		--at;
	}
	return at;
}

std::string_view trim_white_space(std::string_view p_text) {
	size_t begin = 0;
	while (begin < p_text.size()) {
		const auto [code_point, length] = decode_at(p_text, begin);
		if (!is_white_space(code_point)) {
			break;
		}
		begin += length;
	}
	size_t end = p_text.size();
	while (end > begin) {
		const size_t start = previous_start(p_text, end);
		const auto [code_point, length] = decode_at(p_text, start);
		if (start + length != end || !is_white_space(code_point)) {
			break;
		}
		end = start;
	}
	return p_text.substr(begin, end - begin);
}

bool is_paging_key(int64_t p_keycode) {
	return p_keycode == KEY_HOME || p_keycode == KEY_END || p_keycode == KEY_PAGEUP || p_keycode == KEY_PAGEDOWN;
}

// Shift with Home, End, PageUp or PageDown moves through the scrollback on the primary
// screen; true when it did. On the alternate screen (a full-screen program) the key is the
// program's.
bool page_scrollback(State &p_state, const KeyInput &p_key) {
	if (p_key.mods != GHOSTTY_MODS_SHIFT || !is_paging_key(p_key.keycode)) {
		return false;
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	if (alternate_screen_active(terminal).value_or(false)) {
		return false;
	}
	const intptr_t page = p_state.rows;
	switch (p_key.keycode) {
		case KEY_HOME:
			scroll_to_top(terminal);
			break;
		case KEY_END:
			scroll_to_bottom(terminal);
			break;
		case KEY_PAGEUP:
			scroll_rows(terminal, -page);
			break;
		default:
			scroll_rows(terminal, page);
			break;
	}
	p_state.dirty = true;
	return true;
}

// The font-size shortcut the key matches, as a step: +1, -1, or 0 for a reset.
std::optional<int32_t> font_step(InputHost &p_host) {
	const std::array<std::pair<std::string_view, int32_t>, 3> shortcuts = { {
			{ SHORTCUT_INCREASE_FONT, 1 },
			{ SHORTCUT_DECREASE_FONT, -1 },
			{ SHORTCUT_RESET_FONT, 0 },
	} };
	for (const auto &[name, step] : shortcuts) {
		if (p_host.shortcut_matches(name)) {
			return step;
		}
	}
	return std::nullopt;
}

// Encodes the key for the shell and sends it; a key that produced bytes ends the selection
// and brings the view back to the bottom.
bool send_key(State &p_state, const KeyInput &p_key) {
	if (p_state.child_exited) {
		return false;
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	const std::span<const uint8_t> bytes = encode_key(*p_state.input, terminal, p_key);
	if (!bytes.empty()) {
		write_pty(p_state.writer, bytes);
		clear_selection(terminal);
		scroll_to_bottom(terminal);
		p_state.dirty = true;
	}
	return true;
}

} // namespace

std::vector<std::string_view> passthrough_names(std::string_view p_setting) {
	std::vector<std::string_view> names;
	size_t begin = 0;
	while (begin <= p_setting.size()) {
		size_t comma = p_setting.find(',', begin);
		if (comma == std::string_view::npos) {
			comma = p_setting.size();
		}
		const std::string_view name = trim_white_space(p_setting.substr(begin, comma - begin));
		if (!name.empty()) {
			names.push_back(name);
		}
		begin = comma + 1;
	}
	return names;
}

bool leave_to_editor(InputHost &p_host, const KeyInput &p_key) {
	if ((p_key.mods & COMMAND_MODS) == 0 || !p_host.editor_settings_available()) {
		return false;
	}
	if (p_host.shortcut_matches(SHORTCUT_TOGGLE_PANEL)) {
		return true;
	}
	const std::string setting = p_host.passthrough_shortcuts();
	for (std::string_view name : passthrough_names(setting)) {
		if (p_host.keycode_from_string(name) == p_key.keycode_with_modifiers) {
			return true;
		}
	}
	return false;
}

bool handle_key(State &p_state, InputHost &p_host, const KeyInput &p_key) {
	if (leave_to_editor(p_host, p_key)) {
		return false;
	}
	if (!p_key.pressed) {
		return send_key(p_state, p_key);
	}
	const bool clipboard = clipboard_chord(p_key.mods);
	if (clipboard && p_key.keycode == KEY_C) {
		copy_selection(p_state.emulator.get(), false, p_host);
		return true;
	}
	if (clipboard && p_key.keycode == KEY_V) {
		if (!p_state.child_exited) {
			paste_clipboard(p_state, p_host);
			p_state.dirty = true;
		}
		return true;
	}
	if (p_host.font_shortcuts_enabled()) {
		if (const std::optional<int32_t> step = font_step(p_host)) {
			p_host.adjust_font_size(*step);
			return true;
		}
	}
	if (page_scrollback(p_state, p_key)) {
		return true;
	}
	return send_key(p_state, p_key);
}

} // namespace corvane
