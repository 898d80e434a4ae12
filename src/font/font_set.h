// The font set every terminal of a thread draws with: ten fonts (four styles of the built-in
// monospace font, the built-in Nerd Fonts symbols, three built-in symbol and emoji fonts, the
// system's "monospace" and "sans-serif"), the system font files loaded for characters none of
// them has, and the caches of which font draws which character; and the cell metrics a pixel
// size gives.
//
// Asking the operating system for fonts is slow (a fraction of a millisecond per question,
// more with many fonts installed), so the lookups never ask: a character no font of the set
// has is put off, drawn as missing, and `settle_font_searches` asks for all the characters put
// off so far at once, within a time limit, once per repaint.
//
// Thread rule: main thread only (engine objects). One set per thread, shared by that thread's
// terminals: each terminal's State holds an owning std::shared_ptr; the thread keeps only a
// weak slot, so the set and its engine fonts go with the last terminal. Release every set
// before the binding shuts down.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "font/borrow_cell.h"
#include "font/embedded_fonts.h"
#include "godot/ref.h"
#include "result.h"
#include "vt/ghostty_vt.h"

namespace corvane {

// Entries of `FontSet::fonts`.
enum FontIndex : int16_t {
	FONT_REGULAR = 0,
	FONT_BOLD = 1,
	FONT_ITALIC = 2,
	FONT_BOLD_ITALIC = 3,
	FONT_SYMBOLS_NERD_FONT = 4,
	FONT_NOTO_EMOJI = 5,
	FONT_JULIA_MONO = 6,
	FONT_NOTO_COLOR_EMOJI = 7,
	FONT_SYSTEM_MONOSPACE = 8,
	FONT_SYSTEM_SANS_SERIF = 9,
};

inline constexpr size_t FONT_COUNT = 10;
// A combined index at or above this names entry (index - FALLBACK_BASE) of `fallbacks`.
inline constexpr int16_t FALLBACK_BASE = 10;
// The combined index of "no font has this character".
inline constexpr int16_t NO_FONT = -1;
// What find_fallback_font answers when only the system's font files can tell: never cached.
inline constexpr int16_t SYSTEM_SEARCH_NEEDED = -2;

// Bold + 2 x italic: 0 Regular, 1 Bold, 2 Italic, 3 BoldItalic.
inline constexpr uint8_t style_slot(bool p_bold, bool p_italic) {
	return static_cast<uint8_t>((p_bold ? 1 : 0) + (p_italic ? 2 : 0));
}

// How much one settle of the put-off searches may ask of the operating system.
struct SearchLimits {
	// Characters asked about in one question.
	size_t batch_size = 512;
	// Questions per settle. The first always goes out, so that searching moves on however slow
	// the system is.
	size_t queries = 32;
	// No question goes out once this much time went on the settle (questions and file loads).
	std::chrono::microseconds time{ 8000 };
};

// Characters that no font of the set has and that wait for a search of the system's fonts.
struct PendingSearches {
	// In the order they were first put off.
	std::deque<uint32_t> code_points;
	// The same characters, for the lookups to put each off only once.
	std::unordered_set<uint32_t> queued;
};

struct FontSet {
	// Ten engine fonts, in FontIndex order.
	std::array<godot::Ref, FONT_COUNT> fonts;
	// FontFiles of system font files, in the order they were loaded; only ever appended to.
	BorrowCell<std::vector<godot::Ref>> fallbacks;
	// Every system font path the fallback search has tried, loaded or not.
	BorrowCell<std::unordered_set<std::string>> tried_paths;
	// (code point << 8 | style slot) -> whether the style font has the glyph.
	BorrowCell<std::unordered_map<uint64_t, bool>> has_glyph_cache;
	// (code point << 1 | wide) -> the combined index of the fallback font, or NO_FONT.
	BorrowCell<std::unordered_map<uint64_t, int16_t>> fallback_cache;
	// Characters put off by the lookups until the next settle_font_searches.
	BorrowCell<PendingSearches> pending_searches;
	// Bounds of one settle; tests set their own.
	SearchLimits search_limits;
};

using FontSetResult = Result<std::shared_ptr<FontSet>, std::string>;

// The thread's set: the one its slot refers to while a terminal holds it, else a new one
// (stored in the slot). On error the slot is left as it was.
FontSetResult shared_font_set();
// The same with other memory fonts in place of the built-in ones (tests).
FontSetResult shared_font_set(std::span<const EmbeddedFont> p_memory_fonts);

// A new set from the eight built-in fonts, or the first font's error.
FontSetResult load_font_set();
// A new set from eight memory fonts in FontIndex order, or the first font's error.
FontSetResult load_font_set(std::span<const EmbeddedFont> p_memory_fonts);

// A FontFile holding a copy of the bytes, or "font {name} failed to parse" when the engine
// keeps no data for them.
Result<godot::Ref, std::string> load_font_file(std::string_view p_name, std::span<const uint8_t> p_bytes);

// A SystemFont whose font names are the one name given.
godot::Ref system_font(std::string_view p_name);

// Whether the cell the row-cells iterator stands on holds a wide character: the flag
// font_for_cell reads. A failed read counts as narrow.
bool cell_is_wide(GhosttyRenderStateRowCells p_cells);

// The font for one character of the cell the row-cells iterator stands on: the style font
// when it has the glyph, else the fallback for the character and the cell's width (read from
// the cell only then; a failed read counts as narrow). Empty when no font has it, and for now
// when only the system's font files may have it: the character is then put off for
// settle_font_searches, and a lookup after that settle finds the font.
godot::Ref font_for_cell(
		FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot, GhosttyRenderStateRowCells p_cells);
// The same with the wide flag given.
godot::Ref font_for_code_point(FontSet &p_set, uint32_t p_code_point, uint8_t p_style_slot, bool p_wide);

// The combined index of the first font that has the glyph: the fixed candidates (the Nerd Fonts
// symbols first in a narrow cell, colour emoji first in a wide one), then the system font files
// loaded so far. NO_FONT for a code point that is no character; SYSTEM_SEARCH_NEEDED when none
// of these has it. Asks the operating system nothing. Uncached; the lookups above cache it.
int16_t find_fallback_font(FontSet &p_set, uint32_t p_code_point, bool p_wide);

// Searches the system's fonts for the characters the lookups put off: asks the operating
// system for the fonts suited to a batch of them at once, loads each file it names (once per
// set) into `fallbacks`, and repeats with the characters still without a font. An answer that
// helps none of its batch settles the whole batch: the operating system ranks the fonts by how
// many of the text's characters they have, so no system font has any of them; they get NO_FONT
// in `fallback_cache` for both widths. Stops at `search_limits`; the rest waits for the next
// call. True when the caller should draw again: a put-off character has a font now, or
// characters still wait.
bool settle_font_searches(FontSet &p_set);

// Sizes of a grid cell for a pixel font size, from the Regular font; all in pixels.
struct CellMetrics {
	float cell_width = 0;
	float cell_height = 0;
	// From the cell's top to the text baseline.
	float ascent = 0;
	// At least 1.
	float underline_thickness = 1;
	// From the cell's top to the underline.
	float underline_y = 0;

	bool operator==(const CellMetrics &) const = default;
};

using CellMetricsResult = Result<CellMetrics, std::string>;

// "font produced zero cell size" when the Regular font gives no positive cell width or height.
CellMetricsResult cell_metrics(const FontSet &p_set, int32_t p_pixel_size);

} // namespace corvane
