// Building a terminal's State in one pass: the font set and cell metrics, the grid, the
// shell on its pseudo-terminal, the emulator with its colours and callbacks, the input and
// render objects and the two canvas items.
//
// Main thread only. The caller (the node's `_ready`) gathers the request from the node and
// the engine and keeps the State it gets back; a failure returns the error text to log after
// "failed to start terminal: ", with everything built so far released in the State's release
// order (so a shell already started is killed and reaped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "font/font_set.h"
#include "godot/builtins.h"
#include "pty/unix/pty_session.h"
#include "result.h"
#include "terminal/color_scheme.h"
#include "terminal/emulator_callbacks.h"
#include "terminal/input_state.h"
#include "terminal/state.h"
#include "vt/vt_handle.h"

namespace corvane {

// Limits applied to the node's properties at start.
inline constexpr int32_t MIN_FONT_PT = 6;
inline constexpr int32_t MAX_FONT_PT = 72;
inline constexpr uint32_t MAX_SCROLLBACK = 100000;

// What the start needs from the node and the engine.
struct StartRequest {
	godot::Vector2 size; // the control's size
	godot::RID parent; // the control's own canvas item
	float content_scale = 1.0f; // the editor's scale, or 1
	int32_t font_pt = 14; // already clamped
	bool ligatures_on = true;
	size_t scrollback_limit = 1000; // already capped
	std::optional<std::string> shell; // none: the user's default shell
	std::string cwd;
	bool login = true;
	ColorScheme scheme;
};

// The calls the start makes that can fail, and the canvas items it makes. The defaults are
// the real ones; tests put a failing call in place of one of them.
struct StartupOps {
	FontSetResult (*font_set)() = &shared_font_set;
	CellMetricsResult (*metrics)(const FontSet &p_set, int32_t p_pixel_size) = &cell_metrics;
	IoResult<PtySession> (*spawn)(const SpawnOptions &p_options) = &corvane::spawn;
	VtResult<TerminalHandle> (*make_terminal)(
			uint16_t p_cols, uint16_t p_rows, size_t p_scrollback) = &corvane::make_terminal;
	GhosttyResult (*resize)(GhosttyTerminal, uint16_t, uint16_t, uint32_t, uint32_t) = &ghostty_terminal_resize;
	TerminalSetFn set = &ghostty_terminal_set;
	const InputObjectFactory *input = &InputObjectFactory::library();
	VtResult<RenderStateHandle> (*make_render_state)() = &corvane::make_render_state;
	VtResult<RowIteratorHandle> (*make_row_iterator)() = &corvane::make_row_iterator;
	VtResult<RowCellsHandle> (*make_row_cells)() = &corvane::make_row_cells;
	godot::RID (*canvas_item_create)();
	void (*canvas_item_set_parent)(godot::RID p_item, godot::RID p_parent);

	StartupOps();
};

// The font size in pixels: points times the content scale, rounded half away from zero, at
// least 1, saturating at the 32-bit bounds.
int32_t pixel_size_for(int32_t p_font_pt, float p_content_scale);

// The property values as the start uses them.
int32_t clamp_font_pt(int32_t p_font_size);
size_t scrollback_limit_for(uint32_t p_scrollback);

// Builds the State, or says why not: the step's prefix ("pty: ", "terminal: ", "terminal
// resize: ", "theme: ", "effect: ", "input: ", "render: ") followed by the cause's own text;
// font errors keep their own text without a prefix.
Result<std::unique_ptr<State>, std::string> start_state(const StartRequest &p_request, const StartupOps &p_ops = {});

} // namespace corvane
