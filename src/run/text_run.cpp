#include "run/text_run.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "godot/containers.h"
#include "godot/font_classes.h"
#include "godot/text_server.h"

namespace corvane {

namespace {

constexpr int64_t DIRECTION_LEFT_TO_RIGHT = 1;
constexpr int64_t ORIENTATION_HORIZONTAL = 0;

[[noreturn]] void bad_style_slot(uint8_t p_style_slot) {
	std::fprintf(stderr, "[corvane] FATAL: run style slot %u is not one of the four style fonts\n", p_style_slot);
	std::abort();
}

// The glyphs of the text in the style font, as the text server shapes them with the font's
// default OpenType features (an empty feature set leaves them in force).
std::vector<ShapedGlyph> shape_text(
		const godot::Ref &p_server, const godot::Ref &p_style_font, const std::string &p_text, int32_t p_pixel_size) {
	const godot::RID shaped =
			godot::text_server_create_shaped_text(p_server, DIRECTION_LEFT_TO_RIGHT, ORIENTATION_HORIZONTAL);
	const godot::Dictionary no_features;
	godot::text_server_shaped_text_add_string(
			p_server, shaped, p_text, godot::font_get_rids(p_style_font), p_pixel_size, no_features);
	const godot::Array array = godot::text_server_shaped_text_get_glyphs(p_server, shaped);
	std::vector<ShapedGlyph> glyphs;
	GlyphReader reader(array);
	while (std::optional<ShapedGlyph> glyph = read_glyph(reader, p_pixel_size)) {
		glyphs.push_back(*glyph);
	}
	godot::text_server_free_rid(p_server, shaped);
	return glyphs;
}

} // namespace

RunCaches new_run_caches() {
	return RunCaches{};
}

void draw_run(RunCaches &r_caches, godot::RID p_canvas_item, const godot::Ref &p_style_font, PendingRun p_run,
		int32_t p_pixel_size, float p_baseline_y, float p_cell_width) {
	if (p_run.text.size() == 1) {
		godot::font_draw_char(p_style_font, p_canvas_item, { p_run.x_origin, p_baseline_y },
				static_cast<unsigned char>(p_run.text[0]), p_pixel_size, p_run.color, 0.0);
		return;
	}
	const godot::Ref server = godot::text_server_primary();
	if (!server) {
		return;
	}
	if (p_run.style_slot >= r_caches.maps.size()) {
		bad_style_slot(p_run.style_slot);
	}
	RunCache &cache = r_caches.maps[p_run.style_slot];
	auto entry = cache.find(p_run.text);
	if (entry == cache.end()) {
		std::vector<ShapedGlyph> glyphs = shape_text(server, p_style_font, p_run.text, p_pixel_size);
		entry = cache.emplace(std::move(p_run.text), RunCacheEntry{ std::move(glyphs), 0 }).first;
	}
	entry->second.generation = r_caches.generation;
	// Each glyph starts at the column of its cluster's first character, never at the pen
	// position its advances would give: a ligature begins on its first cell and the run
	// cannot drift off the grid.
	for (const ShapedGlyph &glyph : entry->second.glyphs) {
		const godot::Vector2 position = {
			static_cast<float>(glyph.start) * p_cell_width + p_run.x_origin + glyph.offset.x,
			p_baseline_y + glyph.offset.y,
		};
		godot::text_server_font_draw_glyph(
				server, glyph.font_rid, p_canvas_item, glyph.font_size, position, glyph.index, p_run.color, 0.0);
	}
}

void EngineRunDrawer::draw_run(PendingRun p_run, float p_baseline_y) {
	const uint8_t slot = p_run.style_slot;
	if (slot >= 4) {
		bad_style_slot(slot);
	}
	corvane::draw_run(target.caches, target.text_item, target.font_set.fonts[slot], std::move(p_run), target.pixel_size,
			p_baseline_y, target.cell_width);
}

void flush_run(std::optional<PendingRun> &r_slot, float p_row_top, const RunTarget &p_target) {
	EngineRunDrawer drawer(p_target);
	end_run(r_slot, p_row_top + p_target.ascent, drawer);
}

GlyphReader::GlyphReader(const godot::Array &p_glyphs) :
	glyphs(p_glyphs), count(godot::array_size(p_glyphs)), start_key(godot::String("start")),
	index_key(godot::String("index")), font_rid_key(godot::String("font_rid")),
	font_size_key(godot::String("font_size")), offset_key(godot::String("offset")) {}

std::optional<ShapedGlyph> read_glyph(GlyphReader &r_reader, int64_t p_default_size) {
	if (r_reader.next >= r_reader.count) {
		return std::nullopt;
	}
	const std::optional<godot::Variant> element = godot::array_get(r_reader.glyphs, r_reader.next++);
	ShapedGlyph glyph;
	glyph.font_size = p_default_size;
	const std::optional<godot::Dictionary> fields =
			element ? godot::variant_to_dictionary(*element) : std::optional<godot::Dictionary>();
	if (!fields) {
		return glyph;
	}
	auto field = [&fields](const godot::Variant &p_key) { return godot::dictionary_get(*fields, p_key); };
	if (auto value = field(r_reader.start_key)) {
		glyph.start = godot::variant_to_int(*value).value_or(0);
	}
	if (auto value = field(r_reader.index_key)) {
		glyph.index = godot::variant_to_int(*value).value_or(0);
	}
	if (auto value = field(r_reader.font_rid_key)) {
		glyph.font_rid = godot::variant_to_rid(*value).value_or(godot::RID{});
	}
	if (auto value = field(r_reader.font_size_key)) {
		glyph.font_size = godot::variant_to_int(*value).value_or(p_default_size);
	}
	if (auto value = field(r_reader.offset_key)) {
		glyph.offset = godot::variant_to_vector2(*value).value_or(godot::Vector2{});
	}
	return glyph;
}

void sweep_cache(RunCache &r_cache, uint64_t p_generation) {
	std::erase_if(r_cache, [p_generation](const auto &p_entry) { return p_entry.second.generation != p_generation; });
}

void sweep_run_caches(RunCaches &r_caches) {
	for (RunCache &cache : r_caches.maps) {
		sweep_cache(cache, r_caches.generation);
	}
	++r_caches.generation;
}

} // namespace corvane
