// draw_cell_text of text_run.h: the text of a cell drawn on its own.
#include <algorithm>
#include <cmath>

#include "godot/containers.h"
#include "godot/font_classes.h"
#include "godot/rendering_server.h"
#include "godot/text_server.h"
#include "run/text_run.h"
#include "utf8.h"

namespace corvane {

namespace {

// The first entry of the font set after the four style fonts.
constexpr size_t FIRST_SYMBOL_FONT = FONT_BOLD_ITALIC + 1;

uint64_t character_key(uint32_t p_code_point, uint8_t p_style_slot, bool p_wide) {
	return (static_cast<uint64_t>(p_code_point) << 8) | (static_cast<uint64_t>(p_style_slot) << 1) | (p_wide ? 1 : 0);
}

// The cluster's key: the style slot and the wide flag, then the text.
std::string cluster_key(const CellText &p_text) {
	std::string key;
	key.push_back(static_cast<char>(p_text.style_slot));
	key.push_back(p_text.wide ? 'w' : 'n');
	for (uint32_t code_point : p_text.code_points) {
		append_utf8(key, code_point);
	}
	return key;
}

void append_rids(godot::Array &r_rids, const godot::Ref &p_font) {
	const godot::Array rids = godot::font_get_rids(p_font);
	const int64_t count = godot::array_size(rids);
	for (int64_t i = 0; i < count; ++i) {
		if (std::optional<godot::Variant> rid = godot::array_get(rids, i)) {
			godot::array_append(r_rids, *rid);
		}
	}
}

// The symbol and system fonts of the set and the system font files loaded so far, in order.
std::vector<godot::Ref> other_fonts(FontSet &p_set) {
	std::vector<godot::Ref> fonts(p_set.fonts.begin() + FIRST_SYMBOL_FONT, p_set.fonts.end());
	for (const godot::Ref &fallback : *p_set.fallbacks.shared()) {
		fonts.push_back(fallback);
	}
	return fonts;
}

// The fonts a cell's text is shaped in: the chosen one first, so that it draws every character
// it has, then the style font, the set's symbol and system fonts and the system font files
// loaded so far, for the characters it lacks (the marks of a cluster, a variation selector).
godot::Array shaping_fonts(FontSet &p_set, const godot::Ref &p_chosen, uint8_t p_style_slot) {
	godot::Array rids;
	append_rids(rids, p_chosen);
	auto behind = [&](const godot::Ref &p_font) {
		if (p_font && !(p_font == p_chosen)) {
			append_rids(rids, p_font);
		}
	};
	behind(p_set.fonts[p_style_slot]);
	for (const godot::Ref &font : other_fonts(p_set)) {
		behind(font);
	}
	return rids;
}

float total_advance(const GlyphList &p_glyphs) {
	float advance = 0;
	for (const ShapedGlyph &glyph : p_glyphs) {
		advance += glyph.advance;
	}
	return advance;
}

// Whether the font is one of the emoji fonts, whose glyphs are pictures: made smaller rather
// than condensed when they do not fit.
bool is_emoji_font(const FontSet &p_set, const godot::Ref &p_font) {
	return p_font == p_set.fonts[FONT_NOTO_EMOJI] || p_font == p_set.fonts[FONT_NOTO_COLOR_EMOJI];
}

// The glyphs of a cell's text placed from the cell's origin on the baseline: each at its pen
// position plus the shaper's offset. Text that the chosen font draws wider than its cells is
// drawn in the first other font of the set that has its first character and draws it within
// them (a symbol the emulator gives one cell, which the emoji fonts draw two cells wide and a
// monospace font one). When none does, a picture (an emoji font's glyph) or a wide character is
// shaped again at the largest whole pixel size that fits and centred: across in the cells, and
// up and down about where the full-size text's middle was; any other text (U+2103, a letter in
// an enclosing circle) keeps its full size, so that it stays legible, and is marked as
// overflowing its cell. Nothing when no font has the first character.
std::optional<CellGlyphs> place_cell_text(const CellTarget &p_target, const CellText &p_text, std::string_view p_utf8) {
	FontSet &set = p_target.font_set;
	godot::Ref font = font_for_code_point(set, p_text.code_points[0], p_text.style_slot, p_text.wide);
	if (!font) {
		return std::nullopt;
	}
	godot::Array fonts = shaping_fonts(set, font, p_text.style_slot);
	CellGlyphs placed;
	GlyphList &glyphs = placed.glyphs;
	glyphs = shape_text(p_target.server, p_utf8, fonts, p_target.pixel_size);
	const float room = p_target.cell_width * (p_text.wide ? 2.0f : 1.0f);
	float width = total_advance(glyphs);
	if (width > room) {
		for (const godot::Ref &other : other_fonts(set)) {
			if (!other || other == font || !godot::font_has_char(other, p_text.code_points[0])) {
				continue;
			}
			godot::Array other_rids = shaping_fonts(set, other, p_text.style_slot);
			GlyphList fitting = shape_text(p_target.server, p_utf8, other_rids, p_target.pixel_size);
			if (total_advance(fitting) <= room) {
				font = other;
				fonts = std::move(other_rids);
				glyphs = std::move(fitting);
				width = total_advance(glyphs);
				break;
			}
		}
	}
	godot::Vector2 shift{ 0, 0 };
	if (width > room && (p_text.wide || is_emoji_font(set, font))) {
		const auto size = std::max<int32_t>(
				1, static_cast<int32_t>(std::floor(static_cast<float>(p_target.pixel_size) * room / width)));
		glyphs = shape_text(p_target.server, p_utf8, fonts, size);
		// The middle of the text lies (ascent - descent) / 2 above the baseline.
		auto middle = [&font](int32_t p_size) {
			const double ascent = godot::font_get_ascent(font, p_size);
			const double descent = godot::font_get_height(font, p_size) - ascent;
			return static_cast<float>((ascent - descent) / 2.0);
		};
		shift = { (room - total_advance(glyphs)) / 2.0f, middle(size) - middle(p_target.pixel_size) };
	} else if (width > room) {
		placed.overflow_width = width;
	}
	float pen = 0;
	for (ShapedGlyph &glyph : glyphs) {
		glyph.offset = { pen + glyph.offset.x + shift.x, glyph.offset.y + shift.y };
		pen += glyph.advance;
		glyph.start = 0;
	}
	return placed;
}

void draw_placed(
		const CellTarget &p_target, const GlyphList &p_glyphs, float p_x, float p_baseline_y, godot::Color p_color) {
	for (const ShapedGlyph &glyph : p_glyphs) {
		godot::text_server_font_draw_glyph(p_target.server, glyph.font_rid, p_target.canvas_item, glyph.font_size,
				{ p_x + glyph.offset.x, p_baseline_y + glyph.offset.y }, glyph.index, p_color, 0.0);
	}
}

// The old way, for an engine without a text server: each code point alone at the origin.
void draw_characters(
		const CellTarget &p_target, const CellText &p_text, float p_x, float p_baseline_y, godot::Color p_color) {
	for (uint32_t code_point : p_text.code_points) {
		const godot::Ref font = font_for_code_point(p_target.font_set, code_point, p_text.style_slot, p_text.wide);
		if (font) {
			godot::font_draw_char(
					font, p_target.canvas_item, { p_x, p_baseline_y }, code_point, p_target.pixel_size, p_color, 0.0);
		}
	}
}

} // namespace

void draw_cell_glyphs(const CellTarget &p_target, const CellGlyphs &p_glyphs, float p_x, float p_baseline_y,
		godot::Color p_color, float p_room) {
	if (p_glyphs.overflow_width <= p_room) {
		draw_placed(p_target, p_glyphs.glyphs, p_x, p_baseline_y, p_color);
		return;
	}
	// Condensed across about the cell's left edge, at full height; the commands after these
	// are drawn untransformed again.
	const float scale = p_room / p_glyphs.overflow_width;
	godot::Transform2D condense;
	condense.x_axis = { scale, 0 };
	condense.origin = { p_x * (1.0f - scale), 0 };
	godot::canvas_item_add_set_transform(p_target.canvas_item, condense);
	draw_placed(p_target, p_glyphs.glyphs, p_x, p_baseline_y, p_color);
	godot::canvas_item_add_set_transform(p_target.canvas_item, godot::Transform2D{});
}

const CellGlyphs *cell_glyphs(const CellTarget &p_target, const CellText &p_text) {
	if (p_text.code_points.empty() || !p_target.server) {
		return nullptr;
	}
	RunCaches &caches = p_target.caches;
	if (p_text.code_points.size() == 1) {
		const uint64_t key = character_key(p_text.code_points[0], p_text.style_slot, p_text.wide);
		auto found = caches.cell_characters.find(key);
		if (found == caches.cell_characters.end()) {
			std::string utf8;
			append_utf8(utf8, p_text.code_points[0]);
			std::optional<CellGlyphs> placed = place_cell_text(p_target, p_text, utf8);
			if (!placed) {
				return nullptr;
			}
			found = caches.cell_characters.emplace(key, std::move(*placed)).first;
		}
		return &found->second;
	}
	const std::string key = cluster_key(p_text);
	auto found = caches.clusters.find(key);
	if (found == caches.clusters.end()) {
		std::optional<CellGlyphs> placed = place_cell_text(p_target, p_text, std::string_view(key).substr(2));
		if (!placed) {
			return nullptr;
		}
		found = caches.clusters.emplace(key, ClusterEntry{ std::move(*placed), 0 }).first;
	}
	found->second.generation = caches.generation;
	return &found->second.text;
}

void draw_cell_text(
		const CellTarget &p_target, const CellText &p_text, float p_x, float p_baseline_y, godot::Color p_color) {
	if (p_text.code_points.empty()) {
		return;
	}
	if (!p_target.server) {
		draw_characters(p_target, p_text, p_x, p_baseline_y, p_color);
		return;
	}
	if (is_plain_character(p_text.code_points)) {
		// Printable ASCII: the glyphs of the character in the style font, as a run draws it.
		draw_plain_character(p_target.caches, p_target.server, p_target.canvas_item,
				p_target.font_set.fonts[p_text.style_slot], p_text.style_slot, static_cast<char>(p_text.code_points[0]),
				p_target.pixel_size, { p_x, p_baseline_y }, p_color);
		return;
	}
	if (const CellGlyphs *glyphs = cell_glyphs(p_target, p_text)) {
		const float room = p_target.cell_width * (p_text.wide ? 2.0f : 1.0f);
		draw_cell_glyphs(p_target, *glyphs, p_x, p_baseline_y, p_color, room);
	}
}

} // namespace corvane
