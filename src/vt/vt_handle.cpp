#include "vt/vt_handle.h"

namespace corvane {

void free_detached_selection_gesture(GhosttySelectionGesture p_gesture) {
	ghostty_selection_gesture_free(p_gesture, nullptr);
}

size_t scrollback_bytes_for(size_t p_lines, uint16_t p_cols, uint16_t p_rows) {
	if (p_lines == 0) {
		return 0;
	}
	// A page of the library holds rows of 8 bytes of row data and 8 per cell, plus about a tenth
	// for its tables: 9 bytes a cell and 9 a row. Output with many distinct styles or long
	// clusters fills pages faster (up to about twice as fast in measurements), so twice that.
	// The active area is counted in the limit, and the library prunes whole pages: two pages
	// more keep the last lines from falling short after a prune.
	const size_t row_bytes = 2 * (9 * static_cast<size_t>(p_cols) + 9);
	return (p_lines + p_rows) * row_bytes + SCROLLBACK_PAGE_SLACK;
}

VtStatus limit_scrollback(GhosttyTerminal p_terminal, size_t p_lines, uint16_t p_cols, uint16_t p_rows) {
	const size_t bytes = scrollback_bytes_for(p_lines, p_cols, p_rows);
	return vt_status(ghostty_terminal_set(p_terminal, GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_BYTES, &bytes));
}

VtResult<TerminalHandle> make_terminal(uint16_t p_cols, uint16_t p_rows, size_t p_scrollback_lines) {
	GhosttyTerminal terminal = nullptr;
	GhosttyResult code = ghostty_terminal_new(nullptr, &terminal, p_cols, p_rows);
	VtResult<TerminalHandle> made = adopt_vt_handle(code, terminal, ghostty_terminal_free);
	if (!made) {
		return made;
	}
	// The library's line limit prunes row by row as output scrolls, which costs several times
	// the parsing itself under a flood; its byte limit prunes whole pages. So the lines asked
	// for become bytes (the line limit stays unset).
	if (VtStatus limited = limit_scrollback(made->get(), p_scrollback_lines, p_cols, p_rows); !limited) {
		return limited.error();
	}
	return made;
}

VtResult<RenderStateHandle> make_render_state() {
	GhosttyRenderState state = nullptr;
	GhosttyResult code = ghostty_render_state_new(nullptr, &state);
	return adopt_vt_handle(code, state, ghostty_render_state_free);
}

VtResult<RowIteratorHandle> make_row_iterator() {
	GhosttyRenderStateRowIterator iterator = nullptr;
	GhosttyResult code = ghostty_render_state_row_iterator_new(nullptr, &iterator);
	return adopt_vt_handle(code, iterator, ghostty_render_state_row_iterator_free);
}

VtResult<RowCellsHandle> make_row_cells() {
	GhosttyRenderStateRowCells cells = nullptr;
	GhosttyResult code = ghostty_render_state_row_cells_new(nullptr, &cells);
	return adopt_vt_handle(code, cells, ghostty_render_state_row_cells_free);
}

VtResult<KeyEventHandle> make_key_event() {
	GhosttyKeyEvent event = nullptr;
	GhosttyResult code = ghostty_key_event_new(nullptr, &event);
	return adopt_vt_handle(code, event, ghostty_key_event_free);
}

VtResult<KeyEncoderHandle> make_key_encoder() {
	GhosttyKeyEncoder encoder = nullptr;
	GhosttyResult code = ghostty_key_encoder_new(nullptr, &encoder);
	return adopt_vt_handle(code, encoder, ghostty_key_encoder_free);
}

VtResult<MouseEventHandle> make_mouse_event() {
	GhosttyMouseEvent event = nullptr;
	GhosttyResult code = ghostty_mouse_event_new(nullptr, &event);
	return adopt_vt_handle(code, event, ghostty_mouse_event_free);
}

VtResult<MouseEncoderHandle> make_mouse_encoder() {
	GhosttyMouseEncoder encoder = nullptr;
	GhosttyResult code = ghostty_mouse_encoder_new(nullptr, &encoder);
	return adopt_vt_handle(code, encoder, ghostty_mouse_encoder_free);
}

VtResult<SelectionGestureHandle> make_selection_gesture() {
	GhosttySelectionGesture gesture = nullptr;
	GhosttyResult code = ghostty_selection_gesture_new(nullptr, &gesture);
	return adopt_vt_handle(code, gesture, free_detached_selection_gesture);
}

VtResult<SelectionRequestHandle> make_selection_request(GhosttySelectionGestureEventType p_kind) {
	GhosttySelectionGestureEvent request = nullptr;
	GhosttyResult code = ghostty_selection_gesture_event_new(nullptr, &request, p_kind);
	return adopt_vt_handle(code, request, ghostty_selection_gesture_event_free);
}

} // namespace corvane
