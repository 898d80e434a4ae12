#include "terminal/repaint.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "font/font_set.h"
#include "godot/font_classes.h"
#include "godot/rendering_server.h"
#include "godot/text_server.h"
#include "run/run_grouping.h"
#include "run/text_run.h"
#include "sprite/sprite.h"
#include "terminal/cell_paint.h"
#include "terminal/grid.h"
#include "terminal/state.h"

namespace corvane {

namespace {

constexpr godot::Color VEIL = { 0.0f, 0.0f, 0.0f, 0.55f };
constexpr godot::Color WHITE = { 1.0f, 1.0f, 1.0f, 1.0f };

using Palette = std::array<GhosttyColorRgb, 256>;

// A viewport cell.
struct CellPlace {
	uint16_t col = 0;
	uint16_t row = 0;

	bool operator==(const CellPlace &) const = default;
};

// The text of the cell under the cursor, kept so that a block cursor can draw it again on top
// in the background colour.
struct CursorText {
	std::vector<uint32_t> code_points;
	uint8_t style_slot = 0;
	float x = 0;
	float baseline = 0;
	bool wide = false;
};

// The selected columns of a row, both included.
struct ColumnSpan {
	uint16_t first = 0;
	uint16_t last = 0;

	bool contains(uint32_t p_col) const { return p_col >= first && p_col <= last; }
};

// What the left half of a wide character decided for its right half, which holds no text of its
// own: both halves are one character, filled, inverted, selected and decorated alike.
struct WideTail {
	std::optional<godot::Color> background;
	godot::Color text;
	GhosttyStyle style{};
};

// The text of a cell that overflows its cell (a symbol kept at full height), held until the next
// cell shows whether it is free to take the rest; drawn with the cell's decorations after it.
struct HeldText {
	const CellGlyphs *glyphs = nullptr;
	godot::Rect2 cell;
	float baseline = 0;
	godot::Color color;
	GhosttyStyle style{};
};

// The cell backgrounds of one row, neighbours of one colour gathered into one rectangle.
class BackgroundRow {
public:
	explicit BackgroundRow(godot::RID p_item) : item(p_item) {}

	void fill(godot::Rect2 p_cell, godot::Color p_color) {
		if (pending && same_color(pending->color, p_color) && pending->rect.position.y == p_cell.position.y &&
				pending->rect.size.y == p_cell.size.y &&
				pending->rect.position.x + pending->rect.size.x == p_cell.position.x) {
			pending->rect.size.x += p_cell.size.x;
			return;
		}
		flush();
		pending = Span{ p_cell, p_color };
	}

	void flush() {
		if (pending) {
			godot::canvas_item_add_rect(item, pending->rect, pending->color, false);
			pending.reset();
		}
	}

private:
	struct Span {
		godot::Rect2 rect;
		godot::Color color;
	};
	godot::RID item;
	std::optional<Span> pending;
};

// What one repaint reads once, before the rows.
struct Frame {
	GhosttyRenderStateColors colors{};
	std::optional<Palette> palette; // the terminal's; absent when it could not be read
	std::optional<CellPlace> cursor;
	DecorationOffsets offsets;
};

template <typename T>
VtStatus render_get(GhosttyRenderState p_state, GhosttyRenderStateData p_data, T *r_out) {
	return vt_status(ghostty_render_state_get(p_state, p_data, r_out));
}

template <typename T>
VtStatus cell_get(GhosttyRenderStateRowCells p_cells, GhosttyRenderStateRowCellsData p_data, T *r_out) {
	return vt_status(ghostty_render_state_row_cells_get(p_cells, p_data, r_out));
}

// A cell's resolved colour; none when the cell has none of its own (the library answers
// "invalid value" for that, and "no value" is taken the same way).
VtResult<std::optional<GhosttyColorRgb>> cell_color(
		GhosttyRenderStateRowCells p_cells, GhosttyRenderStateRowCellsData p_data) {
	GhosttyColorRgb rgb{};
	const GhosttyResult code = ghostty_render_state_row_cells_get(p_cells, p_data, &rgb);
	if (code == GHOSTTY_SUCCESS) {
		return std::optional<GhosttyColorRgb>(rgb);
	}
	if (code == GHOSTTY_INVALID_VALUE || code == GHOSTTY_NO_VALUE) {
		return std::optional<GhosttyColorRgb>();
	}
	return VtError{ code, 0 };
}

// The cursor's viewport cell when it is to be drawn: the shell still runs, the cursor is
// visible and lies in the viewport. On the right half of a wide character it moves to the
// left half, so that it covers the whole character.
VtResult<std::optional<CellPlace>> read_cursor(const State &p_state) {
	if (p_state.child_exited) {
		return std::optional<CellPlace>();
	}
	GhosttyRenderState render_state = p_state.render_state.get();
	bool visible = false;
	if (VtStatus read = render_get(render_state, GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE, &visible); !read) {
		return read.error();
	}
	if (!visible) {
		return std::optional<CellPlace>();
	}
	bool in_viewport = false;
	if (VtStatus read = render_get(render_state, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE, &in_viewport);
			!read) {
		return read.error();
	}
	if (!in_viewport) {
		return std::optional<CellPlace>();
	}
	CellPlace place;
	bool wide_tail = false;
	if (VtStatus read = render_get(render_state, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, &place.col); !read) {
		return read.error();
	}
	if (VtStatus read = render_get(render_state, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y, &place.row); !read) {
		return read.error();
	}
	if (VtStatus read = render_get(render_state, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL, &wide_tail);
			!read) {
		return read.error();
	}
	if (wide_tail && place.col > 0) {
		--place.col;
	}
	return std::optional<CellPlace>(place);
}

// Everything the repaint reads before the rows. Only the palette may be missing.
VtResult<Frame> read_frame(State &p_state) {
	Frame frame;
	if (VtStatus updated = vt_status(ghostty_render_state_update(p_state.render_state.get(), p_state.emulator.get()));
			!updated) {
		return updated.error();
	}
	frame.colors.size = sizeof(frame.colors);
	if (VtStatus read = render_get(p_state.render_state.get(), GHOSTTY_RENDER_STATE_DATA_COLORS, &frame.colors);
			!read) {
		return read.error();
	}
	Palette palette{};
	if (ghostty_terminal_get(p_state.emulator.get(), GHOSTTY_TERMINAL_DATA_COLOR_PALETTE, palette.data()) ==
			GHOSTTY_SUCCESS) {
		frame.palette = palette;
	}
	return frame;
}

class Painter {
public:
	Painter(State &p_state, const Frame &p_frame, const godot::Ref &p_server) :
		state(p_state), frame(p_frame), target{ p_state.run_caches, p_state.text_item, *p_state.font_set,
			p_state.pixel_size, p_state.metrics.ascent, p_state.metrics.cell_width, p_server },
		cell_target{ p_state.run_caches, *p_state.font_set, p_state.text_item, p_state.pixel_size,
			p_state.metrics.cell_width, p_server },
		drawer(target), backgrounds(p_state.bg_item) {}

	VtStatus paint_rows();
	VtStatus paint_cursor(CellPlace p_place);
	void paint_exit_overlay(godot::Vector2 p_size);

private:
	VtStatus paint_row(GhosttyRenderStateRowIterator p_rows, uint16_t p_row, float p_y);
	VtStatus paint_cell(GhosttyRenderStateRowCells p_cells, std::optional<ColumnSpan> p_selection, CellPlace p_place,
			godot::Vector2 p_origin);
	VtStatus paint_empty_cell(GhosttyRenderStateRowCells p_cells, bool p_selected, godot::Rect2 p_cell);
	VtStatus read_code_points(GhosttyRenderStateRowCells p_cells, uint32_t p_count);
	VtStatus remember_cursor_text(
			GhosttyRenderStateRowCells p_cells, uint8_t p_style_slot, float p_x, float p_baseline);
	// Draws the text of a cell on its own. With p_hold, text that overflows its cell is held
	// instead (the answer is then true) until release_held.
	bool draw_text(const CellText &p_text, godot::Rect2 p_cell, godot::Color p_color, float p_baseline, bool p_hold);
	// Draws the held text, if any, over two cells when the one after it is free, else condensed
	// into its own; then its decorations.
	void release_held(bool p_free_beside);
	// The underline, strikethrough and overline of the style, if any (most cells have none: the
	// test is kept inline).
	void draw_decorations(const GhosttyStyle &p_style, godot::Rect2 p_cell, godot::Color p_text) {
		if (p_style.underline != GHOSTTY_SGR_UNDERLINE_NONE || p_style.strikethrough || p_style.overline) {
			draw_lines(p_style, p_cell, p_text);
		}
	}
	void draw_lines(const GhosttyStyle &p_style, godot::Rect2 p_cell, godot::Color p_text);
	void fill(godot::RID p_item, godot::Rect2 p_rect, godot::Color p_color) {
		godot::canvas_item_add_rect(p_item, p_rect, p_color, false);
	}

	State &state;
	const Frame &frame;
	RunTarget target;
	CellTarget cell_target;
	EngineRunDrawer drawer;
	BackgroundRow backgrounds;
	std::optional<PendingRun> pending;
	std::optional<WideTail> tail;
	std::optional<HeldText> held;
	std::vector<uint32_t> code_points;
	std::optional<CursorText> cursor_text;
};

VtStatus Painter::paint_rows() {
	GhosttyRenderStateRowIterator rows = state.row_iterator.get();
	if (VtStatus read = render_get(state.render_state.get(), GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &rows); !read) {
		return read;
	}
	float y = GRID_MARGIN;
	uint16_t row = 0;
	while (ghostty_render_state_row_iterator_next(rows)) {
		if (VtStatus painted = paint_row(rows, row, y); !painted) {
			return painted;
		}
		y += state.metrics.cell_height;
		++row;
	}
	return {};
}

VtStatus Painter::paint_row(GhosttyRenderStateRowIterator p_rows, uint16_t p_row, float p_y) {
	GhosttyRenderStateRowSelection selection{};
	selection.size = sizeof(selection);
	const GhosttyResult selected =
			ghostty_render_state_row_get(p_rows, GHOSTTY_RENDER_STATE_ROW_DATA_SELECTION, &selection);
	if (selected != GHOSTTY_SUCCESS && selected != GHOSTTY_NO_VALUE) {
		return VtError{ selected, 0 };
	}
	std::optional<ColumnSpan> span;
	if (selected == GHOSTTY_SUCCESS) {
		span = ColumnSpan{ selection.start_x, selection.end_x };
	}
	GhosttyRenderStateRowCells cells = state.row_cells.get();
	if (VtStatus read = vt_status(ghostty_render_state_row_get(p_rows, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS, &cells));
			!read) {
		return read;
	}
	float x = GRID_MARGIN;
	uint16_t col = 0;
	while (ghostty_render_state_row_cells_next(cells)) {
		if (VtStatus painted = paint_cell(cells, span, { col, p_row }, { x, p_y }); !painted) {
			return painted;
		}
		x += state.metrics.cell_width;
		++col;
	}
	// Nothing lies beyond the row's last cell: text held there stays within it.
	release_held(false);
	tail.reset();
	flush_run(pending, p_y, target);
	backgrounds.flush();
	return {};
}

VtStatus Painter::paint_cell(GhosttyRenderStateRowCells p_cells, std::optional<ColumnSpan> p_selection,
		CellPlace p_place, godot::Vector2 p_origin) {
	const CellMetrics &metrics = state.metrics;
	const godot::Rect2 cell{ p_origin, { metrics.cell_width, metrics.cell_height } };
	const float baseline = p_origin.y + metrics.ascent;
	bool selected = false;
	if (p_selection) {
		if (VtStatus read = cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_SELECTED, &selected); !read) {
			return read;
		}
	}
	uint32_t count = 0;
	if (VtStatus read = cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN, &count); !read) {
		return read;
	}
	if (count > 0) {
		if (VtStatus read = read_code_points(p_cells, count); !read) {
			return read;
		}
	}
	const bool cursor_cell = frame.cursor && *frame.cursor == p_place;
	if (held) {
		// A blank cell (not under the cursor, which would cover the text) is room for the text
		// held in the cell before.
		release_held(!cursor_cell && (count == 0 || (count == 1 && code_points[0] == ' ')));
	}

	if (count == 0) {
		// No text (empty, or a background colour only, or the right half of a wide character).
		end_run(pending, baseline, drawer);
		return paint_empty_cell(p_cells, selected, cell);
	}
	tail.reset();

	VtResult<std::optional<GhosttyColorRgb>> foreground =
			cell_color(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR);
	if (!foreground) {
		return foreground.error();
	}
	VtResult<std::optional<GhosttyColorRgb>> background =
			cell_color(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR);
	if (!background) {
		return background.error();
	}
	bool styled = false;
	if (VtStatus read = cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING, &styled); !read) {
		return read;
	}
	GhosttyStyle style{};
	style.size = sizeof(style);
	if (styled) {
		if (VtStatus read = cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE, &style); !read) {
			return read;
		}
		if (style.underline < GHOSTTY_SGR_UNDERLINE_NONE || style.underline > GHOSTTY_SGR_UNDERLINE_DASHED) {
			return VtError{ GHOSTTY_INVALID_VALUE, 0 };
		}
	}

	const std::span<const uint32_t> text_points(code_points.data(), count);
	const bool wide = !is_plain_character(text_points) && cell_is_wide(p_cells);
	// A selection that takes either half of a wide character takes all of it.
	if (wide && p_selection && p_selection->contains(p_place.col + 1U)) {
		selected = true;
	}
	const CellColors colors = cell_colors(foreground->value_or(frame.colors.foreground), *background,
			frame.colors.background, selected, style.inverse, style.faint);
	if (colors.background) {
		backgrounds.fill(cell, *colors.background);
	}
	if (wide) {
		tail = WideTail{ colors.background, colors.text, style };
	}
	if (style.invisible) {
		end_run(pending, baseline, drawer);
		if (tail) {
			tail->style = GhosttyStyle{}; // an invisible character has no decorations either
		}
		return {};
	}

	const uint8_t slot = style_slot(style.bold, style.italic);
	RunCell run_cell;
	run_cell.code_point_count = count;
	run_cell.first_code_point = code_points[0];
	run_cell.cursor = cursor_cell;
	run_cell.color = colors.text;
	run_cell.style_slot = slot;
	run_cell.x = p_origin.x;
	if (!offer_cell(pending, run_cell, state.ligatures_on, baseline, drawer)) {
		if (cursor_cell) {
			if (VtStatus read = remember_cursor_text(p_cells, slot, p_origin.x, baseline); !read) {
				return read;
			}
		}
		CellText text;
		text.code_points = text_points;
		text.style_slot = slot;
		text.wide = wide;
		// The cursor cell's text is drawn again over a block cursor, within the block.
		if (draw_text(text, cell, colors.text, baseline, !cursor_cell)) {
			held->style = style;
			return {};
		}
	}
	draw_decorations(style, cell, colors.text);
	return {};
}

VtStatus Painter::paint_empty_cell(GhosttyRenderStateRowCells p_cells, bool p_selected, godot::Rect2 p_cell) {
	if (tail) {
		// The right half of a wide character: as its left half decided.
		if (tail->background) {
			backgrounds.fill(p_cell, *tail->background);
		}
		draw_decorations(tail->style, p_cell, tail->text);
		tail.reset();
		return {};
	}
	if (p_selected) {
		backgrounds.fill(p_cell, color_of(frame.colors.foreground));
		return {};
	}
	VtResult<std::optional<GhosttyColorRgb>> background =
			cell_color(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR);
	if (!background) {
		return background.error();
	}
	if (*background) {
		backgrounds.fill(p_cell, color_of(**background));
	}
	return {};
}

VtStatus Painter::read_code_points(GhosttyRenderStateRowCells p_cells, uint32_t p_count) {
	code_points.resize(p_count);
	return cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, code_points.data());
}

VtStatus Painter::remember_cursor_text(
		GhosttyRenderStateRowCells p_cells, uint8_t p_style_slot, float p_x, float p_baseline) {
	GhosttyCell raw = 0;
	if (VtStatus read = cell_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW, &raw); !read) {
		return read;
	}
	int wide = GHOSTTY_CELL_WIDE_NARROW;
	if (VtStatus read = vt_status(ghostty_cell_get(raw, GHOSTTY_CELL_DATA_WIDE, &wide)); !read) {
		return read;
	}
	CursorText text;
	text.code_points = code_points;
	text.style_slot = p_style_slot;
	text.x = p_x;
	text.baseline = p_baseline;
	text.wide = wide == GHOSTTY_CELL_WIDE_WIDE;
	cursor_text = std::move(text);
	return {};
}

bool Painter::draw_text(
		const CellText &p_text, godot::Rect2 p_cell, godot::Color p_color, float p_baseline, bool p_hold) {
	// Line art of a single character is drawn as shapes that join their neighbours.
	if (p_text.code_points.size() == 1 &&
			draw_sprite(state.text_item, p_cell, p_color, p_text.code_points[0], state.metrics.underline_thickness)) {
		return false;
	}
	if (!cell_target.server || is_plain_character(p_text.code_points)) {
		draw_cell_text(cell_target, p_text, p_cell.position.x, p_baseline, p_color);
		return false;
	}
	const CellGlyphs *glyphs = cell_glyphs(cell_target, p_text);
	if (!glyphs) {
		return false;
	}
	const float room = p_cell.size.x * (p_text.wide ? 2.0f : 1.0f);
	if (p_hold && glyphs->overflow_width > room) {
		held = HeldText{ glyphs, p_cell, p_baseline, p_color, {} };
		return true;
	}
	draw_cell_glyphs(cell_target, *glyphs, p_cell.position.x, p_baseline, p_color, room);
	return false;
}

void Painter::release_held(bool p_free_beside) {
	if (!held) {
		return;
	}
	const float room = held->cell.size.x * (p_free_beside ? 2.0f : 1.0f);
	draw_cell_glyphs(cell_target, *held->glyphs, held->cell.position.x, held->baseline, held->color, room);
	draw_decorations(held->style, held->cell, held->color);
	held.reset();
}

void Painter::draw_lines(const GhosttyStyle &p_style, godot::Rect2 p_cell, godot::Color p_text) {
	const float thickness = state.metrics.underline_thickness;
	if (p_style.underline != GHOSTTY_SGR_UNDERLINE_NONE) {
		std::optional<std::span<const GhosttyColorRgb, 256>> palette;
		if (frame.palette) {
			palette.emplace(*frame.palette);
		}
		const godot::Color color = underline_color(p_style.underline_color, palette, p_text);
		draw_underline(state.text_item, p_cell, color, static_cast<uint32_t>(p_style.underline), thickness,
				frame.offsets.underline);
	}
	if (p_style.strikethrough) {
		fill(state.text_item,
				{ { p_cell.position.x, p_cell.position.y + frame.offsets.strikethrough },
						{ p_cell.size.x, thickness } },
				p_text);
	}
	if (p_style.overline) {
		fill(state.text_item, { p_cell.position, { p_cell.size.x, thickness } }, p_text);
	}
}

VtStatus Painter::paint_cursor(CellPlace p_place) {
	const CellMetrics &metrics = state.metrics;
	const godot::Color color =
			frame.colors.cursor_has_value ? color_of(frame.colors.cursor) : color_of(frame.colors.foreground);
	CursorBox box;
	box.origin = { GRID_MARGIN + static_cast<float>(p_place.col) * metrics.cell_width,
		GRID_MARGIN + static_cast<float>(p_place.row) * metrics.cell_height };
	box.width = cursor_text && cursor_text->wide ? 2.0f * metrics.cell_width : metrics.cell_width;
	box.cell_height = metrics.cell_height;
	box.thickness = metrics.underline_thickness;
	box.underline_offset = frame.offsets.underline;
	// Without focus (of the control or of its window) the cursor is always a frame.
	CursorShape shape = CursorShape::HOLLOW;
	if (state.has_focus && state.window_focused) {
		int style = 0;
		if (VtStatus read = render_get(state.render_state.get(), GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE, &style);
				!read) {
			return read;
		}
		const std::optional<CursorShape> known = cursor_shape_of(style);
		if (!known) {
			return VtError{ GHOSTTY_INVALID_VALUE, 0 };
		}
		shape = *known;
	}
	const CursorRects rects = cursor_rects(shape, box);
	for (const godot::Rect2 &rect : rects.view()) {
		fill(state.text_item, rect, color);
	}
	if (shape == CursorShape::BLOCK && cursor_text) {
		godot::Color text_color = state.background_color;
		text_color.a = 1.0f;
		CellText text;
		text.code_points = cursor_text->code_points;
		text.style_slot = cursor_text->style_slot;
		text.wide = cursor_text->wide;
		const godot::Rect2 cell{ { cursor_text->x, cursor_text->baseline - metrics.ascent },
			{ metrics.cell_width, metrics.cell_height } };
		draw_text(text, cell, text_color, cursor_text->baseline, false);
	}
	return {};
}

void Painter::paint_exit_overlay(godot::Vector2 p_size) {
	fill(state.text_item, { { 0, 0 }, p_size }, VEIL);
	const godot::Ref &regular = state.font_set->fonts[FONT_REGULAR];
	const godot::Vector2 text_size = godot::font_get_string_size(regular, EXIT_TEXT, state.pixel_size);
	// Centred across, its baseline at mid-height.
	const godot::Vector2 position{ (p_size.x - text_size.x) / 2.0f, p_size.y / 2.0f };
	godot::font_draw_string(regular, state.text_item, position, EXIT_TEXT, state.pixel_size, WHITE);
}

// Steps 4 to 9 of a repaint, after the colours were read.
VtStatus paint(State &p_state, Frame &r_frame, godot::Vector2 p_size) {
	VtResult<std::optional<CellPlace>> cursor = read_cursor(p_state);
	if (!cursor) {
		return cursor.error();
	}
	r_frame.cursor = *cursor;
	r_frame.offsets = decoration_offsets(p_state.metrics, p_state.pixel_size);
	Painter painter(p_state, r_frame, godot::text_server_primary());
	if (VtStatus rows = painter.paint_rows(); !rows) {
		return rows;
	}
	sweep_run_caches(p_state.run_caches);
	if (r_frame.cursor) {
		if (VtStatus drawn = painter.paint_cursor(*r_frame.cursor); !drawn) {
			return drawn;
		}
	}
	if (p_state.child_exited) {
		painter.paint_exit_overlay(p_size);
	}
	return {};
}

} // namespace

VtResult<bool> repaint(State &p_state, godot::Vector2 p_size) {
	godot::canvas_item_clear(p_state.bg_item);
	godot::canvas_item_clear(p_state.text_item);
	VtResult<Frame> frame = read_frame(p_state);
	if (!frame) {
		return frame.error();
	}
	const godot::Color previous = p_state.background_color;
	p_state.background_color = color_of(frame->colors.background);
	if (VtStatus painted = paint(p_state, *frame, p_size); !painted) {
		// The control's own background was not redrawn: keep the change for the next repaint
		// to report.
		p_state.background_color = previous;
		return painted.error();
	}
	// Characters no font of the set had were drawn as missing and put off; search the system's
	// fonts for them now, within a time limit, and draw again when that found fonts or was cut
	// short.
	if (settle_font_searches(*p_state.font_set)) {
		p_state.dirty = true;
	}
	return !same_color(previous, p_state.background_color);
}

} // namespace corvane
