// Drawing text through the engine's text server from caches of shaped glyphs, so that a
// repaint reads glyphs back from the engine (an Array of Dictionaries, slow) only for text it
// has not seen:
// - runs of plain ASCII text: each character that cannot join its neighbours (letters, digits,
//   the space, see shaping_spans) is drawn from the glyphs of that character shaped alone, kept
//   per style for the life of the caches; only the stretches that can form ligatures are
//   shaped together, cached per style and text. Short stretches recur from screen to screen
//   ("->", "r_s", "3.1"), so a map keeps what earlier repaints shaped until it holds more than
//   CACHE_LIMIT entries; the sweep then evicts every entry the last repaint did not draw;
// - the text of a cell drawn on its own (a character outside the runs, or a cluster of several
//   code points): shaped as one string in the font chosen for its first character, with the
//   set's other fonts behind it, and kept within its cells by another font of the set that
//   fits, else drawn smaller and centred (emoji, wide characters) or kept at full height and
//   marked as overflowing (symbols). Single characters are kept for the life of the caches,
//   clusters kept and evicted like stretches.
//
// Thread rule: main thread only (engine calls). Each terminal owns one RunCaches in its State,
// used only during that terminal's repaint; a font-size change replaces it with a fresh one,
// since entries are drawn at the size they were shaped at.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "font/font_set.h"
#include "godot/builtins.h"
#include "godot/ref.h"
#include "godot/variant.h"
#include "run/run_grouping.h"

namespace corvane {

// One shaped glyph, read from the engine's glyph dictionary of the same keys.
struct ShapedGlyph {
	// Index in the shaped text of the first character of the glyph's cluster.
	int64_t start = 0;
	// The glyph in its font.
	int64_t index = 0;
	// The font (or fallback font) the text server chose.
	godot::RID font_rid;
	int64_t font_size = 0;
	// From the glyph's pen position (for the glyphs of a cell: from the cell's origin on the
	// baseline, pen position included).
	godot::Vector2 offset;
	// How far the pen moves after the glyph.
	float advance = 0;
};

using GlyphList = std::vector<ShapedGlyph>;

struct RunCacheEntry {
	GlyphList glyphs; // in the text server's order
	uint64_t generation = 0; // the last repaint that drew it
};

// Entries a map of shaped stretches or clusters may hold after a repaint before the sweep
// evicts those that repaint did not draw.
inline constexpr size_t CACHE_LIMIT = 4096;

// Lets the maps be searched with a string_view, allocating nothing.
struct TextHash {
	using is_transparent = void; // NOLINT(readability-identifier-naming): the name the standard library asks for
	size_t operator()(std::string_view p_text) const { return std::hash<std::string_view>{}(p_text); }
};

using RunCache = std::unordered_map<std::string, RunCacheEntry, TextHash, std::equal_to<>>;

// The printable ASCII characters, U+0020-U+007E.
inline constexpr uint32_t FIRST_PLAIN_CHARACTER = 0x20;
inline constexpr uint32_t LAST_PLAIN_CHARACTER = 0x7E;
inline constexpr size_t PLAIN_CHARACTERS = LAST_PLAIN_CHARACTER - FIRST_PLAIN_CHARACTER + 1;

// Whether a cell's code points are one printable ASCII character.
inline bool is_plain_character(std::span<const uint32_t> p_code_points) {
	return p_code_points.size() == 1 && p_code_points[0] >= FIRST_PLAIN_CHARACTER &&
			p_code_points[0] <= LAST_PLAIN_CHARACTER;
}

// The glyphs of one character shaped alone; not shaped yet while `shaped` is false.
struct CharacterGlyphs {
	bool shaped = false;
	GlyphList glyphs;
};

// The glyphs of a cell's text, placed from the cell's origin on the baseline.
struct CellGlyphs {
	GlyphList glyphs;
	// How wide the glyphs are when they are wider than their cell and drawn at full height all
	// the same (a symbol such as U+2103); 0 when they fit their cells. Such glyphs are drawn over
	// the room they are given, condensed across when that is too narrow (draw_cell_glyphs).
	float overflow_width = 0;
};

struct ClusterEntry {
	CellGlyphs text;
	uint64_t generation = 0; // the last repaint that drew it
};

using ClusterCache = std::unordered_map<std::string, ClusterEntry, TextHash, std::equal_to<>>;

struct RunCaches {
	// Stretches of runs shaped together, one map per style slot: Regular, Bold, Italic,
	// BoldItalic.
	std::array<RunCache, 4> maps;
	// Printable ASCII characters in each style font, shaped alone; never evicted.
	std::array<std::array<CharacterGlyphs, PLAIN_CHARACTERS>, 4> characters;
	// Single characters drawn in cells of their own, by cell_key; glyph offsets from the cell's
	// origin. Never evicted (like the font set's caches, they grow with the characters seen).
	std::unordered_map<uint64_t, CellGlyphs> cell_characters;
	// Clusters of several code points, by cluster_key; glyph offsets from the cell's origin.
	ClusterCache clusters;
	// The number of the current repaint.
	uint64_t generation = 0;
	// CACHE_LIMIT; tests lower it.
	size_t limit = CACHE_LIMIT;
	// Scratch space of draw_run: the stretches of a run, their entries, the text they are
	// shaped in when not cached.
	std::vector<TextSpan> spans;
	std::vector<RunCacheEntry *> span_entries;
	std::string batch;
};

RunCaches new_run_caches();

// Draws the run (consumed) with the style font at the pixel size, its glyphs on the baseline,
// each at the column of the first character of its cluster. With a text server empty, the
// primary one is looked up. Without any text server a one-character run is drawn with
// Font.draw_char and a longer one draws nothing.
void draw_run(RunCaches &r_caches, const godot::Ref &p_server, godot::RID p_canvas_item, const godot::Ref &p_style_font,
		PendingRun p_run, int32_t p_pixel_size, float p_baseline_y, float p_cell_width);
void draw_run(RunCaches &r_caches, godot::RID p_canvas_item, const godot::Ref &p_style_font, PendingRun p_run,
		int32_t p_pixel_size, float p_baseline_y, float p_cell_width);

// Draws one printable ASCII character from the glyphs of the character shaped alone in the
// style font, its origin at p_position on the baseline; a space draws nothing. Needs a text
// server.
void draw_plain_character(RunCaches &r_caches, const godot::Ref &p_server, godot::RID p_canvas_item,
		const godot::Ref &p_style_font, uint8_t p_style_slot, char p_character, int32_t p_pixel_size,
		godot::Vector2 p_position, godot::Color p_color);

// What flush_run draws with: the terminal's caches, text canvas item, fonts and metrics, and the
// text server (looked up on each draw when empty).
struct RunTarget {
	RunCaches &caches;
	godot::RID text_item;
	const FontSet &font_set;
	int32_t pixel_size = 0;
	float ascent = 0;
	float cell_width = 0;
	godot::Ref server = {};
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

// The text of a cell drawn on its own.
struct CellText {
	// All the code points of the cell, base character first.
	std::span<const uint32_t> code_points;
	uint8_t style_slot = 0;
	// A wide character: two cells.
	bool wide = false;
};

// What draw_cell_text draws with.
struct CellTarget {
	RunCaches &caches;
	FontSet &font_set;
	godot::RID canvas_item;
	int32_t pixel_size = 0;
	float cell_width = 0;
	godot::Ref server;
};

// Draws the cell's text with its origin at (p_x, p_baseline_y) within its cells: printable
// ASCII from the style font's glyphs of the character alone; anything else as cell_glyphs
// places it, condensed across into its cells when wider. Without a text server each code point
// is drawn with Font.draw_char at the origin.
void draw_cell_text(
		const CellTarget &p_target, const CellText &p_text, float p_x, float p_baseline_y, godot::Color p_color);

// The glyphs of a text that is not one printable ASCII character, shaped as one string in the
// font that font_for_code_point chooses for the first code point, with the style font and the
// set's symbol and system fonts behind it, and kept in the caches. Text that font draws wider
// than its cells is drawn in the first other font of the set that draws it within them; when
// none does, an emoji (from the emoji fonts) or a wide character is shaped again smaller and
// centred in its cells, and anything else keeps its full size and is marked as overflowing, so
// that it stays legible. Null when no font has the first character (nothing is cached: a font
// may turn up later) and without a text server.
const CellGlyphs *cell_glyphs(const CellTarget &p_target, const CellText &p_text);

// Draws placed glyphs from (p_x, p_baseline_y). Glyphs that overflow are drawn at full size
// when p_room (pixels from p_x) holds them, else condensed across to p_room, at full height.
void draw_cell_glyphs(const CellTarget &p_target, const CellGlyphs &p_glyphs, float p_x, float p_baseline_y,
		godot::Color p_color, float p_room);

// The glyphs of the text shaped left to right in the fonts (an Array of font RIDs, the first
// that has a character draws it) at the pixel size with the fonts' default OpenType features,
// in the text server's order; the shaped text is freed once they are read. Characters that no
// font has are left out: every glyph has a font.
GlyphList shape_text(
		const godot::Ref &p_server, std::string_view p_text, const godot::Array &p_fonts, int32_t p_pixel_size);

// Draws shaped glyphs on the cell grid from p_x on the baseline: each at the column of the first
// character of its cluster (start x cell width), moved by its offset. Their advances are never
// used, so that a ligature begins on its first cell and text cannot drift off the grid.
void draw_on_grid(const godot::Ref &p_server, godot::RID p_canvas_item, const GlyphList &p_glyphs, float p_x,
		float p_cell_width, float p_baseline_y, godot::Color p_color);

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
	godot::Variant advance_key;
};

// The next glyph, or nothing at the end of the array. A key that is missing or whose value
// does not convert gives its default: 0 for start, index and advance, a null RID,
// p_default_size, (0, 0) for the offset.
std::optional<ShapedGlyph> read_glyph(GlyphReader &r_reader, int64_t p_default_size);

// In each map of stretches and of clusters that holds more than the caches' limit, removes every
// entry the current repaint did not draw; then starts the next generation.
void sweep_run_caches(RunCaches &r_caches);
// The step of the sweep for one map.
void sweep_cache(RunCache &r_cache, uint64_t p_generation, size_t p_limit);
void sweep_cache(ClusterCache &r_cache, uint64_t p_generation, size_t p_limit);

} // namespace corvane
