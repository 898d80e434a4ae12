#include "font_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <cstdlib>

namespace standin::rt {

namespace {

FT_Library freetype() {
	static FT_Library library = [] {
		FT_Library l = nullptr;
		FT_Init_FreeType(&l);
		return l;
	}();
	return library;
}

FcConfig *fontconfig() {
	static FcConfig *config = [] {
		FcInit();
		// Gives fontconfig's configuration back at exit, so leak checkers see only real leaks.
		std::atexit(FcFini);
		return FcConfigGetCurrent();
	}();
	return config;
}

// A character's advance as Godot 4.6 reports it with its default (automatic) subpixel
// positioning: as shaped (1/64 pixel) up to 20 px, whole pixels above.
double engine_advance(double p_advance, int64_t p_size) {
	return p_size <= 20 ? p_advance : std::round(p_advance);
}

std::string file_of(FcPattern *p_pattern) {
	FcChar8 *file = nullptr;
	if (FcPatternGetString(p_pattern, FC_FILE, 0, &file) != FcResultMatch || !file) {
		return {};
	}
	return reinterpret_cast<const char *>(file);
}

} // namespace

struct FontFace::Impl {
	std::vector<uint8_t> bytes;
	FT_Face face = nullptr;
	hb_blob_t *blob = nullptr;
	hb_face_t *hb_face = nullptr;
	hb_font_t *hb_font = nullptr;

	~Impl() {
		if (hb_font) {
			hb_font_destroy(hb_font);
		}
		if (hb_face) {
			hb_face_destroy(hb_face);
		}
		if (blob) {
			hb_blob_destroy(blob);
		}
		if (face) {
			FT_Done_Face(face);
		}
	}

	// Sets the face to the pixel size; a bitmap-only face takes its first strike, and the
	// answer is the factor from that strike to the size asked for.
	double set_size(int64_t p_size) const {
		const FT_UInt size = static_cast<FT_UInt>(p_size > 0 ? p_size : 1);
		if (FT_IS_SCALABLE(face)) {
			FT_Set_Pixel_Sizes(face, 0, size);
			return 1.0;
		}
		if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
			const double strike = face->available_sizes[0].y_ppem / 64.0;
			return strike > 0 ? size / strike : 1.0;
		}
		return 1.0;
	}

	void set_hb_scale(int64_t p_size) const {
		const int scale = static_cast<int>(p_size * 64);
		hb_font_set_scale(hb_font, scale, scale);
	}
};

std::shared_ptr<FontFace> FontFace::parse(std::vector<uint8_t> p_bytes) {
	auto impl = std::make_unique<Impl>();
	impl->bytes = std::move(p_bytes);
	if (impl->bytes.empty() ||
			FT_New_Memory_Face(
					freetype(), impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face) != 0) {
		impl->face = nullptr;
		return nullptr;
	}
	impl->blob = hb_blob_create(reinterpret_cast<const char *>(impl->bytes.data()),
			static_cast<unsigned>(impl->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
	impl->hb_face = hb_face_create(impl->blob, 0);
	impl->hb_font = hb_font_create(impl->hb_face);
	return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

FontFace::FontFace(std::unique_ptr<Impl> p_impl) : impl(std::move(p_impl)) {}
FontFace::~FontFace() = default;

bool FontFace::has_char(uint32_t p_code_point) const {
	return FT_Get_Char_Index(impl->face, p_code_point) != 0;
}

FaceMetrics FontFace::metrics(int64_t p_size) const {
	const double scale = impl->set_size(p_size);
	const FT_Face f = impl->face;
	FaceMetrics m;
	m.ascent = f->size->metrics.ascender / 64.0 * scale;
	m.descent = -f->size->metrics.descender / 64.0 * scale;
	if (FT_IS_SCALABLE(f)) {
		m.underline_position = -FT_MulFix(f->underline_position, f->size->metrics.y_scale) / 64.0;
		m.underline_thickness = FT_MulFix(f->underline_thickness, f->size->metrics.y_scale) / 64.0;
	}
	return m;
}

std::optional<double> FontFace::char_advance(uint32_t p_code_point, int64_t p_size) const {
	hb_codepoint_t glyph = 0;
	if (!hb_font_get_nominal_glyph(impl->hb_font, p_code_point, &glyph)) {
		return std::nullopt;
	}
	impl->set_hb_scale(p_size);
	return engine_advance(hb_font_get_glyph_h_advance(impl->hb_font, glyph) / 64.0, p_size);
}

std::vector<ShapedGlyphInfo> FontFace::shape(
		const std::u32string &p_text, int64_t p_size, const std::vector<std::string> &p_features) const {
	impl->set_hb_scale(p_size);
	hb_buffer_t *buffer = hb_buffer_create();
	hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t *>(p_text.data()), static_cast<int>(p_text.size()), 0,
			static_cast<int>(p_text.size()));
	hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
	hb_buffer_guess_segment_properties(buffer);
	std::vector<hb_feature_t> features;
	for (const std::string &text : p_features) {
		hb_feature_t feature;
		if (hb_feature_from_string(text.c_str(), static_cast<int>(text.size()), &feature)) {
			features.push_back(feature);
		}
	}
	hb_shape(impl->hb_font, buffer, features.data(), static_cast<unsigned>(features.size()));
	unsigned count = 0;
	const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
	const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
	std::vector<ShapedGlyphInfo> glyphs;
	glyphs.reserve(count);
	for (unsigned i = 0; i < count; ++i) {
		ShapedGlyphInfo g;
		g.glyph = infos[i].codepoint;
		g.cluster = infos[i].cluster;
		g.advance = positions[i].x_advance / 64.0;
		g.offset = { static_cast<float>(positions[i].x_offset / 64.0),
			static_cast<float>(-positions[i].y_offset / 64.0) };
		glyphs.push_back(g);
	}
	hb_buffer_destroy(buffer);
	return glyphs;
}

const std::vector<uint8_t> &FontFace::bytes() const {
	return impl->bytes;
}

std::string system_font_file(const std::string &p_family) {
	FcPattern *pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(p_family.c_str()));
	FcConfigSubstitute(fontconfig(), pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern *match = FcFontMatch(fontconfig(), pattern, &result);
	std::string file = match ? file_of(match) : std::string();
	if (match) {
		FcPatternDestroy(match);
	}
	FcPatternDestroy(pattern);
	return file;
}

std::vector<std::string> system_font_files_for_text(
		const std::string &p_family, const std::u32string &p_text, int64_t p_weight, int64_t p_stretch, bool p_italic) {
	FcPattern *pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(p_family.c_str()));
	FcCharSet *wanted = FcCharSetCreate();
	for (char32_t c : p_text) {
		FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
	}
	FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
	FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(p_weight)));
	FcPatternAddInteger(pattern, FC_WIDTH, static_cast<int>(p_stretch));
	FcPatternAddInteger(pattern, FC_SLANT, p_italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcConfigSubstitute(fontconfig(), pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	// The character set ranks above the family in fontconfig's sort: the first font is the one
	// missing the fewest of the text's characters, whether or not it has them all.
	FcFontSet *sorted = FcFontSort(fontconfig(), pattern, FcFalse, nullptr, &result);
	std::vector<std::string> files;
	for (int i = 0; sorted && i < sorted->nfont && files.empty(); ++i) {
		std::string file = file_of(sorted->fonts[i]);
		if (!file.empty()) {
			files = { file, file };
		}
	}
	if (sorted) {
		FcFontSetDestroy(sorted);
	}
	FcCharSetDestroy(wanted);
	FcPatternDestroy(pattern);
	return files;
}

} // namespace standin::rt
