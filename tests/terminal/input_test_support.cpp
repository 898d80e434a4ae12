#include "input_test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "terminal/emulator_callbacks.h"
#include "terminal/key_table.h"
#include "vt/vt_handle.h"

namespace corvane::test {

namespace {

void make_non_blocking(int p_fd) {
	if (fcntl(p_fd, F_SETFL, fcntl(p_fd, F_GETFL) | O_NONBLOCK) != 0) {
		throw std::runtime_error("fcntl failed");
	}
}

// Engine modifier masks (KeyModifierMask).
constexpr int64_t MASK_SHIFT = 33554432;
constexpr int64_t MASK_ALT = 67108864;
constexpr int64_t MASK_META = 134217728;
constexpr int64_t MASK_CTRL = 268435456;

int64_t masks_of(GhosttyMods p_mods) {
	int64_t masks = 0;
	masks |= (p_mods & GHOSTTY_MODS_SHIFT) ? MASK_SHIFT : 0;
	masks |= (p_mods & GHOSTTY_MODS_CTRL) ? MASK_CTRL : 0;
	masks |= (p_mods & GHOSTTY_MODS_ALT) ? MASK_ALT : 0;
	masks |= (p_mods & GHOSTTY_MODS_SUPER) ? MASK_META : 0;
	return masks;
}

} // namespace

InputTerminal::InputTerminal(uint16_t p_cols, uint16_t p_rows, size_t p_scrollback) : owned(std::make_unique<State>()) {
	int fds[2];
	if (pipe(fds) != 0) {
		throw std::runtime_error("pipe failed");
	}
	shell_end = UniqueFd(fds[0]);
	make_non_blocking(fds[0]);
	make_non_blocking(fds[1]);
	State &s = *owned;
	s.writer = PtyWriter{ std::make_shared<const UniqueFd>(fds[1]), std::make_shared<PendingBuffer>() };

	auto terminal = make_terminal(p_cols, p_rows, p_scrollback);
	if (!terminal) {
		throw std::runtime_error("terminal: " + terminal.error().text());
	}
	s.emulator = std::move(*terminal);
	s.metrics.cell_width = CELL_WIDTH;
	s.metrics.cell_height = CELL_HEIGHT;
	s.cols = p_cols;
	s.rows = p_rows;
	s.applied_size = godot::Vector2{ p_cols * CELL_WIDTH + 8, p_rows * CELL_HEIGHT + 8 };
	s.pixel_size = 14;
	s.font_pt = 14;
	s.default_pt = 14;
	if (ghostty_terminal_resize(s.emulator.get(), p_cols, p_rows, static_cast<uint32_t>(CELL_WIDTH),
				static_cast<uint32_t>(CELL_HEIGHT)) != GHOSTTY_SUCCESS) {
		throw std::runtime_error("terminal resize failed");
	}
	s.shared_size = std::make_shared<SharedSize>(
			SharedSize{ static_cast<uint32_t>(CELL_WIDTH), static_cast<uint32_t>(CELL_HEIGHT), p_cols, p_rows });
	s.bell_flag = std::make_shared<bool>(false);
	s.scheme_cell = std::make_shared<uint32_t>(1);
	s.applied_scheme.dark = 1;
	s.callbacks = std::make_unique<EmulatorCallbacks>();
	s.callbacks->scheme_cell = s.scheme_cell;
	s.callbacks->writer = s.writer;
	s.callbacks->shared_size = s.shared_size;
	s.callbacks->bell_flag = s.bell_flag;
	if (!install_callbacks(s.emulator.get(), s.callbacks.get())) {
		throw std::runtime_error("callbacks failed");
	}
	auto input = new_input_state();
	if (!input) {
		throw std::runtime_error("input: " + input.error().text());
	}
	s.input = std::move(*input);
	s.dirty = false;
}

InputTerminal::~InputTerminal() = default;

void InputTerminal::feed(std::string_view p_bytes) {
	ghostty_terminal_vt_write(emulator(), reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
}

std::string InputTerminal::written() {
	std::string out;
	char buffer[4096];
	ssize_t n;
	while ((n = read(shell_end.get(), buffer, sizeof buffer)) > 0) {
		out.append(buffer, static_cast<size_t>(n));
	}
	return out;
}

std::string InputTerminal::row_text(uint32_t p_row) {
	uint16_t cols = 0;
	ghostty_terminal_get(emulator(), GHOSTTY_TERMINAL_DATA_COLS, &cols);
	GhosttySelection selection{};
	selection.size = sizeof(selection);
	for (auto [ref, col] :
			{ std::pair{ &selection.start, uint16_t(0) }, std::pair{ &selection.end, uint16_t(cols - 1) } }) {
		GhosttyPoint point{};
		point.tag = GHOSTTY_POINT_TAG_VIEWPORT;
		point.value.coordinate = GhosttyPointCoordinate{ col, p_row };
		ref->size = sizeof(GhosttyGridRef);
		if (ghostty_terminal_grid_ref(emulator(), point, ref) != GHOSTTY_SUCCESS) {
			return "<no row>";
		}
	}
	GhosttyTerminalSelectionFormatOptions options{};
	options.size = sizeof(options);
	options.emit = GHOSTTY_FORMATTER_FORMAT_PLAIN;
	options.trim = true;
	options.selection = &selection;
	uint8_t *bytes = nullptr;
	size_t length = 0;
	const GhosttyResult code = ghostty_terminal_selection_format_alloc(emulator(), nullptr, options, &bytes, &length);
	const VtBytes owned_bytes(bytes, length);
	if (code != GHOSTTY_SUCCESS) {
		return code == GHOSTTY_NO_VALUE ? "" : "<format failed>";
	}
	return std::string(reinterpret_cast<const char *>(owned_bytes.data()), owned_bytes.size());
}

Pointer InputTerminal::cell_centre(uint16_t p_col, uint32_t p_row) {
	return cell_point(p_col, p_row, 0.5f);
}

Pointer InputTerminal::cell_point(uint16_t p_col, uint32_t p_row, float p_across) {
	return Pointer{ 4 + (p_col + p_across) * CELL_WIDTH, 4 + (p_row + 0.5f) * CELL_HEIGHT };
}

bool RecordingHost::shortcut_matches(std::string_view p_name) {
	shortcuts_asked.emplace_back(p_name);
	for (const std::string &name : matching_shortcuts) {
		if (name == p_name) {
			return true;
		}
	}
	return false;
}

int64_t RecordingHost::keycode_from_string(std::string_view p_name) {
	auto it = key_names.find(p_name);
	return it == key_names.end() ? 0 : it->second;
}

KeyInput key_press(int64_t p_keycode, int64_t p_unicode, GhosttyMods p_mods) {
	KeyInput key;
	key.keycode = p_keycode;
	key.unicode = p_unicode;
	key.mods = p_mods;
	key.keycode_with_modifiers = p_keycode | masks_of(p_mods);
	key.pressed = true;
	return key;
}

KeyInput key_release(int64_t p_keycode, int64_t p_unicode, GhosttyMods p_mods) {
	KeyInput key = key_press(p_keycode, p_unicode, p_mods);
	key.pressed = false;
	return key;
}

} // namespace corvane::test
