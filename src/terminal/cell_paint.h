// What the repaint decides for one cell and for the cursor before it draws anything: the
// colours of a cell (selection and inverse, faint), the colour of an underline, where the
// strikethrough and the underline sit in a cell, and the rectangles of the cursor shapes.
//
// Pure and engine-free (engine value types only); no thread rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "font/font_set.h"
#include "godot/builtins.h"
#include "vt/ghostty_vt.h"

namespace corvane {

// Alpha of the text of a faint cell.
inline constexpr float FAINT_ALPHA = 0.6f;

// Channels / 255, with the alpha given.
godot::Color color_of(GhosttyColorRgb p_rgb, float p_alpha = 1.0f);

bool same_color(const godot::Color &p_a, const godot::Color &p_b);

// What one cell with text is painted with.
struct CellColors {
	// The rectangle under the cell; none: nothing is drawn there.
	std::optional<godot::Color> background;
	// Text and decorations, with the faint alpha applied.
	godot::Color text;
};

// A cell is shown inverted when exactly one of selected and inverse holds: its foreground
// then fills the cell and its text takes the cell's background (or the default background).
// Selected and inverse together look like neither, except that the cell is always filled.
CellColors cell_colors(GhosttyColorRgb p_foreground, std::optional<GhosttyColorRgb> p_background,
		GhosttyColorRgb p_default_background, bool p_selected, bool p_inverse, bool p_faint);

// The underline's colour: a palette index looked up in the palette (opaque), or the text
// colour when there is no palette; an RGB value (opaque); with none, the text colour (faint
// alpha included).
godot::Color underline_color(const GhosttyStyleColor &p_color,
		std::optional<std::span<const GhosttyColorRgb, 256>> p_palette, godot::Color p_text);

// Offsets from a cell's top, in pixels.
struct DecorationOffsets {
	// ascent - (0.53 x pixel size + t) / 2, rounded, kept within 0..h - t (0 when the cell is
	// thinner than the line).
	float strikethrough = 0;
	// The smaller of underline_y and h - t.
	float underline = 0;
};

DecorationOffsets decoration_offsets(const CellMetrics &p_metrics, int32_t p_pixel_size);

enum class CursorShape : uint8_t {
	BAR = 0,
	BLOCK = 1,
	UNDERLINE = 2,
	HOLLOW = 3,
};

// The emulator's cursor style as a shape; none for a value outside 0..3.
std::optional<CursorShape> cursor_shape_of(int p_style);

struct CursorRects {
	std::array<godot::Rect2, 4> rects;
	size_t count = 0;

	std::span<const godot::Rect2> view() const { return { rects.data(), count }; }
};

// Where the cursor is drawn and how big a cell is there.
struct CursorBox {
	godot::Vector2 origin; // the cell's top-left corner
	float width = 0; // one cell, two on a wide character
	float cell_height = 0;
	float thickness = 0; // the decoration thickness
	float underline_offset = 0;
};

// The filled rectangles of a shape: a bar left of the cell's edge, the whole box, a line at the
// underline's place, or a frame as thick as the thinnest of t, half the width and half the
// height.
CursorRects cursor_rects(CursorShape p_shape, const CursorBox &p_box);

} // namespace corvane
