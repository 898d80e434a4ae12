// Colours of a terminal: OKLab/OKLCH mathematics, WCAG contrast, the palette
// builder and the choice between the editor theme and the built-in schemes.
//
// Everything here is pure and engine-free; the engine glue reads the editor
// theme and the display server through the callables of SchemeEnvironment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace corvane {

struct Rgb8 {
	uint8_t r = 0;
	uint8_t g = 0;
	uint8_t b = 0;

	bool operator==(const Rgb8 &) const = default;
};

struct Oklab {
	float l = 0.0f; // Lightness, 0 to 1.
	float a = 0.0f;
	float b = 0.0f;
};

struct Oklch {
	float l = 0.0f; // Lightness, 0 to 1.
	float c = 0.0f; // Chroma, sqrt(a^2 + b^2).
	float h = 0.0f; // Hue in degrees, -180 to 180.
};

struct LinearRgb {
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
};

// Converts an engine colour channel to a byte: clamped to 0..1, times 255,
// rounded half away from zero. NaN gives 0.
uint8_t color_channel_to_byte(float p_channel);

// sRGB transfer function, byte to linear light.
float srgb_byte_to_linear(uint8_t p_channel);

LinearRgb srgb_to_linear(Rgb8 p_color);
Oklab linear_srgb_to_oklab(LinearRgb p_color);
LinearRgb oklab_to_linear_srgb(Oklab p_color);

Oklab srgb_to_oklab(Rgb8 p_color);
// None when a linear channel lies below -0.001 or above 1.001 (out of gamut).
std::optional<Rgb8> oklab_to_srgb(Oklab p_color);

Oklch oklab_to_oklch(Oklab p_color);
Oklab oklch_to_oklab(Oklch p_color);

struct FittedColor {
	Rgb8 color;
	float chroma = 0.0f; // The chroma that produced `color`.
};

// The colour of the given lightness and hue, with the chroma reduced by 0.8 per
// try (twelve tries) until it lies in gamut; then grey of that lightness, then
// black. Lightness and hue never change.
FittedColor oklch_to_srgb(float p_lightness, float p_chroma, float p_hue);

// WCAG 2 contrast ratio, 1 to 21.
float contrast_ratio(Rgb8 p_first, Rgb8 p_second);

// The lightness candidates of the search: min(0.05 + 0.0125 k, 0.95), k = 0..72.
inline constexpr int LIGHTNESS_CANDIDATE_COUNT = 73;
float candidate_lightness(int p_k);

// Index of the winning ratio: among ratios of at least 3.0 the one closest to
// `target`, else the highest; on ties the earlier. None for an empty list.
std::optional<size_t> choose_by_contrast(std::span<const float> p_ratios, float p_target);

struct LightnessRange {
	float lo = 0.05f;
	float hi = 0.95f;
};

struct SearchResult {
	Rgb8 color;
	float lightness = 0.0f;
};

// Searches the candidate lightnesses within `range` for the colour of the given
// chroma and hue whose contrast against `background` best meets `target`.
// None only when no candidate lies within the range.
std::optional<SearchResult> search_lightness(
		float p_chroma, float p_hue, float p_target, Rgb8 p_background, LightnessRange p_range);

// Hues in degrees of red, green, yellow, blue, magenta and cyan.
using HueTable = std::array<float, 6>;
inline constexpr HueTable BUILTIN_HUES = { 29.2f, 142.5f, 110.0f, 264.1f, 328.4f, 194.8f };

enum HueSlot : size_t {
	HUE_RED = 0,
	HUE_GREEN = 1,
	HUE_YELLOW = 2,
};

struct ColorPair {
	Rgb8 background;
	Rgb8 foreground;
};

inline constexpr ColorPair BUILTIN_DARK_PAIR = { { 22, 24, 29 }, { 216, 218, 222 } };
inline constexpr ColorPair BUILTIN_LIGHT_PAIR = { { 250, 250, 248 }, { 32, 34, 38 } };

struct ColorScheme {
	uint32_t dark = 0; // 1 when the background's OKLab lightness is below 0.5.
	std::array<Rgb8, 256> palette{};
	Rgb8 background;
	Rgb8 foreground;
	Rgb8 cursor;

	bool operator==(const ColorScheme &) const = default;
};

// Colour-scheme modes; any other value behaves as Auto.
enum ColorSchemeMode : int32_t {
	COLOR_SCHEME_AUTO = 0,
	COLOR_SCHEME_DARK = 1,
	COLOR_SCHEME_LIGHT = 2,
};

// The full scheme for a background and foreground: the computed ANSI colours,
// the fixed greys, the 6x6x6 cube, the grey ramp and the cursor.
ColorScheme build_palette(Rgb8 p_background, Rgb8 p_foreground, std::optional<Rgb8> p_accent, const HueTable &p_hues);

// Names of the editor theme colours (theme type "Editor") the scheme reads.
inline constexpr std::string_view THEME_BASE_COLOR = "base_color";
inline constexpr std::string_view THEME_FONT_COLOR = "font_color";
inline constexpr std::string_view THEME_ACCENT_COLOR = "accent_color";
inline constexpr std::string_view THEME_ERROR_COLOR = "error_color";
inline constexpr std::string_view THEME_SUCCESS_COLOR = "success_color";
inline constexpr std::string_view THEME_WARNING_COLOR = "warning_color";

// Reads one editor theme colour by name; none when the theme lacks it.
using ThemeColorReader = std::function<std::optional<Rgb8>(std::string_view p_name)>;

// What build_color_scheme asks of the engine, each called only when needed:
// - `editor_theme` only when following the editor; it returns an empty reader
//   when there is no editor base control. The reader is then called with
//   base_color, font_color and accent_color in this order, stopping at the
//   first missing one; when all three are present, with error_color,
//   success_color and warning_color in this order.
// - `is_dark_mode_supported` only when falling back in a mode other than Dark
//   or Light, and `is_dark_mode` only after it answered true.
// An empty callable counts as "no base control" or "false".
struct SchemeEnvironment {
	std::function<ThemeColorReader()> editor_theme;
	std::function<bool()> is_dark_mode_supported;
	std::function<bool()> is_dark_mode;
};

ColorScheme build_color_scheme(bool p_follow_editor, int32_t p_mode, const SchemeEnvironment &p_environment);

} // namespace corvane
