// What the stand-in's fonts and text server record for tests, and the system font search a
// test may put in place of fontconfig's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace standin {

// One OS.get_system_font_path_for_text call.
struct SystemFontQuery {
	std::string font_name;
	std::string text;
};

struct FontRecord {
	int64_t has_char_calls = 0; // Font.has_char, any font
	std::vector<SystemFontQuery> system_font_queries; // in call order
	std::vector<std::string> loaded_font_paths; // FontFile.load_dynamic_font, in call order, failed ones too
	int64_t fonts_with_data = 0; // FontFile.set_data calls
	int64_t shaped_texts_created = 0; // TextServer.create_shaped_text
	int64_t shaped_texts_freed = 0; // TextServer.free_rid of a shaped text
	std::vector<std::string> shaped_strings; // TextServer.shaped_text_add_string texts, in call order
};

// Answers OS.get_system_font_path_for_text (font name, text) in place of fontconfig.
using SystemFontLookup = std::function<std::vector<std::string>(const std::string &, const std::string &)>;

struct Dictionary;
// Rewrites each glyph Dictionary TextServer.shaped_text_get_glyphs hands out (tests of
// malformed answers).
using GlyphFilter = std::function<void(Dictionary &)>;

} // namespace standin
