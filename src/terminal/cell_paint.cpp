#include "terminal/cell_paint.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Where the strikethrough crosses the text, as a fraction of the font size.
constexpr double STRIKE_HEIGHT = 0.53;

} // namespace

godot::Color color_of(GhosttyColorRgb p_rgb, float p_alpha) {
	return godot::Color{ static_cast<float>(p_rgb.r) / 255.0f, static_cast<float>(p_rgb.g) / 255.0f,
		static_cast<float>(p_rgb.b) / 255.0f, p_alpha };
}

bool same_color(const godot::Color &p_a, const godot::Color &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

CellColors cell_colors(GhosttyColorRgb p_foreground, std::optional<GhosttyColorRgb> p_background,
		GhosttyColorRgb p_default_background, bool p_selected, bool p_inverse, bool p_faint) {
	const float alpha = p_faint ? FAINT_ALPHA : 1.0f;
	CellColors colors;
	if (p_selected != p_inverse) {
		colors.background = color_of(p_foreground);
		colors.text = color_of(p_background.value_or(p_default_background), alpha);
		return colors;
	}
	if (p_selected) {
		colors.background = color_of(p_background.value_or(p_default_background));
	} else if (p_background) {
		colors.background = color_of(*p_background);
	}
	colors.text = color_of(p_foreground, alpha);
	return colors;
}

godot::Color underline_color(const GhosttyStyleColor &p_color,
		std::optional<std::span<const GhosttyColorRgb, 256>> p_palette, godot::Color p_text) {
	switch (p_color.tag) {
		case GHOSTTY_STYLE_COLOR_PALETTE:
			if (p_palette) {
				return color_of((*p_palette)[p_color.value.palette]);
			}
			return p_text;
		case GHOSTTY_STYLE_COLOR_RGB:
			return color_of(p_color.value.rgb);
		default:
			return p_text;
	}
}

DecorationOffsets decoration_offsets(const CellMetrics &p_metrics, int32_t p_pixel_size) {
	const double t = p_metrics.underline_thickness;
	const double room = static_cast<double>(p_metrics.cell_height) - t;
	// std::round goes half away from zero.
	double strike = std::round(p_metrics.ascent - (STRIKE_HEIGHT * p_pixel_size + t) / 2.0);
	// A cell lower than the line leaves no valid place: the line then starts at the top.
	strike = std::max(std::min(strike, room), 0.0);
	DecorationOffsets offsets;
	offsets.strikethrough = static_cast<float>(strike);
	offsets.underline = static_cast<float>(std::min(static_cast<double>(p_metrics.underline_y), room));
	return offsets;
}

std::optional<CursorShape> cursor_shape_of(int p_style) {
	switch (p_style) {
		case GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BAR:
			return CursorShape::BAR;
		case GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK:
			return CursorShape::BLOCK;
		case GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE:
			return CursorShape::UNDERLINE;
		case GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK_HOLLOW:
			return CursorShape::HOLLOW;
		default:
			return std::nullopt;
	}
}

CursorRects cursor_rects(CursorShape p_shape, const CursorBox &p_box) {
	const float px = p_box.origin.x;
	const float py = p_box.origin.y;
	const float cw = p_box.width;
	const float h = p_box.cell_height;
	const float t = p_box.thickness;
	CursorRects out;
	auto add = [&out](float p_x, float p_y, float p_width, float p_height) {
		out.rects[out.count++] = godot::Rect2{ { p_x, p_y }, { p_width, p_height } };
	};
	switch (p_shape) {
		case CursorShape::BAR:
			// Centred on the cell's left edge.
			add(px - std::floor((1.0f + t) / 2.0f), py, t, h);
			break;
		case CursorShape::BLOCK:
			add(px, py, cw, h);
			break;
		case CursorShape::UNDERLINE:
			add(px, py + p_box.underline_offset, cw, t);
			break;
		case CursorShape::HOLLOW: {
			const float b = std::min({ t, cw / 2.0f, h / 2.0f });
			add(px, py, cw, b);
			add(px, py + h - b, cw, b);
			add(px, py + b, b, h - 2.0f * b);
			add(px + cw - b, py + b, b, h - 2.0f * b);
			break;
		}
	}
	return out;
}

} // namespace corvane
