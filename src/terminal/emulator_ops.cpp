#include "terminal/emulator_ops.h"

namespace corvane {

namespace {

void scroll_viewport(GhosttyTerminal p_terminal, GhosttyTerminalScrollViewportTag p_tag, intptr_t p_delta = 0) {
	GhosttyTerminalScrollViewport behavior{};
	behavior.tag = p_tag;
	behavior.value.delta = p_delta;
	ghostty_terminal_scroll_viewport(p_terminal, behavior);
}

uint16_t grid_extent(GhosttyTerminal p_terminal, GhosttyTerminalData p_data) {
	uint16_t value = 0;
	if (ghostty_terminal_get(p_terminal, p_data, &value) != GHOSTTY_SUCCESS) {
		return 0;
	}
	return value;
}

} // namespace

void clear_selection(GhosttyTerminal p_terminal) {
	ghostty_terminal_set(p_terminal, GHOSTTY_TERMINAL_OPT_SELECTION, nullptr);
}

void set_selection(GhosttyTerminal p_terminal, const GhosttySelection &p_selection) {
	ghostty_terminal_set(p_terminal, GHOSTTY_TERMINAL_OPT_SELECTION, &p_selection);
}

void scroll_to_top(GhosttyTerminal p_terminal) {
	scroll_viewport(p_terminal, GHOSTTY_SCROLL_VIEWPORT_TOP);
}

void scroll_to_bottom(GhosttyTerminal p_terminal) {
	scroll_viewport(p_terminal, GHOSTTY_SCROLL_VIEWPORT_BOTTOM);
}

void scroll_rows(GhosttyTerminal p_terminal, intptr_t p_rows) {
	scroll_viewport(p_terminal, GHOSTTY_SCROLL_VIEWPORT_DELTA, p_rows);
}

std::optional<bool> alternate_screen_active(GhosttyTerminal p_terminal) {
	GhosttyTerminalScreen screen = GHOSTTY_TERMINAL_SCREEN_PRIMARY;
	if (ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN, &screen) != GHOSTTY_SUCCESS) {
		return std::nullopt;
	}
	return screen != GHOSTTY_TERMINAL_SCREEN_PRIMARY;
}

bool mouse_tracking_on(GhosttyTerminal p_terminal) {
	bool on = false;
	return ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_MOUSE_TRACKING, &on) == GHOSTTY_SUCCESS && on;
}

bool kitty_keyboard_on(GhosttyTerminal p_terminal) {
	uint8_t flags = 0;
	return ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS, &flags) == GHOSTTY_SUCCESS &&
			flags != 0;
}

size_t scrollback_rows(GhosttyTerminal p_terminal) {
	size_t rows = 0;
	if (ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS, &rows) != GHOSTTY_SUCCESS) {
		return 0;
	}
	return rows;
}

uint16_t grid_columns(GhosttyTerminal p_terminal) {
	return grid_extent(p_terminal, GHOSTTY_TERMINAL_DATA_COLS);
}

uint16_t grid_rows(GhosttyTerminal p_terminal) {
	return grid_extent(p_terminal, GHOSTTY_TERMINAL_DATA_ROWS);
}

} // namespace corvane
