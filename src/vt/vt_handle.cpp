#include "vt/vt_handle.h"

namespace corvane {

void free_detached_selection_gesture(GhosttySelectionGesture p_gesture) {
	ghostty_selection_gesture_free(p_gesture, nullptr);
}

VtResult<TerminalHandle> make_terminal(uint16_t p_cols, uint16_t p_rows, size_t p_scrollback_lines) {
	GhosttyTerminal terminal = nullptr;
	GhosttyResult code = ghostty_terminal_new(nullptr, &terminal, p_cols, p_rows);
	VtResult<TerminalHandle> made = adopt_vt_handle(code, terminal, ghostty_terminal_free);
	if (!made) {
		return made;
	}
	// The library takes the scrollback limit as an option rather than at creation. Its default
	// byte limit (10000 bytes, about one page) would cut the scrollback to a few hundred
	// lines whatever the line limit says, so the line limit alone decides.
	VtStatus unbounded =
			vt_status(ghostty_terminal_set(made->get(), GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_BYTES, nullptr));
	if (!unbounded) {
		return unbounded.error();
	}
	VtStatus limited = vt_status(
			ghostty_terminal_set(made->get(), GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_LINES, &p_scrollback_lines));
	if (!limited) {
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
