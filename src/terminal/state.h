// The runtime record of a running terminal: the shell's session, the emulator and its
// callbacks, the input and render objects, the two canvas items drawn into, the shared font
// set, and the clocks and flags of the frame loop.
//
// Main thread only, but for the reader thread its `reader` runs (pty_reader.h), which touches
// nothing of the State. It is created whole by a successful start (startup.h) and released whole
// when the node is freed or a later start replaces it; the node owns it exclusively. It owns
// everything in it except the font set (shared by the thread's terminals) and the three
// shared cells, which the emulator's callbacks box holds too. The destructor releases the
// parts in a fixed order (canvas items, emulator, callbacks, reader thread, session with its
// child, ...), whichever of them exist, so a start that fails half way releases what it built
// the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font/font_set.h"
#include "godot/builtins.h"
#include "pty/unix/pty_reader.h"
#include "pty/unix/pty_session.h"
#include "run/text_run.h"
#include "terminal/color_scheme.h"
#include "terminal/drain.h"
#include "terminal/emulator_callbacks.h"
#include "terminal/input_state.h"
#include "vt/hyperlink_filter.h"
#include "vt/vt_handle.h"

namespace corvane {

// Values a fresh State starts with.
inline constexpr double TITLE_TIMER_START = 0.5; // the first frame polls the title at once
inline constexpr double FRAME_TIMER_START = 1.0 / 60.0; // the first change paints at once

struct State {
	State() = default;
	~State();
	State(const State &) = delete;
	State &operator=(const State &) = delete;

	TerminalHandle emulator;
	// Must outlive every call into `emulator`.
	std::unique_ptr<EmulatorCallbacks> callbacks;
	std::optional<PtySession> pty;
	PtyWriter writer;
	// Reads the shell's output on a thread of its own into a ring the frame loop feeds from.
	std::unique_ptr<PtyReader> reader;
	std::optional<InputState> input;
	RenderStateHandle render_state;
	RowIteratorHandle row_iterator;
	RowCellsHandle row_cells;
	std::shared_ptr<FontSet> font_set;
	RunCaches run_caches; // shaped text runs of the last repaint
	std::shared_ptr<SharedSize> shared_size;
	std::shared_ptr<bool> bell_flag;
	std::shared_ptr<uint32_t> scheme_cell; // 1 dark, 0 light
	std::string last_title; // the title last emitted
	ColorScheme applied_scheme;
	CellMetrics metrics;
	godot::Vector2 applied_size; // control size the grid was last fitted to
	uint16_t cols = 1;
	uint16_t rows = 1;
	// Lines the scrollback keeps at least; its byte limit is worked out from them per width.
	size_t scrollback_lines = 0;
	double wheel_accum = 0.0; // pixels of wheel and pan short of a line; always finite
	double wheel_notches = 0.0; // part of a wheel notch not yet reported to a program; always finite
	double autoscroll_timer = 0.0;
	double title_timer = TITLE_TIMER_START;
	godot::RID bg_item; // cell backgrounds
	godot::RID text_item; // glyphs, shapes, decorations, cursor, overlay; above bg_item
	godot::Color background_color;
	double frame_timer = FRAME_TIMER_START;
	double resize_timer = 0.0;
	std::optional<godot::Vector2> pending_size;
	int32_t pixel_size = 1;
	int32_t font_pt = 14;
	int32_t default_pt = 14;
	float content_scale = 1.0f;
	bool ligatures_on = true;
	// The child's exit code once it was reaped; the exit is reported (child_exited) only after
	// what it wrote was fed, exit_wait seconds later at most EXIT_GRACE_MAX (frame_loop.h).
	std::optional<uint32_t> exit_seen;
	double exit_wait = 0.0;
	bool child_exited = false; // the exit was reported
	bool pty_closed = false;
	bool selecting = false;
	bool has_focus = false;
	bool window_focused = true;
	bool focus_reported = false;
	bool dirty = true;

	// How fast this terminal's emulator took its last bytes, and its part of the frame's
	// feeding time while its output waits.
	FeedPace feed_pace;
	FeedShare feed_share;
	// Everything the shell writes reaches the emulator through it, without hyperlinks.
	HyperlinkFilter hyperlinks;
};

// Frees the two canvas items through the RenderingServer (text first), each only when it was
// made; the RIDs are invalid afterwards.
void free_canvas_items(State &p_state);

} // namespace corvane
