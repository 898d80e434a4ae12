#include "terminal/frame_loop.h"

#include <cmath>

#include "godot/log.h"
#include "godot/scene_classes.h"
#include "terminal/frame_timing.h"
#include "terminal/grid.h"
#include "terminal/grid_resize.h"
#include "terminal/repaint.h"
#include "terminal/state.h"
#include "utf8.h"

namespace corvane {

namespace {

bool engine_alt_pressed() {
	return godot::input_is_key_pressed(godot::KEY_ALT);
}

void autoscroll_selection(State &p_state, const FrameInput &p_input, const FrameHooks &p_hooks) {
	if (!p_state.selecting) {
		return;
	}
	const bool rectangle = p_hooks.alt_pressed();
	const int steps = take_autoscroll_steps(p_state.autoscroll_timer, p_input.delta);
	for (int i = 0; i < steps; ++i) {
		if (p_hooks.selection_autoscroll(p_state, p_state.emulator.get(), p_input.pointer.x, p_input.pointer.y,
					rectangle, mouse_geometry(p_state))) {
			p_state.dirty = true;
		}
	}
}

// The grid follows the control once its size has held for the debounce time. True when the
// grid changed.
bool refit(State &p_state, const FrameInput &p_input) {
	if (!settle_size(p_input.size, p_input.delta, p_state.applied_size, p_state.pending_size, p_state.resize_timer)) {
		return false;
	}
	const GridSize grid =
			grid_for(p_input.size.x, p_input.size.y, p_state.metrics.cell_width, p_state.metrics.cell_height);
	if (grid.cols == p_state.cols && grid.rows == p_state.rows) {
		return false;
	}
	resize_grid(p_state, grid);
	return true;
}

DrainReport drain(State &p_state, double p_delta) {
	PtyReader &reader = *p_state.reader;
	// An idle terminal stops here: nothing waits and the master is not done.
	if (reader.readable().empty() && !reader.finished()) {
		p_state.feed_share.set_idle();
		return {};
	}
	GhosttyTerminal terminal = p_state.emulator.get();
	const ByteSource source{
		[&reader] { return reader.readable(); },
		[&reader](size_t p_count) { reader.consume(p_count); },
		[&reader] { return reader.finished(); },
	};
	const FeedTime time = p_state.feed_share.begin(p_delta);
	const DrainReport report = drain_output(
			source,
			[terminal, &hyperlinks = p_state.hyperlinks](
					std::span<const uint8_t> p_bytes, bool p_plain) { hyperlinks.feed(terminal, p_bytes, p_plain); },
			time.now, FeedCosts::for_grid(p_state.cols, p_state.rows), p_state.feed_pace);
	p_state.feed_share.end(report.spent, report.left);
	reader.set_limit(next_ring_limit(reader.limit(), report, time.now, READER_LEAST_LIMIT, READER_RING_BYTES));
	if (report.closed) {
		p_state.pty_closed = true;
	}
	return report;
}

// Whether the exit is due to be reported: the child has exited and everything it wrote was
// fed: the master is done and the ring empty, or, when something else the child started keeps
// the terminal open, EXIT_GRACE has passed with nothing waiting, or EXIT_GRACE_MAX in any case.
// The reader watches the child: the system is asked only once the child may have exited.
bool exit_due(State &p_state, double p_delta) {
	if (p_state.child_exited) {
		return false;
	}
	if (!p_state.exit_seen) {
		if (p_state.reader->may_have_exited()) {
			p_state.exit_seen = try_wait(*p_state.pty);
		}
		if (!p_state.exit_seen) {
			return false;
		}
	} else if (std::isfinite(p_delta) && p_delta > 0) {
		p_state.exit_wait += p_delta;
	}
	return p_state.pty_closed || (p_state.exit_wait >= EXIT_GRACE && p_state.reader->readable().empty()) ||
			p_state.exit_wait >= EXIT_GRACE_MAX;
}

// The title when a poll is due and it is new: readable, valid UTF-8, not empty, different
// from the last one emitted.
std::optional<std::string> poll_title(State &p_state, double p_delta) {
	if (!title_poll_due(p_state.title_timer, p_delta)) {
		return std::nullopt;
	}
	GhosttyString title{};
	if (ghostty_terminal_get(p_state.emulator.get(), GHOSTTY_TERMINAL_DATA_TITLE, &title) != GHOSTTY_SUCCESS ||
			title.ptr == nullptr || title.len == 0) {
		return std::nullopt;
	}
	const std::string_view text(reinterpret_cast<const char *>(title.ptr), title.len);
	if (!is_valid_utf8(text) || text == p_state.last_title) {
		return std::nullopt;
	}
	p_state.last_title.assign(text);
	return p_state.last_title;
}

void paced_repaint(
		State &p_state, const FrameInput &p_input, const FrameHooks &p_hooks, bool p_changed, FrameReport &r_report) {
	switch (pace_repaint(p_state.frame_timer, p_changed, p_input.visible, p_input.delta)) {
		case Pace::IDLE:
			return;
		case Pace::LATER:
			p_state.dirty = true;
			return;
		case Pace::REPAINT:
			break;
	}
	p_state.dirty = false;
	VtResult<bool> painted = p_hooks.repaint(p_state, p_input.size);
	if (!painted) {
		CORVANE_LOG_ERROR("repaint failed: " + painted.error().text());
		p_state.dirty = true;
		return;
	}
	r_report.repainted = true;
	r_report.background_changed = *painted;
}

} // namespace

FrameHooks::FrameHooks() :
	alt_pressed(&engine_alt_pressed), selection_autoscroll(&corvane::selection_autoscroll), repaint(&corvane::repaint) {
}

FrameReport run_frame(State &p_state, const FrameInput &p_input, const FrameHooks &p_hooks) {
	FrameReport report;
	flush_pending(p_state.writer);
	autoscroll_selection(p_state, p_input, p_hooks);

	bool changed = p_state.dirty;
	report.refitted = refit(p_state, p_input);
	changed = changed || report.refitted;

	if (!p_state.pty_closed) {
		report.drain = drain(p_state, p_input.delta);
		changed = changed || report.drain.got;
	}

	if (exit_due(p_state, p_input.delta)) {
		p_state.child_exited = true;
		report.exit_code = p_state.exit_seen;
		changed = true;
		// The last title goes out with the exit (right after it, in the frame's order), not half
		// a second later, when a tab that closes on the exit is gone.
		p_state.title_timer = TITLE_POLL_PERIOD;
	}

	report.bell = *p_state.bell_flag;
	*p_state.bell_flag = false;

	report.title = poll_title(p_state, p_input.delta);

	paced_repaint(p_state, p_input, p_hooks, changed, report);
	return report;
}

} // namespace corvane
