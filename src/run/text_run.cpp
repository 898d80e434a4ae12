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
constexpr size_t STYLE_SLOTS = 4;

[[noreturn]] void bad_style_slot(uint8_t p_style_slot) {
	std::fprintf(stderr, "[corvane] FATAL: run style slot %u is not one of the four style fonts\n", p_style_slot);
	std::abort();
}

// The glyphs of one printable ASCII character in the style font, shaped on first use.
const GlyphList &character_glyphs(RunCaches &r_caches, const godot::Ref &p_server, const godot::Ref &p_style_font,
		uint8_t p_style_slot, char p_character, int32_t p_pixel_size) {
	CharacterGlyphs &entry = r_caches.characters[p_style_slot][static_cast<size_t>(p_character - ' ')];
	if (!entry.shaped) {
		entry.glyphs = shape_text(
				p_server, std::string_view(&p_character, 1), godot::font_get_rids(p_style_font), p_pixel_size);
		entry.shaped = true;
	}
	return entry.glyphs;
}

// The cache entries of the run's stretches (r_caches.spans) in r_caches.span_entries, stamped
// with the current generation. The stretches not cached yet are shaped in one text, separated
// by spaces: a space never takes part in a ligature, so each comes out as it would shaped
// alone, and the text server is asked once per run, not once per stretch.
void find_or_shape_stretches(RunCaches &r_caches, const godot::Ref &p_server, const godot::Ref &p_style_font,
		uint8_t p_style_slot, std::string_view p_text, int32_t p_pixel_size) {
	RunCache &cache = r_caches.maps[p_style_slot];
	std::vector<RunCacheEntry *> &entries = r_caches.span_entries;
	entries.clear();
	struct Missing {
		RunCacheEntry *entry;
		uint32_t begin; // in the batch
		uint32_t end;
	};
	std::vector<Missing> missing;
	std::string &batch = r_caches.batch;
	batch.clear();
	for (const TextSpan &span : r_caches.spans) {
		const std::string_view stretch = p_text.substr(span.begin, span.end - span.begin);
		auto found = cache.find(stretch);
		if (found == cache.end()) {
			// An empty entry for now, so that the same stretch later in the run is not shaped twice.
			found = cache.emplace(std::string(stretch), RunCacheEntry{}).first;
			if (!batch.empty()) {
				batch.push_back(' ');
			}
			const auto begin = static_cast<uint32_t>(batch.size());
			batch.append(stretch);
			missing.push_back({ &found->second, begin, static_cast<uint32_t>(batch.size()) });
		}
		found->second.generation = r_caches.generation;
		entries.push_back(&found->second);
	}
	if (missing.empty()) {
		return;
	}
	size_t next = 0;
	for (ShapedGlyph &glyph : shape_text(p_server, batch, godot::font_get_rids(p_style_font), p_pixel_size)) {
		while (next < missing.size() && glyph.start >= missing[next].end) {
			++next;
		}
		if (next == missing.size()) {
			break;
		}
		if (glyph.start < missing[next].begin) {
			continue; // a separating space
		}
		glyph.start -= missing[next].begin;
		missing[next].entry->glyphs.push_back(glyph);
	}
}

} // namespace

RunCaches new_run_caches() {
	return RunCaches{};
}

void draw_on_grid(const godot::Ref &p_server, godot::RID p_canvas_item, const GlyphList &p_glyphs, float p_x,
		float p_cell_width, float p_baseline_y, godot::Color p_color) {
	for (const ShapedGlyph &glyph : p_glyphs) {
		const godot::Vector2 position = {
			static_cast<float>(glyph.start) * p_cell_width + p_x + glyph.offset.x,
			p_baseline_y + glyph.offset.y,
		};
		godot::text_server_font_draw_glyph(
				p_server, glyph.font_rid, p_canvas_item, glyph.font_size, position, glyph.index, p_color, 0.0);
	}
}

GlyphList shape_text(
		const godot::Ref &p_server, std::string_view p_text, const godot::Array &p_fonts, int32_t p_pixel_size) {
	GlyphList glyphs;
	if (!p_server) {
		return glyphs;
	}
	const godot::RID shaped =
			godot::text_server_create_shaped_text(p_server, DIRECTION_LEFT_TO_RIGHT, ORIENTATION_HORIZONTAL);
	// An empty feature set leaves the fonts' defaults (ligatures, contextual alternates) in force.
	const godot::Dictionary no_features;
	godot::text_server_shaped_text_add_string(p_server, shaped, p_text, p_fonts, p_pixel_size, no_features);
	const godot::Array array = godot::text_server_shaped_text_get_glyphs(p_server, shaped);
	GlyphReader reader(array);
	while (std::optional<ShapedGlyph> glyph = read_glyph(reader, p_pixel_size)) {
		// A character none of the fonts has comes back as a glyph of no font (the box of hex
		// digits the engine would draw for it): drawing it is an engine error, and its width is
		// no character's.
		if (glyph->font_rid.is_valid()) {
			glyphs.push_back(*glyph);
		}
	}
	godot::text_server_free_rid(p_server, shaped);
	return glyphs;
}

void draw_run(RunCaches &r_caches, const godot::Ref &p_server, godot::RID p_canvas_item, const godot::Ref &p_style_font,
		PendingRun p_run, int32_t p_pixel_size, float p_baseline_y, float p_cell_width) {
	if (p_run.style_slot >= STYLE_SLOTS) {
		bad_style_slot(p_run.style_slot);
	}
	if (!p_server) {
		if (p_run.text.size() == 1) {
			godot::font_draw_char(p_style_font, p_canvas_item, { p_run.x_origin, p_baseline_y },
					static_cast<unsigned char>(p_run.text[0]), p_pixel_size, p_run.color, 0.0);
		}
		return;
	}
	const std::string_view text = p_run.text;
	// Characters that cannot join their neighbours come from the glyphs of the character alone.
	auto draw_alone = [&](uint32_t p_begin, uint32_t p_end) {
		for (uint32_t i = p_begin; i < p_end; ++i) {
			draw_plain_character(r_caches, p_server, p_canvas_item, p_style_font, p_run.style_slot, text[i],
					p_pixel_size, { p_run.x_origin + static_cast<float>(i) * p_cell_width, p_baseline_y }, p_run.color);
		}
	};
	std::vector<TextSpan> &spans = r_caches.spans;
	shaping_spans(text, spans);
	std::vector<RunCacheEntry *> &entries = r_caches.span_entries;
	find_or_shape_stretches(r_caches, p_server, p_style_font, p_run.style_slot, text, p_pixel_size);
	uint32_t next = 0;
	for (size_t i = 0; i < spans.size(); ++i) {
		draw_alone(next, spans[i].begin);
		draw_on_grid(p_server, p_canvas_item, entries[i]->glyphs,
				p_run.x_origin + static_cast<float>(spans[i].begin) * p_cell_width, p_cell_width, p_baseline_y,
				p_run.color);
		next = spans[i].end;
	}
	draw_alone(next, static_cast<uint32_t>(text.size()));
}

void draw_plain_character(RunCaches &r_caches, const godot::Ref &p_server, godot::RID p_canvas_item,
		const godot::Ref &p_style_font, uint8_t p_style_slot, char p_character, int32_t p_pixel_size,
		godot::Vector2 p_position, godot::Color p_color) {
	if (p_character == ' ') {
		return;
	}
	if (p_style_slot >= STYLE_SLOTS) {
		bad_style_slot(p_style_slot);
	}
	const GlyphList &glyphs =
			character_glyphs(r_caches, p_server, p_style_font, p_style_slot, p_character, p_pixel_size);
	draw_on_grid(p_server, p_canvas_item, glyphs, p_position.x, 0, p_position.y, p_color);
}

void draw_run(RunCaches &r_caches, godot::RID p_canvas_item, const godot::Ref &p_style_font, PendingRun p_run,
		int32_t p_pixel_size, float p_baseline_y, float p_cell_width) {
	draw_run(r_caches, godot::text_server_primary(), p_canvas_item, p_style_font, std::move(p_run), p_pixel_size,
			p_baseline_y, p_cell_width);
}

void EngineRunDrawer::draw_run(PendingRun p_run, float p_baseline_y) {
	const uint8_t slot = p_run.style_slot;
	if (slot >= STYLE_SLOTS) {
		bad_style_slot(slot);
	}
	const godot::Ref &font = target.font_set.fonts[slot];
	if (target.server) {
		corvane::draw_run(target.caches, target.server, target.text_item, font, std::move(p_run), target.pixel_size,
				p_baseline_y, target.cell_width);
	} else {
		corvane::draw_run(target.caches, target.text_item, font, std::move(p_run), target.pixel_size, p_baseline_y,
				target.cell_width);
	}
}

void flush_run(std::optional<PendingRun> &r_slot, float p_row_top, const RunTarget &p_target) {
	EngineRunDrawer drawer(p_target);
	end_run(r_slot, p_row_top + p_target.ascent, drawer);
}

GlyphReader::GlyphReader(const godot::Array &p_glyphs) :
	glyphs(p_glyphs), count(godot::array_size(p_glyphs)), start_key(godot::String("start")),
	index_key(godot::String("index")), font_rid_key(godot::String("font_rid")),
	font_size_key(godot::String("font_size")), offset_key(godot::String("offset")),
	advance_key(godot::String("advance")) {}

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
	if (auto value = field(r_reader.advance_key)) {
		glyph.advance = static_cast<float>(godot::variant_to_float(*value).value_or(0.0));
	}
	return glyph;
}

namespace {

template <typename Cache>
void sweep_stale(Cache &r_cache, uint64_t p_generation, size_t p_limit) {
	if (r_cache.size() <= p_limit) {
		return;
	}
	std::erase_if(r_cache, [p_generation](const auto &p_entry) { return p_entry.second.generation != p_generation; });
}

} // namespace

void sweep_cache(RunCache &r_cache, uint64_t p_generation, size_t p_limit) {
	sweep_stale(r_cache, p_generation, p_limit);
}

void sweep_cache(ClusterCache &r_cache, uint64_t p_generation, size_t p_limit) {
	sweep_stale(r_cache, p_generation, p_limit);
}

void sweep_run_caches(RunCaches &r_caches) {
	for (RunCache &cache : r_caches.maps) {
		sweep_cache(cache, r_caches.generation, r_caches.limit);
	}
	sweep_cache(r_caches.clusters, r_caches.generation, r_caches.limit);
	++r_caches.generation;
}

} // namespace corvane
