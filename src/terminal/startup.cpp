/*
 * Builds a State step by step through the replaceable calls of StartupOps, storing each product in
 * the State before the next step can fail, so that an early return lets the State's destructor
 * release a partial build. The fonts give the pixel size and cell metrics, which together with the
 * control's size fix the grid. The grid and cell size then go to the shell's spawn, the shared
 * size cell and the emulator. A second writer on the same session, the shared size, the bell flag
 * and the scheme cell are handed to the emulator's callbacks box. The small conversions the node's
 * properties pass through live here too.
 */
#include "terminal/startup.h"

#include <algorithm>
#include <cmath>

#include "godot/rendering_server.h"
#include "terminal/emulator_colors.h"
#include "terminal/grid.h"

namespace corvane {

namespace {

using StartResult = Result<std::unique_ptr<State>, std::string>;

// Turns the scheme's 0–255 channels into the engine's 0–1 floats, always opaque; for example a
// channel of 51 becomes 0.2.
godot::Color background_of(const ColorScheme &p_scheme) {
	return godot::Color{ static_cast<float>(p_scheme.background.r) / 255.0f,
		static_cast<float>(p_scheme.background.g) / 255.0f, static_cast<float>(p_scheme.background.b) / 255.0f, 1.0f };
}

std::string prefixed(const char *p_prefix, const VtError &p_error) {
	return std::string(p_prefix) + p_error.text();
}

} // namespace

StartupOps::StartupOps() :
	canvas_item_create(&godot::canvas_item_create), canvas_item_set_parent(&godot::canvas_item_set_parent) {}

// For example 14 pt at scale 1.25 gives 17.5, which rounds to 18; 0 pt, or a zero, negative or NaN
// scale, gives 1.
int32_t pixel_size_for(int32_t p_font_pt, float p_content_scale) {
	const float scaled = std::round(static_cast<float>(p_font_pt) * p_content_scale);
	if (!(scaled >= 1.0f)) {
		return 1; // also NaN
	}
	// 2147483648 is 2^31, one past INT32_MAX and exactly representable as a float; converting that
	// or more to int32_t would be undefined.
	if (scaled >= 2147483648.0f) {
		return INT32_MAX;
	}
	return static_cast<int32_t>(scaled);
}

// For example 4 becomes 6 and 100 becomes 72.
int32_t clamp_font_pt(int32_t p_font_size) {
	return std::clamp(p_font_size, MIN_FONT_PT, MAX_FONT_PT);
}

// Caps in 32 bits before widening to size_t; for example 250000 gives 100000.
size_t scrollback_limit_for(uint32_t p_scrollback) {
	return std::min(p_scrollback, MAX_SCROLLBACK);
}

StartResult start_state(const StartRequest &p_request, const StartupOps &p_ops) {
	// Built in place: on an early return the State's destructor releases what exists so far,
	// in its release order.
	auto state = std::make_unique<State>();

	FontSetResult fonts = p_ops.font_set();
	if (!fonts) {
		return fonts.error();
	}
	state->font_set = std::move(*fonts);
	state->font_pt = p_request.font_pt;
	state->default_pt = p_request.font_pt;
	state->content_scale = p_request.content_scale;
	// Takes the request's points, which the caller has already clamped, so the default size to
	// return to is the same value.
	state->pixel_size = pixel_size_for(p_request.font_pt, p_request.content_scale);
	CellMetricsResult metrics = p_ops.metrics(*state->font_set, state->pixel_size);
	if (!metrics) {
		return metrics.error();
	}
	state->metrics = *metrics;

	// The grid is derived from the control's size and the cell metrics just measured.
	const GridSize grid =
			grid_for(p_request.size.x, p_request.size.y, state->metrics.cell_width, state->metrics.cell_height);
	state->applied_size = p_request.size;
	state->cols = grid.cols;
	state->rows = grid.rows;
	state->scrollback_lines = p_request.scrollback_limit;
	// The same cell size in the widths its users take: 32-bit for the emulator resize and the
	// shared size, and 16-bit for the spawn options.
	const uint32_t cell_width = cell_px_u32(state->metrics.cell_width);
	const uint32_t cell_height = cell_px_u32(state->metrics.cell_height);

	SpawnOptions options;
	options.cwd = p_request.cwd;
	options.shell = p_request.shell;
	options.cols = grid.cols;
	options.rows = grid.rows;
	options.cell_width = cell_px_u16(state->metrics.cell_width);
	options.cell_height = cell_px_u16(state->metrics.cell_height);
	options.login = p_request.login;
	IoResult<PtySession> session = p_ops.spawn(options);
	if (!session) {
		return "pty: " + session.error().message;
	}
	// From here on, any failure returns with the shell already running, and the State's destructor
	// ends it.
	state->pty.emplace(std::move(*session));
	state->writer = state->pty->make_writer();
	// The reader watches the master's descriptor together with the session's exit descriptor.
	IoResult<std::unique_ptr<PtyReader>> reader = PtyReader::start(state->writer.fd, state->pty->exit_descriptor());
	if (!reader) {
		return "pty: " + reader.error().message;
	}
	state->reader = std::move(*reader);
	// Starts at the grid and cell size the shell was spawned with; the callbacks box below holds
	// the same cell.
	state->shared_size = std::make_shared<SharedSize>(SharedSize{ cell_width, cell_height, grid.cols, grid.rows });
	state->bell_flag = std::make_shared<bool>(false);

	VtResult<TerminalHandle> terminal = p_ops.make_terminal(grid.cols, grid.rows, p_request.scrollback_limit);
	if (!terminal) {
		return prefixed("terminal: ", terminal.error());
	}
	state->emulator = std::move(*terminal);
	// The emulator knows the pixel size of its cells from the start.
	VtStatus resized = vt_status(p_ops.resize(state->emulator.get(), grid.cols, grid.rows, cell_width, cell_height));
	if (!resized) {
		return prefixed("terminal resize: ", resized.error());
	}
	// Colours are pushed through the same setter the callbacks are installed with, so a test can
	// fail either one.
	VtStatus colored = push_color_scheme(state->emulator.get(), p_request.scheme, p_ops.set);
	if (!colored) {
		return prefixed("theme: ", colored.error());
	}
	state->applied_scheme = p_request.scheme;
	state->scheme_cell = std::make_shared<uint32_t>(p_request.scheme.dark);

	// The box is filled before it is installed, so the handlers find every shared cell in place.
	// The destructor keeps it alive until the emulator is gone.
	state->callbacks = std::make_unique<EmulatorCallbacks>();
	state->callbacks->scheme_cell = state->scheme_cell;
	// A writer of its own on the same session, separate from the State's `writer`.
	state->callbacks->writer = state->pty->make_writer();
	state->callbacks->shared_size = state->shared_size;
	state->callbacks->bell_flag = state->bell_flag;
	VtStatus installed = install_callbacks(state->emulator.get(), state->callbacks.get(), p_ops.set);
	if (!installed) {
		return prefixed("effect: ", installed.error());
	}

	VtResult<InputState> input = new_input_state(*p_ops.input);
	if (!input) {
		return prefixed("input: ", input.error());
	}
	state->input.emplace(std::move(*input));

	VtResult<RenderStateHandle> render_state = p_ops.make_render_state();
	if (!render_state) {
		return prefixed("render: ", render_state.error());
	}
	state->render_state = std::move(*render_state);
	VtResult<RowIteratorHandle> rows = p_ops.make_row_iterator();
	if (!rows) {
		return prefixed("render: ", rows.error());
	}
	state->row_iterator = std::move(*rows);
	VtResult<RowCellsHandle> cells = p_ops.make_row_cells();
	if (!cells) {
		return prefixed("render: ", cells.error());
	}
	state->row_cells = std::move(*cells);

	// Text above cell backgrounds, both above what `_draw` puts on the control's own item.
	state->bg_item = p_ops.canvas_item_create();
	p_ops.canvas_item_set_parent(state->bg_item, p_request.parent);
	state->text_item = p_ops.canvas_item_create();
	p_ops.canvas_item_set_parent(state->text_item, state->bg_item);
	// Starts with empty caches, so the first repaint shapes every run.
	state->run_caches = new_run_caches();

	// Painted by `_draw` under both canvas items, to fill the control around the grid.
	state->background_color = background_of(p_request.scheme);
	state->ligatures_on = p_request.ligatures_on;
	return state;
}

} // namespace corvane
