#include "font/font_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "godot/containers.h"
#include "godot/font_classes.h"
#include "utf8.h"

namespace corvane {

namespace {

// The thread's last set; it owns nothing, so the set goes with the last terminal holding it.
// Initial-exec: the slot lives in the static TLS block, so no dynamic TLS entry outlives an
// unload of the library (LeakSanitizer reads stale ones as garbage ranges).
thread_local std::weak_ptr<FontSet> t_font_set_slot __attribute__((tls_model("initial-exec")));

constexpr size_t STYLE_FONT_COUNT = 4;
constexpr size_t MEMORY_FONT_COUNT = 8;

// Candidates of the fallback search before the system fonts. The Nerd Fonts symbols stand
// where the patched family would have had them, right after the style fonts: its icons (the
// private use area) and the few other symbols it draws take precedence over the emoji fonts,
// as they would in "JetBrainsMono NF". Then monochrome emoji in a narrow cell. In a wide cell
// colour emoji comes first (its bitmaps fill two cells, and an emoji the symbols font also has,
// such as U+2665, is then drawn as an emoji), the symbols font right after it.
constexpr int16_t NARROW_CANDIDATES[] = { FONT_SYMBOLS_NERD_FONT, FONT_NOTO_EMOJI, FONT_JULIA_MONO,
	FONT_NOTO_COLOR_EMOJI };
constexpr int16_t WIDE_CANDIDATES[] = { FONT_NOTO_COLOR_EMOJI, FONT_SYMBOLS_NERD_FONT, FONT_NOTO_EMOJI,
	FONT_JULIA_MONO };

// What the operating system is asked for: a regular monospace face.
constexpr std::string_view SYSTEM_QUERY_FONT = "monospace";
constexpr int64_t ENGINE_OK = 0;

uint64_t glyph_key(uint32_t p_code_point, uint8_t p_style_slot) {
	return (static_cast<uint64_t>(p_code_point) << 8) | p_style_slot;
}

uint64_t fallback_key(uint32_t p_code_point, bool p_wide) {
	return (static_cast<uint64_t>(p_code_point) << 1) | (p_wide ? 1u : 0u);
}

bool is_scalar_value(uint32_t p_code_point) {
	return p_code_point <= 0x10FFFF && (p_code_point < 0xD800 || p_code_point > 0xDFFF);
}

[[noreturn]] void bad_style_slot(uint8_t p_style_slot) {
	std::fprintf(stderr, "[corvane] FATAL: style slot %u is not one of the four style fonts\n", p_style_slot);
	std::abort();
}

bool style_font_has_glyph(FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot) {
	auto cache = p_set.has_glyph_cache.exclusive();
	const uint64_t key = glyph_key(p_code_point, p_style_slot);
	auto found = cache->find(key);
	if (found != cache->end()) {
		return found->second;
	}
	const bool has = godot::font_has_char(p_set.fonts[p_style_slot], p_code_point);
	cache->emplace(key, has);
	return has;
}

godot::Ref font_at(const FontSet &p_set, int16_t p_index) {
	if (p_index < 0) {
		return godot::Ref();
	}
	if (static_cast<size_t>(p_index) < FONT_COUNT) {
		return p_set.fonts[static_cast<size_t>(p_index)];
	}
	auto fallbacks = p_set.fallbacks.shared();
	const size_t position = static_cast<size_t>(p_index - FALLBACK_BASE);
	return position < fallbacks->size() ? (*fallbacks)[position] : godot::Ref();
}

// Queues a character for the next settle_font_searches, once.
void put_off_search(FontSet &p_set, uint32_t p_code_point) {
	auto pending = p_set.pending_searches.exclusive();
	if (pending->queued.insert(p_code_point).second) {
		pending->code_points.push_back(p_code_point);
	}
}

// The shared lookup of font_for_cell and font_for_code_point; the wide flag is asked for only
// when the style font lacks the glyph.
template <typename IsWide>
godot::Ref lookup_font(FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot, IsWide p_is_wide) {
	if (p_style_slot >= STYLE_FONT_COUNT) {
		bad_style_slot(p_style_slot);
	}
	if (style_font_has_glyph(p_set, p_code_point, p_style_slot)) {
		return p_set.fonts[p_style_slot];
	}
	const bool wide = p_is_wide();
	int16_t index = NO_FONT;
	{
		auto cache = p_set.fallback_cache.exclusive();
		const uint64_t key = fallback_key(p_code_point, wide);
		auto found = cache->find(key);
		if (found != cache->end()) {
			index = found->second;
		} else {
			index = find_fallback_font(p_set, p_code_point, wide);
			if (index != SYSTEM_SEARCH_NEEDED) {
				cache->emplace(key, index);
			}
		}
	}
	if (index == SYSTEM_SEARCH_NEEDED) {
		put_off_search(p_set, p_code_point);
		return godot::Ref();
	}
	return font_at(p_set, index);
}

// A combined index for the fallback at p_position; none past what an int16 can name.
int16_t fallback_index(size_t p_position) {
	const size_t index = FALLBACK_BASE + p_position;
	return index <= static_cast<size_t>(std::numeric_limits<int16_t>::max()) ? static_cast<int16_t>(index) : NO_FONT;
}

// The index of the first loaded system font file that has the glyph, or NO_FONT.
int16_t loaded_fallback_for(const FontSet &p_set, uint32_t p_code_point) {
	auto fallbacks = p_set.fallbacks.shared();
	for (size_t position = 0; position < fallbacks->size(); ++position) {
		if (godot::font_has_char((*fallbacks)[position], p_code_point)) {
			return fallback_index(position);
		}
	}
	return NO_FONT;
}

std::string utf8_of(std::span<const uint32_t> p_code_points) {
	std::string out;
	for (uint32_t code_point : p_code_points) {
		append_utf8(out, code_point);
	}
	return out;
}

// Loads the files of an answer that were not tried before; every path is tried once per set,
// whether it loads or not. The fonts loaded now, also appended to `fallbacks`.
std::vector<godot::Ref> load_new_system_fonts(FontSet &p_set, const std::vector<std::string> &p_paths) {
	std::vector<godot::Ref> loaded;
	for (const std::string &path : p_paths) {
		if (!p_set.tried_paths.exclusive()->insert(path).second) {
			continue;
		}
		godot::Ref font = godot::new_font_file();
		if (!font || godot::font_file_load_dynamic_font(font, path) != ENGINE_OK) {
			continue;
		}
		p_set.fallbacks.exclusive()->push_back(font);
		loaded.push_back(std::move(font));
	}
	return loaded;
}

bool any_has_char(std::span<const godot::Ref> p_fonts, uint32_t p_code_point) {
	return std::any_of(p_fonts.begin(), p_fonts.end(),
			[p_code_point](const godot::Ref &p_font) { return godot::font_has_char(p_font, p_code_point); });
}

// The bounds of one settle: questions asked and time spent.
class SearchBudget {
public:
	explicit SearchBudget(const SearchLimits &p_limits) : limits(p_limits), start(std::chrono::steady_clock::now()) {}

	// Whether another question may go out; counts it when it may.
	bool take_query() {
		if (queries > 0 && (queries >= limits.queries || std::chrono::steady_clock::now() - start >= limits.time)) {
			return false;
		}
		++queries;
		return true;
	}

private:
	const SearchLimits &limits;
	std::chrono::steady_clock::time_point start;
	size_t queries = 0;
};

// Where a batch of put-off characters stands after the questions one settle could ask.
struct BatchOutcome {
	// Some character of the batch has a font now.
	bool found = false;
	// Characters still without an answer when the budget ran out, in their order.
	std::vector<uint32_t> unsettled;
};

// Settles one batch: drops the characters that a file loaded since they were put off has,
// asks the operating system about the rest, keeps the characters the loaded answer has for
// the lookups to find, and asks again about what is left until an answer helps none of it:
// those characters have no system font.
BatchOutcome settle_batch(FontSet &p_set, std::vector<uint32_t> p_batch, SearchBudget &r_budget) {
	BatchOutcome outcome;
	const size_t before = p_batch.size();
	std::erase_if(
			p_batch, [&p_set](uint32_t p_code_point) { return loaded_fallback_for(p_set, p_code_point) != NO_FONT; });
	outcome.found = p_batch.size() < before;
	while (!p_batch.empty()) {
		if (!r_budget.take_query()) {
			outcome.unsettled = std::move(p_batch);
			return outcome;
		}
		const std::vector<godot::Ref> loaded = load_new_system_fonts(
				p_set, godot::os_get_system_font_path_for_text(SYSTEM_QUERY_FONT, utf8_of(p_batch)));
		const size_t asked = p_batch.size();
		std::erase_if(p_batch, [&loaded](uint32_t p_code_point) { return any_has_char(loaded, p_code_point); });
		if (p_batch.size() == asked) {
			break;
		}
		outcome.found = true;
	}
	auto cache = p_set.fallback_cache.exclusive();
	for (uint32_t code_point : p_batch) {
		cache->emplace(fallback_key(code_point, false), NO_FONT);
		cache->emplace(fallback_key(code_point, true), NO_FONT);
	}
	return outcome;
}

FontSetResult build_font_set(std::span<const EmbeddedFont> p_memory_fonts) {
	auto set = std::make_shared<FontSet>();
	if (p_memory_fonts.size() != MEMORY_FONT_COUNT) {
		return std::string("font set needs ") + std::to_string(MEMORY_FONT_COUNT) + " memory fonts, got " +
				std::to_string(p_memory_fonts.size());
	}
	for (size_t i = 0; i < MEMORY_FONT_COUNT; ++i) {
		auto font = load_font_file(p_memory_fonts[i].name, p_memory_fonts[i].bytes);
		if (!font) {
			return font.error();
		}
		set->fonts[i] = std::move(*font);
	}
	set->fonts[FONT_SYSTEM_MONOSPACE] = system_font("monospace");
	set->fonts[FONT_SYSTEM_SANS_SERIF] = system_font("sans-serif");
	return set;
}

} // namespace

FontSetResult shared_font_set() {
	return shared_font_set(embedded_fonts());
}

FontSetResult shared_font_set(std::span<const EmbeddedFont> p_memory_fonts) {
	if (std::shared_ptr<FontSet> existing = t_font_set_slot.lock()) {
		return existing;
	}
	FontSetResult built = load_font_set(p_memory_fonts);
	if (built) {
		t_font_set_slot = *built;
	}
	return built;
}

FontSetResult load_font_set() {
	return load_font_set(embedded_fonts());
}

FontSetResult load_font_set(std::span<const EmbeddedFont> p_memory_fonts) {
	return build_font_set(p_memory_fonts);
}

Result<godot::Ref, std::string> load_font_file(std::string_view p_name, std::span<const uint8_t> p_bytes) {
	godot::Ref font = godot::new_font_file();
	if (font) {
		godot::font_file_set_data(font, godot::make_packed_byte_array(p_bytes));
		if (!godot::packed_byte_array_is_empty(godot::font_file_get_data(font))) {
			return font;
		}
	}
	return "font " + std::string(p_name) + " failed to parse";
}

godot::Ref system_font(std::string_view p_name) {
	godot::Ref font = godot::new_system_font();
	const std::string_view names[] = { p_name };
	godot::system_font_set_font_names(font, names);
	return font;
}

bool cell_is_wide(GhosttyRenderStateRowCells p_cells) {
	GhosttyCell raw = 0;
	if (ghostty_render_state_row_cells_get(p_cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW, &raw) != GHOSTTY_SUCCESS) {
		return false;
	}
	GhosttyCellWide wide = GHOSTTY_CELL_WIDE_NARROW;
	if (ghostty_cell_get(raw, GHOSTTY_CELL_DATA_WIDE, &wide) != GHOSTTY_SUCCESS) {
		return false;
	}
	return wide == GHOSTTY_CELL_WIDE_WIDE;
}

godot::Ref font_for_cell(
		FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot, GhosttyRenderStateRowCells p_cells) {
	return lookup_font(p_set, p_code_point, p_style_slot, [p_cells] { return cell_is_wide(p_cells); });
}

godot::Ref font_for_code_point(FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot, bool p_wide) {
	return lookup_font(p_set, p_code_point, p_style_slot, [p_wide] { return p_wide; });
}

int16_t find_fallback_font(FontSet &p_set, uint32_t p_code_point, bool p_wide) {
	const std::span<const int16_t> candidates =
			p_wide ? std::span<const int16_t>(WIDE_CANDIDATES) : std::span<const int16_t>(NARROW_CANDIDATES);
	for (int16_t index : candidates) {
		if (godot::font_has_char(p_set.fonts[static_cast<size_t>(index)], p_code_point)) {
			return index;
		}
	}
	for (size_t index = FONT_SYSTEM_MONOSPACE; index < FONT_COUNT; ++index) {
		if (godot::font_has_char(p_set.fonts[index], p_code_point)) {
			return static_cast<int16_t>(index);
		}
	}
	if (const int16_t loaded = loaded_fallback_for(p_set, p_code_point); loaded != NO_FONT) {
		return loaded;
	}
	return is_scalar_value(p_code_point) ? SYSTEM_SEARCH_NEEDED : NO_FONT;
}

bool settle_font_searches(FontSet &p_set) {
	auto pending = p_set.pending_searches.exclusive();
	SearchBudget budget(p_set.search_limits);
	bool found = false;
	const size_t batch_size = std::max<size_t>(1, p_set.search_limits.batch_size);
	while (!pending->code_points.empty()) {
		const size_t count = std::min(batch_size, pending->code_points.size());
		std::vector<uint32_t> batch(pending->code_points.begin(), pending->code_points.begin() + count);
		pending->code_points.erase(pending->code_points.begin(), pending->code_points.begin() + count);
		BatchOutcome outcome = settle_batch(p_set, batch, budget);
		found = found || outcome.found;
		for (uint32_t code_point : batch) {
			pending->queued.erase(code_point);
		}
		if (!outcome.unsettled.empty()) {
			pending->code_points.insert(
					pending->code_points.begin(), outcome.unsettled.begin(), outcome.unsettled.end());
			pending->queued.insert(outcome.unsettled.begin(), outcome.unsettled.end());
			break;
		}
	}
	return found || !pending->code_points.empty();
}

} // namespace corvane
