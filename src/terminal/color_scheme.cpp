#include "terminal/color_scheme.h"

#include <algorithm>
#include <cmath>

// All colour arithmetic is in 32-bit floats on purpose: the palette must come
// out byte for byte the same wherever it is computed. Fused multiply-adds would
// round differently (the lightness candidates and the bright ranges sit on
// exact float comparisons), so contraction is off for this file: by the build,
// which compiles it with -ffp-contract=off after any flags of its own (clang
// disregards the pragma below under -ffp-contract=fast), and by the pragma for
// a build that compiles it some other way.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace corvane {

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;

// Theme colours at or below this OKLab chroma count as grey.
constexpr float GREY_CHROMA_LIMIT = 0.03f;
constexpr float MINIMUM_CONTRAST = 3.0f;
constexpr float GAMUT_TOLERANCE = 0.001f;

float cube(float p_v) {
	return p_v * p_v * p_v;
}

// Adds +-0.49999997 with the sign of the value, then truncates.
float round_half_away(float p_v) {
	return std::trunc(p_v + std::copysign(0.49999997f, p_v));
}

bool in_gamut(float p_channel) {
	return p_channel >= -GAMUT_TOLERANCE && p_channel <= 1.0f + GAMUT_TOLERANCE;
}

uint8_t encode_channel(float p_linear) {
	const float c = std::clamp(p_linear, 0.0f, 1.0f);
	const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
	const float rounded = round_half_away(encoded * 255.0f);
	return static_cast<uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
}

float relative_luminance(Rgb8 p_color) {
	const LinearRgb linear = srgb_to_linear(p_color);
	return 0.2126f * linear.r + 0.7152f * linear.g + 0.0722f * linear.b;
}

struct AnsiStyle {
	float target;
	float chroma;
};

// Per colour (red, green, yellow, blue, magenta, cyan): light and dark backgrounds.
constexpr std::array<AnsiStyle, 6> ANSI_STYLES_LIGHT = { {
		{ 4.5f, 0.21f },
		{ 3.5f, 0.16f },
		{ 3.0f, 0.14f },
		{ 4.0f, 0.17f },
		{ 3.8f, 0.21f },
		{ 3.3f, 0.10f },
} };
constexpr std::array<AnsiStyle, 6> ANSI_STYLES_DARK = { {
		{ 4.7f, 0.16f },
		{ 7.0f, 0.11f },
		{ 8.5f, 0.10f },
		{ 6.2f, 0.10f },
		{ 5.6f, 0.10f },
		{ 8.0f, 0.09f },
} };

constexpr AnsiStyle CURSOR_STYLE_LIGHT = { 3.4f, 0.16f };
constexpr AnsiStyle CURSOR_STYLE_DARK = { 6.5f, 0.11f };

constexpr std::array<uint8_t, 6> CUBE_LEVELS = { 0, 95, 135, 175, 215, 255 };

Rgb8 fixed_grey(float p_lightness) {
	return oklch_to_srgb(p_lightness, 0.0f, 0.0f).color;
}

void fill_fixed_greys(std::array<Rgb8, 256> &p_palette) {
	p_palette[0] = fixed_grey(0.30f);
	p_palette[8] = fixed_grey(0.45f);
	p_palette[7] = fixed_grey(0.80f);
	p_palette[15] = fixed_grey(0.93f);
}

// The bright variant lies beyond the normal one, away from the background.
LightnessRange bright_range(bool p_dark, float p_normal_lightness) {
	if (p_dark) {
		return { std::min(p_normal_lightness + 0.05f, 0.95f), 0.95f };
	}
	return { 0.05f, std::max(p_normal_lightness - 0.05f, 0.05f) };
}

void fill_ansi_colors(std::array<Rgb8, 256> &p_palette, Rgb8 p_background, bool p_dark, const HueTable &p_hues) {
	const auto &styles = p_dark ? ANSI_STYLES_DARK : ANSI_STYLES_LIGHT;
	for (size_t i = 0; i < p_hues.size(); ++i) {
		const AnsiStyle style = styles[i];
		// The full range always holds candidates.
		const SearchResult normal = *search_lightness(style.chroma, p_hues[i], style.target, p_background, {});
		const std::optional<SearchResult> bright = search_lightness(
				style.chroma, p_hues[i], style.target, p_background, bright_range(p_dark, normal.lightness));
		p_palette[1 + i] = normal.color;
		p_palette[9 + i] = bright ? bright->color : normal.color;
	}
}

void fill_cube(std::array<Rgb8, 256> &p_palette) {
	for (size_t n = 0; n < 216; ++n) {
		p_palette[16 + n] = { CUBE_LEVELS[n / 36], CUBE_LEVELS[(n / 6) % 6], CUBE_LEVELS[n % 6] };
	}
}

void fill_grey_ramp(std::array<Rgb8, 256> &p_palette) {
	for (size_t k = 0; k < 24; ++k) {
		const auto level = static_cast<uint8_t>(8 + 10 * k);
		p_palette[232 + k] = { level, level, level };
	}
}

Rgb8 choose_cursor(Rgb8 p_background, Rgb8 p_foreground, std::optional<Rgb8> p_accent, bool p_dark) {
	if (!p_accent) {
		return p_foreground;
	}
	if (contrast_ratio(*p_accent, p_background) >= MINIMUM_CONTRAST) {
		return *p_accent;
	}
	const Oklch accent_lch = oklab_to_oklch(srgb_to_oklab(*p_accent));
	if (accent_lch.c <= GREY_CHROMA_LIMIT) {
		return p_foreground;
	}
	const AnsiStyle style = p_dark ? CURSOR_STYLE_DARK : CURSOR_STYLE_LIGHT;
	return search_lightness(style.chroma, accent_lch.h, style.target, p_background, {})->color;
}

// The theme colours a scheme that follows the editor is built from.
struct ThemeBase {
	Rgb8 base;
	Rgb8 font;
	Rgb8 accent;
};

// Reads base, font and accent in this order; the first missing one ends it.
std::optional<ThemeBase> read_theme_base(const ThemeColorReader &p_read) {
	const std::optional<Rgb8> base = p_read(THEME_BASE_COLOR);
	if (!base) {
		return std::nullopt;
	}
	const std::optional<Rgb8> font = p_read(THEME_FONT_COLOR);
	if (!font) {
		return std::nullopt;
	}
	const std::optional<Rgb8> accent = p_read(THEME_ACCENT_COLOR);
	if (!accent) {
		return std::nullopt;
	}
	return ThemeBase{ *base, *font, *accent };
}

// The editor's base colour made slightly darker.
Rgb8 darken_base(Rgb8 p_base) {
	const Oklch lch = oklab_to_oklch(srgb_to_oklab(p_base));
	return oklch_to_srgb(std::max(lch.l - 0.03f, 0.0f), lch.c, lch.h).color;
}

// Replaces the theme's pair by a built-in one when the mode asks for the other side.
ColorPair apply_mode_to_theme_pair(ColorPair p_pair, int32_t p_mode) {
	const bool dark = srgb_to_oklab(p_pair.background).l < 0.5f;
	if (p_mode == COLOR_SCHEME_DARK && !dark) {
		return BUILTIN_DARK_PAIR;
	}
	if (p_mode == COLOR_SCHEME_LIGHT && dark) {
		return BUILTIN_LIGHT_PAIR;
	}
	return p_pair;
}

HueTable read_theme_hues(const ThemeColorReader &p_read) {
	HueTable hues = BUILTIN_HUES;
	const std::array<std::pair<std::string_view, HueSlot>, 3> sources = { {
			{ THEME_ERROR_COLOR, HUE_RED },
			{ THEME_SUCCESS_COLOR, HUE_GREEN },
			{ THEME_WARNING_COLOR, HUE_YELLOW },
	} };
	for (const auto &[name, slot] : sources) {
		const std::optional<Rgb8> color = p_read(name);
		if (!color) {
			continue;
		}
		const Oklch lch = oklab_to_oklch(srgb_to_oklab(*color));
		if (lch.c > GREY_CHROMA_LIMIT) {
			hues[slot] = lch.h;
		}
	}
	return hues;
}

std::optional<ColorScheme> build_theme_scheme(int32_t p_mode, const SchemeEnvironment &p_environment) {
	if (!p_environment.editor_theme) {
		return std::nullopt;
	}
	const ThemeColorReader read = p_environment.editor_theme();
	if (!read) {
		return std::nullopt;
	}
	const std::optional<ThemeBase> theme = read_theme_base(read);
	if (!theme) {
		return std::nullopt;
	}
	const ColorPair pair = apply_mode_to_theme_pair({ darken_base(theme->base), theme->font }, p_mode);
	const HueTable hues = read_theme_hues(read);
	return build_palette(pair.background, pair.foreground, theme->accent, hues);
}

bool ask(const std::function<bool()> &p_question) {
	return p_question && p_question();
}

ColorPair builtin_pair_for_mode(int32_t p_mode, const SchemeEnvironment &p_environment) {
	if (p_mode == COLOR_SCHEME_DARK) {
		return BUILTIN_DARK_PAIR;
	}
	if (p_mode == COLOR_SCHEME_LIGHT) {
		return BUILTIN_LIGHT_PAIR;
	}
	if (!ask(p_environment.is_dark_mode_supported)) {
		return BUILTIN_DARK_PAIR;
	}
	return ask(p_environment.is_dark_mode) ? BUILTIN_DARK_PAIR : BUILTIN_LIGHT_PAIR;
}

} // namespace

uint8_t color_channel_to_byte(float p_channel) {
	if (std::isnan(p_channel)) {
		return 0;
	}
	const float scaled = std::round(std::clamp(p_channel, 0.0f, 1.0f) * 255.0f);
	return static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

float srgb_byte_to_linear(uint8_t p_channel) {
	const float c = static_cast<float>(p_channel) / 255.0f;
	return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

LinearRgb srgb_to_linear(Rgb8 p_color) {
	return { srgb_byte_to_linear(p_color.r), srgb_byte_to_linear(p_color.g), srgb_byte_to_linear(p_color.b) };
}

Oklab linear_srgb_to_oklab(LinearRgb p_c) {
	const float l = std::cbrt(0.4122214708f * p_c.r + 0.5363325363f * p_c.g + 0.0514459929f * p_c.b);
	const float m = std::cbrt(0.2119034982f * p_c.r + 0.6806995451f * p_c.g + 0.1073969566f * p_c.b);
	const float s = std::cbrt(0.0883024619f * p_c.r + 0.2817188376f * p_c.g + 0.6299787005f * p_c.b);
	return {
		0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
		1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
		0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s,
	};
}

LinearRgb oklab_to_linear_srgb(Oklab p_c) {
	const float l = cube(p_c.l + 0.3963377774f * p_c.a + 0.2158037573f * p_c.b);
	const float m = cube(p_c.l - 0.1055613458f * p_c.a - 0.0638541728f * p_c.b);
	const float s = cube(p_c.l - 0.0894841775f * p_c.a - 1.2914855480f * p_c.b);
	return {
		4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
		-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
		-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s,
	};
}

Oklab srgb_to_oklab(Rgb8 p_color) {
	return linear_srgb_to_oklab(srgb_to_linear(p_color));
}

std::optional<Rgb8> oklab_to_srgb(Oklab p_color) {
	const LinearRgb linear = oklab_to_linear_srgb(p_color);
	if (!in_gamut(linear.r) || !in_gamut(linear.g) || !in_gamut(linear.b)) {
		return std::nullopt;
	}
	return Rgb8{ encode_channel(linear.r), encode_channel(linear.g), encode_channel(linear.b) };
}

Oklch oklab_to_oklch(Oklab p_color) {
	return {
		p_color.l,
		std::sqrt(p_color.a * p_color.a + p_color.b * p_color.b),
		std::atan2(p_color.b, p_color.a) * DEGREES_PER_RADIAN,
	};
}

Oklab oklch_to_oklab(Oklch p_color) {
	const float radians = p_color.h * RADIANS_PER_DEGREE;
	return { p_color.l, p_color.c * std::cos(radians), p_color.c * std::sin(radians) };
}

FittedColor oklch_to_srgb(float p_lightness, float p_chroma, float p_hue) {
	float tried = p_chroma;
	for (int attempt = 0; attempt < 12; ++attempt) {
		if (const std::optional<Rgb8> color = oklab_to_srgb(oklch_to_oklab({ p_lightness, tried, p_hue }))) {
			return { *color, tried };
		}
		tried *= 0.8f;
	}
	if (const std::optional<Rgb8> grey = oklab_to_srgb({ p_lightness, 0.0f, 0.0f })) {
		return { *grey, 0.0f };
	}
	return { Rgb8{ 0, 0, 0 }, 0.0f };
}

float contrast_ratio(Rgb8 p_first, Rgb8 p_second) {
	const float a = relative_luminance(p_first) + 0.05f;
	const float b = relative_luminance(p_second) + 0.05f;
	return std::max(a, b) / std::min(a, b);
}

float candidate_lightness(int p_k) {
	return std::min(0.05f + static_cast<float>(p_k) * 0.0125f, 0.95f);
}

std::optional<size_t> choose_by_contrast(std::span<const float> p_ratios, float p_target) {
	std::optional<size_t> closest;
	float closest_distance = 0.0f;
	std::optional<size_t> highest;
	for (size_t i = 0; i < p_ratios.size(); ++i) {
		const float r = p_ratios[i];
		if (r >= MINIMUM_CONTRAST) {
			const float distance = std::fabs(r - p_target);
			if (!closest || distance < closest_distance) {
				closest = i;
				closest_distance = distance;
			}
		}
		if (!highest || r > p_ratios[*highest]) {
			highest = i;
		}
	}
	return closest ? closest : highest;
}

std::optional<SearchResult> search_lightness(
		float p_chroma, float p_hue, float p_target, Rgb8 p_background, LightnessRange p_range) {
	std::array<SearchResult, LIGHTNESS_CANDIDATE_COUNT> candidates;
	std::array<float, LIGHTNESS_CANDIDATE_COUNT> ratios;
	size_t count = 0;
	for (int k = 0; k < LIGHTNESS_CANDIDATE_COUNT; ++k) {
		const float lightness = candidate_lightness(k);
		if (lightness < p_range.lo || lightness > p_range.hi) {
			continue;
		}
		const Rgb8 color = oklch_to_srgb(lightness, p_chroma, p_hue).color;
		candidates[count] = { color, lightness };
		ratios[count] = contrast_ratio(color, p_background);
		++count;
	}
	const std::optional<size_t> winner = choose_by_contrast(std::span(ratios).first(count), p_target);
	if (!winner) {
		return std::nullopt;
	}
	return candidates[*winner];
}

ColorScheme build_palette(Rgb8 p_background, Rgb8 p_foreground, std::optional<Rgb8> p_accent, const HueTable &p_hues) {
	ColorScheme scheme;
	const bool dark = srgb_to_oklab(p_background).l < 0.5f;
	scheme.dark = dark ? 1u : 0u;
	fill_fixed_greys(scheme.palette);
	fill_ansi_colors(scheme.palette, p_background, dark, p_hues);
	fill_cube(scheme.palette);
	fill_grey_ramp(scheme.palette);
	scheme.background = p_background;
	scheme.foreground = p_foreground;
	scheme.cursor = choose_cursor(p_background, p_foreground, p_accent, dark);
	return scheme;
}

ColorScheme build_color_scheme(bool p_follow_editor, int32_t p_mode, const SchemeEnvironment &p_environment) {
	if (p_follow_editor) {
		if (std::optional<ColorScheme> scheme = build_theme_scheme(p_mode, p_environment)) {
			return *scheme;
		}
	}
	const ColorPair pair = builtin_pair_for_mode(p_mode, p_environment);
	return build_palette(pair.background, pair.foreground, std::nullopt, BUILTIN_HUES);
}

} // namespace corvane
