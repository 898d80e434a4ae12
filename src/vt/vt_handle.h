#pragma once

// Owning handles of libghostty-vt objects: move-only, each frees its object
// exactly once with the free function it was made with.

#include "vt/ghostty_vt.h"
#include "vt/vt_result.h"

#include <cstdint>
#include <utility>

namespace corvane {

template <typename H>
class VtHandle {
public:
	using FreeFn = void (*)(H);

	VtHandle() = default;
	VtHandle(H p_handle, FreeFn p_free) : handle(p_handle), free_fn(p_free) {}
	~VtHandle() { reset(); }

	VtHandle(const VtHandle &) = delete;
	VtHandle &operator=(const VtHandle &) = delete;
	VtHandle(VtHandle &&p_other) noexcept : handle(std::exchange(p_other.handle, nullptr)), free_fn(p_other.free_fn) {}
	VtHandle &operator=(VtHandle &&p_other) noexcept {
		if (this != &p_other) {
			reset();
			handle = std::exchange(p_other.handle, nullptr);
			free_fn = p_other.free_fn;
		}
		return *this;
	}

	H get() const { return handle; }
	explicit operator bool() const { return handle != nullptr; }

	// Frees the object now (when there is one); the handle is empty afterwards.
	void reset() {
		if (handle != nullptr) {
			free_fn(std::exchange(handle, nullptr));
		}
	}

	// Gives up ownership without freeing.
	H release() { return std::exchange(handle, nullptr); }

private:
	H handle = nullptr;
	FreeFn free_fn = nullptr;
};

// Takes ownership of what a *_new call produced: its error when it failed,
// out of memory when it reported success but gave no object.
template <typename H>
VtResult<VtHandle<H>> adopt_vt_handle(GhosttyResult p_code, H p_handle, typename VtHandle<H>::FreeFn p_free) {
	VtHandle<H> owned(p_handle, p_free);
	VtStatus status = vt_status(p_code);
	if (!status) {
		return status.error();
	}
	if (!owned) {
		return VtError{ GHOSTTY_OUT_OF_MEMORY, 0 };
	}
	return owned;
}

using TerminalHandle = VtHandle<GhosttyTerminal>;
using RenderStateHandle = VtHandle<GhosttyRenderState>;
using RowIteratorHandle = VtHandle<GhosttyRenderStateRowIterator>;
using RowCellsHandle = VtHandle<GhosttyRenderStateRowCells>;
using KeyEventHandle = VtHandle<GhosttyKeyEvent>;
using KeyEncoderHandle = VtHandle<GhosttyKeyEncoder>;
using MouseEventHandle = VtHandle<GhosttyMouseEvent>;
using MouseEncoderHandle = VtHandle<GhosttyMouseEncoder>;
using SelectionGestureHandle = VtHandle<GhosttySelectionGesture>;
using SelectionRequestHandle = VtHandle<GhosttySelectionGestureEvent>;
using FormatterHandle = VtHandle<GhosttyFormatter>;

// Frees a selection gesture without a terminal. Correct once the terminal it
// was used with is gone (the terminal then owns nothing of the gesture); while
// that terminal lives, call ghostty_selection_gesture_reset with it first.
void free_detached_selection_gesture(GhosttySelectionGesture p_gesture);

// Two of the library's standard pages (about 0.5 MB each), kept above what the lines need.
inline constexpr size_t SCROLLBACK_PAGE_SLACK = 1 << 20;

// The scrollback limit in bytes that keeps at least p_lines lines above the active area
// of a p_cols x p_rows grid; 0 (no scrollback) for no lines. Plain output keeps about twice
// as many lines; output whose cells carry many distinct styles or long clusters keeps fewer,
// but at least p_lines up to about twice the plain density.
size_t scrollback_bytes_for(size_t p_lines, uint16_t p_cols, uint16_t p_rows);

// Sets the terminal's scrollback limit for the grid size; called again whenever the grid
// changes, since a row's bytes follow its width.
VtStatus limit_scrollback(GhosttyTerminal p_terminal, size_t p_lines, uint16_t p_cols, uint16_t p_rows);

// A terminal of cols x rows cells whose scrollback keeps at least p_scrollback_lines lines
// (limit_scrollback); no line limit is set.
VtResult<TerminalHandle> make_terminal(uint16_t p_cols, uint16_t p_rows, size_t p_scrollback_lines);
VtResult<RenderStateHandle> make_render_state();
VtResult<RowIteratorHandle> make_row_iterator();
VtResult<RowCellsHandle> make_row_cells();
VtResult<KeyEventHandle> make_key_event();
VtResult<KeyEncoderHandle> make_key_encoder();
VtResult<MouseEventHandle> make_mouse_event();
VtResult<MouseEncoderHandle> make_mouse_encoder();
VtResult<SelectionGestureHandle> make_selection_gesture();
VtResult<SelectionRequestHandle> make_selection_request(GhosttySelectionGestureEventType p_kind);

// A buffer the library allocated (formatter output), freed with ghostty_free.
class VtBytes {
public:
	VtBytes() = default;
	VtBytes(uint8_t *p_data, size_t p_size) : bytes(p_data), count(p_size) {}
	~VtBytes() { ghostty_free(nullptr, bytes, count); }

	VtBytes(const VtBytes &) = delete;
	VtBytes &operator=(const VtBytes &) = delete;
	VtBytes(VtBytes &&p_other) noexcept :
		bytes(std::exchange(p_other.bytes, nullptr)), count(std::exchange(p_other.count, 0)) {}
	VtBytes &operator=(VtBytes &&p_other) noexcept {
		if (this != &p_other) {
			ghostty_free(nullptr, bytes, count);
			bytes = std::exchange(p_other.bytes, nullptr);
			count = std::exchange(p_other.count, 0);
		}
		return *this;
	}

	const uint8_t *data() const { return bytes; }
	size_t size() const { return count; }

private:
	uint8_t *bytes = nullptr;
	size_t count = 0;
};

} // namespace corvane
