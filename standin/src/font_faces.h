// The stand-in's font machinery: font files parsed with FreeType, shaped with HarfBuzz (the
// font's default OpenType features), and system fonts found through fontconfig, as the
// engine's own text server does. Metrics are in pixels at a pixel font size (the em size).
// Main thread only, like the rest of the stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/value.h"

namespace standin::rt {

struct FaceMetrics {
	double ascent = 0; // above the baseline
	double descent = 0; // below the baseline, positive
	double underline_position = 0; // below the baseline, positive
	double underline_thickness = 0;
};

struct ShapedGlyphInfo {
	uint32_t glyph = 0; // glyph index in the face
	uint32_t cluster = 0; // index of the first code point of its cluster in the shaped text
	double advance = 0;
	Vector2 offset; // y grows downwards, as on the canvas
};

// One parsed font file. Bytes are kept for the face's lifetime.
class FontFace {
public:
	// Nothing when FreeType cannot parse the bytes.
	static std::shared_ptr<FontFace> parse(std::vector<uint8_t> p_bytes);
	~FontFace();
	FontFace(const FontFace &) = delete;
	FontFace &operator=(const FontFace &) = delete;

	bool has_char(uint32_t p_code_point) const;
	FaceMetrics metrics(int64_t p_size) const;
	// The horizontal advance of the character's glyph; nothing when the face lacks it.
	std::optional<double> char_advance(uint32_t p_code_point, int64_t p_size) const;
	// Shapes left-to-right text (code points) with the face's default OpenType features and
	// the extra features given as "tag=value" strings.
	std::vector<ShapedGlyphInfo> shape(
			const std::u32string &p_text, int64_t p_size, const std::vector<std::string> &p_features) const;
	const std::vector<uint8_t> &bytes() const;

private:
	struct Impl;
	explicit FontFace(std::unique_ptr<Impl> p_impl);
	std::unique_ptr<Impl> impl;
};

// fontconfig: the file of the best match for a family name (empty when none).
std::string system_font_file(const std::string &p_family);
// fontconfig: the file of the best match for the family, weight, width and slant, ranked first
// by how many of the text's characters it has, named twice as Godot 4.6.3 names it; empty when
// nothing matches.
std::vector<std::string> system_font_files_for_text(
		const std::string &p_family, const std::u32string &p_text, int64_t p_weight, int64_t p_stretch, bool p_italic);

} // namespace standin::rt
