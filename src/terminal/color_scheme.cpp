#include "terminal/color_scheme.h"

#include <algorithm>
#include <cmath>

// All colour arithmetic is in 32-bit floats on purpose: the palette must come
// out byte for byte the same wherever it is computed. Fused multiply-adds would
// round differently (the lightness candidates and the bright ranges sit on
// exact float comparisons), so contraction is off for this file.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace corvane {

namespace {

constexpr float degrees_per_radian = 57.29578f;
constexpr float radians_per_degree = 0.017453292f;

// Theme colours at or below this OKLab chroma count as grey.
constexpr float grey_chroma_limit = 0.03f;
constexpr float minimum_contrast = 3.0f;
constexpr float gamut_tolerance = 0.001f;

float cube(float v) {
	return v * v * v;
}

// Adds +-0.49999997 with the sign of the value, then truncates.
float round_half_away(float v) {
	return std::trunc(v + std::copysign(0.49999997f, v));
}

bool in_gamut(float channel) {
	return channel >= -gamut_tolerance && channel <= 1.0f + gamut_tolerance;
}

uint8_t encode_channel(float linear) {
	const float c = std::clamp(linear, 0.0f, 1.0f);
	const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
	const float rounded = round_half_away(encoded * 255.0f);
	return static_cast<uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
}

float relative_luminance(Rgb8 color) {
	const LinearRgb linear = srgb_to_linear(color);
	return 0.2126f * linear.r + 0.7152f * linear.g + 0.0722f * linear.b;
}

struct AnsiStyle {
	float target;
	float chroma;
};

// Per colour (red, green, yellow, blue, magenta, cyan): light and dark backgrounds.
constexpr std::array<AnsiStyle, 6> ansi_styles_light = { {
		{ 4.5f, 0.21f },
		{ 3.5f, 0.16f },
		{ 3.0f, 0.14f },
		{ 4.0f, 0.17f },
		{ 3.8f, 0.21f },
		{ 3.3f, 0.10f },
} };
constexpr std::array<AnsiStyle, 6> ansi_styles_dark = { {
		{ 4.7f, 0.16f },
		{ 7.0f, 0.11f },
		{ 8.5f, 0.10f },
		{ 6.2f, 0.10f },
		{ 5.6f, 0.10f },
		{ 8.0f, 0.09f },
} };

constexpr AnsiStyle cursor_style_light = { 3.4f, 0.16f };
constexpr AnsiStyle cursor_style_dark = { 6.5f, 0.11f };

constexpr std::array<uint8_t, 6> cube_levels = { 0, 95, 135, 175, 215, 255 };

Rgb8 fixed_grey(float lightness) {
	return oklch_to_srgb(lightness, 0.0f, 0.0f).color;
}

void fill_fixed_greys(std::array<Rgb8, 256> &palette) {
	palette[0] = fixed_grey(0.30f);
	palette[8] = fixed_grey(0.45f);
	palette[7] = fixed_grey(0.80f);
	palette[15] = fixed_grey(0.93f);
}

// The bright variant lies beyond the normal one, away from the background.
LightnessRange bright_range(bool dark, float normal_lightness) {
	if (dark) {
		return { std::min(normal_lightness + 0.05f, 0.95f), 0.95f };
	}
	return { 0.05f, std::max(normal_lightness - 0.05f, 0.05f) };
}

void fill_ansi_colors(std::array<Rgb8, 256> &palette, Rgb8 background, bool dark, const HueTable &hues) {
	const auto &styles = dark ? ansi_styles_dark : ansi_styles_light;
	for (size_t i = 0; i < hues.size(); ++i) {
		const AnsiStyle style = styles[i];
		// The full range always holds candidates.
		const SearchResult normal = *search_lightness(style.chroma, hues[i], style.target, background, {});
		const std::optional<SearchResult> bright =
				search_lightness(style.chroma, hues[i], style.target, background, bright_range(dark, normal.lightness));
		palette[1 + i] = normal.color;
		palette[9 + i] = bright ? bright->color : normal.color;
	}
}

void fill_cube(std::array<Rgb8, 256> &palette) {
	for (size_t n = 0; n < 216; ++n) {
		palette[16 + n] = { cube_levels[n / 36], cube_levels[(n / 6) % 6], cube_levels[n % 6] };
	}
}

void fill_grey_ramp(std::array<Rgb8, 256> &palette) {
	for (size_t k = 0; k < 24; ++k) {
		const auto level = static_cast<uint8_t>(8 + 10 * k);
		palette[232 + k] = { level, level, level };
	}
}

Rgb8 choose_cursor(Rgb8 background, Rgb8 foreground, std::optional<Rgb8> accent, bool dark) {
	if (!accent) {
		return foreground;
	}
	if (contrast_ratio(*accent, background) >= minimum_contrast) {
		return *accent;
	}
	const Oklch accent_lch = oklab_to_oklch(srgb_to_oklab(*accent));
	if (accent_lch.c <= grey_chroma_limit) {
		return foreground;
	}
	const AnsiStyle style = dark ? cursor_style_dark : cursor_style_light;
	return search_lightness(style.chroma, accent_lch.h, style.target, background, {})->color;
}

// The theme colours a scheme that follows the editor is built from.
struct ThemeBase {
	Rgb8 base;
	Rgb8 font;
	Rgb8 accent;
};

// Reads base, font and accent in this order; the first missing one ends it.
std::optional<ThemeBase> read_theme_base(const ThemeColorReader &read) {
	const std::optional<Rgb8> base = read(theme_base_color);
	if (!base) {
		return std::nullopt;
	}
	const std::optional<Rgb8> font = read(theme_font_color);
	if (!font) {
		return std::nullopt;
	}
	const std::optional<Rgb8> accent = read(theme_accent_color);
	if (!accent) {
		return std::nullopt;
	}
	return ThemeBase{ *base, *font, *accent };
}

// The editor's base colour made slightly darker.
Rgb8 darken_base(Rgb8 base) {
	const Oklch lch = oklab_to_oklch(srgb_to_oklab(base));
	return oklch_to_srgb(std::max(lch.l - 0.03f, 0.0f), lch.c, lch.h).color;
}

// Replaces the theme's pair by a built-in one when the mode asks for the other side.
ColorPair apply_mode_to_theme_pair(ColorPair pair, int32_t mode) {
	const bool dark = srgb_to_oklab(pair.background).l < 0.5f;
	if (mode == COLOR_SCHEME_DARK && !dark) {
		return builtin_dark_pair;
	}
	if (mode == COLOR_SCHEME_LIGHT && dark) {
		return builtin_light_pair;
	}
	return pair;
}

HueTable read_theme_hues(const ThemeColorReader &read) {
	HueTable hues = builtin_hues;
	const std::array<std::pair<std::string_view, HueSlot>, 3> sources = { {
			{ theme_error_color, HUE_RED },
			{ theme_success_color, HUE_GREEN },
			{ theme_warning_color, HUE_YELLOW },
	} };
	for (const auto &[name, slot] : sources) {
		const std::optional<Rgb8> color = read(name);
		if (!color) {
			continue;
		}
		const Oklch lch = oklab_to_oklch(srgb_to_oklab(*color));
		if (lch.c > grey_chroma_limit) {
			hues[slot] = lch.h;
		}
	}
	return hues;
}

std::optional<ColorScheme> build_theme_scheme(int32_t mode, const SchemeEnvironment &environment) {
	if (!environment.editor_theme) {
		return std::nullopt;
	}
	const ThemeColorReader read = environment.editor_theme();
	if (!read) {
		return std::nullopt;
	}
	const std::optional<ThemeBase> theme = read_theme_base(read);
	if (!theme) {
		return std::nullopt;
	}
	const ColorPair pair = apply_mode_to_theme_pair({ darken_base(theme->base), theme->font }, mode);
	const HueTable hues = read_theme_hues(read);
	return build_palette(pair.background, pair.foreground, theme->accent, hues);
}

bool ask(const std::function<bool()> &question) {
	return question && question();
}

ColorPair builtin_pair_for_mode(int32_t mode, const SchemeEnvironment &environment) {
	if (mode == COLOR_SCHEME_DARK) {
		return builtin_dark_pair;
	}
	if (mode == COLOR_SCHEME_LIGHT) {
		return builtin_light_pair;
	}
	if (!ask(environment.is_dark_mode_supported)) {
		return builtin_dark_pair;
	}
	return ask(environment.is_dark_mode) ? builtin_dark_pair : builtin_light_pair;
}

} // namespace

uint8_t color_channel_to_byte(float channel) {
	if (std::isnan(channel)) {
		return 0;
	}
	const float scaled = std::round(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
	return static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

float srgb_byte_to_linear(uint8_t channel) {
	const float c = static_cast<float>(channel) / 255.0f;
	return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

LinearRgb srgb_to_linear(Rgb8 color) {
	return { srgb_byte_to_linear(color.r), srgb_byte_to_linear(color.g), srgb_byte_to_linear(color.b) };
}

Oklab linear_srgb_to_oklab(LinearRgb c) {
	const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
	const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
	const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
	return {
		0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
		1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
		0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s,
	};
}

LinearRgb oklab_to_linear_srgb(Oklab c) {
	const float l = cube(c.l + 0.3963377774f * c.a + 0.2158037573f * c.b);
	const float m = cube(c.l - 0.1055613458f * c.a - 0.0638541728f * c.b);
	const float s = cube(c.l - 0.0894841775f * c.a - 1.2914855480f * c.b);
	return {
		4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
		-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
		-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s,
	};
}

Oklab srgb_to_oklab(Rgb8 color) {
	return linear_srgb_to_oklab(srgb_to_linear(color));
}

std::optional<Rgb8> oklab_to_srgb(Oklab color) {
	const LinearRgb linear = oklab_to_linear_srgb(color);
	if (!in_gamut(linear.r) || !in_gamut(linear.g) || !in_gamut(linear.b)) {
		return std::nullopt;
	}
	return Rgb8{ encode_channel(linear.r), encode_channel(linear.g), encode_channel(linear.b) };
}

Oklch oklab_to_oklch(Oklab color) {
	return {
		color.l,
		std::sqrt(color.a * color.a + color.b * color.b),
		std::atan2(color.b, color.a) * degrees_per_radian,
	};
}

Oklab oklch_to_oklab(Oklch color) {
	const float radians = color.h * radians_per_degree;
	return { color.l, color.c * std::cos(radians), color.c * std::sin(radians) };
}

FittedColor oklch_to_srgb(float lightness, float chroma, float hue) {
	float tried = chroma;
	for (int attempt = 0; attempt < 12; ++attempt) {
		if (const std::optional<Rgb8> color = oklab_to_srgb(oklch_to_oklab({ lightness, tried, hue }))) {
			return { *color, tried };
		}
		tried *= 0.8f;
	}
	if (const std::optional<Rgb8> grey = oklab_to_srgb({ lightness, 0.0f, 0.0f })) {
		return { *grey, 0.0f };
	}
	return { Rgb8{ 0, 0, 0 }, 0.0f };
}

float contrast_ratio(Rgb8 first, Rgb8 second) {
	const float a = relative_luminance(first) + 0.05f;
	const float b = relative_luminance(second) + 0.05f;
	return std::max(a, b) / std::min(a, b);
}

float candidate_lightness(int k) {
	return std::min(0.05f + static_cast<float>(k) * 0.0125f, 0.95f);
}

std::optional<size_t> choose_by_contrast(std::span<const float> ratios, float target) {
	std::optional<size_t> closest;
	float closest_distance = 0.0f;
	std::optional<size_t> highest;
	for (size_t i = 0; i < ratios.size(); ++i) {
		const float r = ratios[i];
		if (r >= minimum_contrast) {
			const float distance = std::fabs(r - target);
			if (!closest || distance < closest_distance) {
				closest = i;
				closest_distance = distance;
			}
		}
		if (!highest || r > ratios[*highest]) {
			highest = i;
		}
	}
	return closest ? closest : highest;
}

std::optional<SearchResult> search_lightness(
		float chroma, float hue, float target, Rgb8 background, LightnessRange range) {
	std::array<SearchResult, lightness_candidate_count> candidates;
	std::array<float, lightness_candidate_count> ratios;
	size_t count = 0;
	for (int k = 0; k < lightness_candidate_count; ++k) {
		const float lightness = candidate_lightness(k);
		if (lightness < range.lo || lightness > range.hi) {
			continue;
		}
		const Rgb8 color = oklch_to_srgb(lightness, chroma, hue).color;
		candidates[count] = { color, lightness };
		ratios[count] = contrast_ratio(color, background);
		++count;
	}
	const std::optional<size_t> winner = choose_by_contrast(std::span(ratios).first(count), target);
	if (!winner) {
		return std::nullopt;
	}
	return candidates[*winner];
}

ColorScheme build_palette(Rgb8 background, Rgb8 foreground, std::optional<Rgb8> accent, const HueTable &hues) {
	ColorScheme scheme;
	const bool dark = srgb_to_oklab(background).l < 0.5f;
	scheme.dark = dark ? 1u : 0u;
	fill_fixed_greys(scheme.palette);
	fill_ansi_colors(scheme.palette, background, dark, hues);
	fill_cube(scheme.palette);
	fill_grey_ramp(scheme.palette);
	scheme.background = background;
	scheme.foreground = foreground;
	scheme.cursor = choose_cursor(background, foreground, accent, dark);
	return scheme;
}

ColorScheme build_color_scheme(bool follow_editor, int32_t mode, const SchemeEnvironment &environment) {
	if (follow_editor) {
		if (std::optional<ColorScheme> scheme = build_theme_scheme(mode, environment)) {
			return *scheme;
		}
	}
	const ColorPair pair = builtin_pair_for_mode(mode, environment);
	return build_palette(pair.background, pair.foreground, std::nullopt, builtin_hues);
}

} // namespace corvane
