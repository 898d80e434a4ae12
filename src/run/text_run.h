// Drawing text runs through the engine's text server, with the shaped glyphs of each run
// cached per style and evicted by the repaint that no longer draws the run.
//
// Thread rule: main thread only (engine calls). Each terminal owns one RunCaches in its State,
// used only during that terminal's repaint; a font-size change replaces it with a fresh one,
// since entries depend on the style and the text only and are drawn at the size they were
// shaped at.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/font_set.h"
#include "godot/builtins.h"
#include "godot/ref.h"
#include "godot/variant.h"
#include "run/run_grouping.h"

namespace corvane {

// One glyph of a shaped run, read from the engine's glyph dictionary of the same keys.
struct ShapedGlyph {
	// Index in the run's text of the first character of the glyph's cluster.
	int64_t start = 0;
	// The glyph in its font.
	int64_t index = 0;
	// The font (or fallback font) the text server chose.
	godot::RID font_rid;
	int64_t font_size = 0;
	// From the glyph's pen position.
	godot::Vector2 offset;
};

struct RunCacheEntry {
	std::vector<ShapedGlyph> glyphs; // in the text server's order
	uint64_t generation = 0; // the last repaint that drew the run
};

using RunCache = std::unordered_map<std::string, RunCacheEntry>;

struct RunCaches {
	// One map per style slot: Regular, Bold, Italic, BoldItalic.
	std::array<RunCache, 4> maps;
	// The number of the current repaint.
	uint64_t generation = 0;
};

RunCaches new_run_caches();

// Draws the run (consumed) with the style font at the pixel size, its glyphs on the baseline,
// each at the column of the first character of its cluster. A one-character run is drawn with
// Font.draw_char and not cached; a longer one is shaped on its first sight and then drawn from
// the cache. Without a text server, runs of two or more characters draw nothing.
void draw_run(RunCaches &r_caches, godot::RID p_canvas_item, const godot::Ref &p_style_font, PendingRun p_run,
		int32_t p_pixel_size, float p_baseline_y, float p_cell_width);

// What flush_run draws with: the terminal's caches, text canvas item, fonts and metrics.
struct RunTarget {
	RunCaches &caches;
	godot::RID text_item;
	const FontSet &font_set;
	int32_t pixel_size = 0;
	float ascent = 0;
	float cell_width = 0;
};

// The engine's RunDrawer: draw_run with the target's caches and style fonts.
class EngineRunDrawer : public RunDrawer {
public:
	explicit EngineRunDrawer(const RunTarget &p_target) : target(p_target) {}
	void draw_run(PendingRun p_run, float p_baseline_y) override;

private:
	const RunTarget &target;
};

// Takes the run out of the slot (leaving it empty) and draws it on the row whose top is
// p_row_top; an empty slot draws nothing.
void flush_run(std::optional<PendingRun> &r_slot, float p_row_top, const RunTarget &p_target);

// Walks the engine's array of glyph dictionaries.
class GlyphReader {
public:
	explicit GlyphReader(const godot::Array &p_glyphs);

private:
	friend std::optional<ShapedGlyph> read_glyph(GlyphReader &r_reader, int64_t p_default_size);
	const godot::Array &glyphs;
	int64_t next = 0;
	int64_t count = 0;
	// The dictionary keys, made once per array.
	godot::Variant start_key;
	godot::Variant index_key;
	godot::Variant font_rid_key;
	godot::Variant font_size_key;
	godot::Variant offset_key;
};

// The next glyph, or nothing at the end of the array. A key that is missing or whose value
// does not convert gives its default: 0 for start and index, a null RID, p_default_size,
// (0, 0) for the offset.
std::optional<ShapedGlyph> read_glyph(GlyphReader &r_reader, int64_t p_default_size);

// Removes every entry the current repaint did not draw, then starts the next generation.
void sweep_run_caches(RunCaches &r_caches);
// The step of the sweep for one map.
void sweep_cache(RunCache &r_cache, uint64_t p_generation);

} // namespace corvane
