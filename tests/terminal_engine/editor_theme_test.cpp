// Colour schemes and settings as a terminal reads them from the engine: the editor theme,
// the editor settings and the display server's dark mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine_binding.h"
#include "godot/interface.h"
#include "terminal/editor_theme.h"

namespace corvane_test {
namespace {

using corvane::ColorScheme;
using corvane::Rgb8;

// Only the editor flag is chosen; every other setting keeps EngineConfig's defaults.
standin::EngineConfig config(bool p_editor) {
	standin::EngineConfig cfg;
	cfg.editor = p_editor;
	return cfg;
}

// Bytes become the engine's float channels in 0..1 at full opacity: 255 gives 1.0f, 33 about
// 0.129f.
standin::Color color_of(Rgb8 p_c) {
	return { p_c.r / 255.0f, p_c.g / 255.0f, p_c.b / 255.0f, 1.0f };
}

// OKLab lightness, used to measure how much a background was darkened.
float lightness(Rgb8 p_c) {
	return corvane::srgb_to_oklab(p_c).l;
}

// OKLCh hue of the colour, compared within a tolerance, since rounding to bytes shifts it
// slightly.
float hue(Rgb8 p_c) {
	return corvane::oklab_to_oklch(corvane::srgb_to_oklab(p_c)).h;
}

// A dark editor theme, as the editor's default theme roughly is.
constexpr Rgb8 DARK_BASE = { 33, 37, 46 };
constexpr Rgb8 DARK_FONT = { 205, 207, 210 };
constexpr Rgb8 BRIGHT_ACCENT = { 112, 186, 250 }; // contrast well above 3 on DARK_BASE

// The three colours build_color_scheme reads from the "Editor" theme type.
void set_theme(standin::Engine &p_engine, Rgb8 p_base, Rgb8 p_font, Rgb8 p_accent) {
	p_engine.set_theme_color("Editor", "base_color", color_of(p_base));
	p_engine.set_theme_color("Editor", "font_color", color_of(p_font));
	p_engine.set_theme_color("Editor", "accent_color", color_of(p_accent));
}

// Only the background and foreground are compared; each test checks the cursor and palette on its
// own.
void expect_pair(const ColorScheme &p_scheme, corvane::ColorPair p_pair) {
	EXPECT_EQ(p_scheme.background, p_pair.background);
	EXPECT_EQ(p_scheme.foreground, p_pair.foreground);
}

TEST(EngineSchemes, BuiltInPairsOutsideTheEditor) {
	struct Case {
		const char *what;
		int32_t mode;
		bool supported;
		bool dark;
		corvane::ColorPair expected;
	};
	// Mode 1 forces dark and mode 2 light; any other value, 0 or 7, follows the display server's
	// dark mode, and falls back to dark when that is unsupported. A fresh binding for each case
	// keeps dark-mode state from one case out of the next.
	const Case cases[] = {
		{ "Dark whatever the system says", 1, true, false, corvane::BUILTIN_DARK_PAIR },
		{ "Light whatever the system says", 2, true, true, corvane::BUILTIN_LIGHT_PAIR },
		{ "Auto without dark-mode support", 0, false, false, corvane::BUILTIN_DARK_PAIR },
		{ "Auto on a light system", 0, true, false, corvane::BUILTIN_LIGHT_PAIR },
		{ "Auto on a dark system", 0, true, true, corvane::BUILTIN_DARK_PAIR },
		{ "an unknown mode behaves as Auto", 7, true, false, corvane::BUILTIN_LIGHT_PAIR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EngineBinding binding(config(false));
		binding.engine().set_dark_mode(c.supported, c.dark);
		const ColorScheme scheme = corvane::build_color_scheme(false, c.mode);
		expect_pair(scheme, c.expected);
		// Without an editor accent the cursor takes the foreground, and scheme.dark is 1 exactly
		// when the dark pair's background was chosen.
		EXPECT_EQ(scheme.cursor, scheme.foreground);
		EXPECT_EQ(scheme.dark, c.expected.background == corvane::BUILTIN_DARK_PAIR.background ? 1u : 0u);
	}
}

TEST(EngineSchemes, FollowingTheEditorWithoutAnEditorFallsBack) {
	EngineBinding binding(config(false));
	// Following the editor is asked for but there is no editor; with no dark-mode support the
	// result is the built-in dark pair, as with Auto.
	binding.engine().set_dark_mode(false, false);
	expect_pair(corvane::build_color_scheme(true, 0), corvane::BUILTIN_DARK_PAIR);
}

TEST(EngineSchemes, DarkEditorThemeInAutoMode) {
	EngineBinding binding(config(true));
	set_theme(binding.engine(), DARK_BASE, DARK_FONT, BRIGHT_ACCENT);
	const ColorScheme scheme = corvane::build_color_scheme(true, 0);
	EXPECT_EQ(scheme.dark, 1u);
	EXPECT_EQ(scheme.foreground, DARK_FONT);
	// 0.03 darker in OKLab lightness, up to the rounding to bytes.
	EXPECT_NEAR(lightness(scheme.background), lightness(DARK_BASE) - 0.03f, 0.004f);
	// The darkened background keeps the theme's hue within 3, so its tint survives.
	EXPECT_NEAR(hue(scheme.background), hue(DARK_BASE), 3.0f);
	// An accent with enough contrast is the cursor exactly.
	ASSERT_GE(corvane::contrast_ratio(BRIGHT_ACCENT, scheme.background), 3.0f);
	EXPECT_EQ(scheme.cursor, BRIGHT_ACCENT);
}

TEST(EngineSchemes, LightModeOnADarkThemeKeepsTheAccentCursor) {
	EngineBinding binding(config(true));
	// This accent has too little contrast on the light background to be used as it is.
	const Rgb8 accent = { 120, 190, 250 };
	set_theme(binding.engine(), DARK_BASE, DARK_FONT, accent);
	// Mode 2 takes the built-in light pair even under a dark theme, yet the accent still shapes
	// the cursor: its contrast falls short of 3, so the cursor is a colour of the accent's hue,
	// within 6, with contrast of at least 3.
	const ColorScheme scheme = corvane::build_color_scheme(true, 2);
	expect_pair(scheme, corvane::BUILTIN_LIGHT_PAIR);
	EXPECT_EQ(scheme.dark, 0u);
	ASSERT_LT(corvane::contrast_ratio(accent, scheme.background), 3.0f);
	EXPECT_NE(scheme.cursor, scheme.foreground);
	EXPECT_NEAR(hue(scheme.cursor), hue(accent), 6.0f);
	EXPECT_GE(corvane::contrast_ratio(scheme.cursor, scheme.background), 3.0f);
}

TEST(EngineSchemes, ThemeHuesColourTheAnsiEntries) {
	const Rgb8 grey_error = { 128, 128, 128 };
	const Rgb8 green_success = { 40, 200, 120 };
	EngineBinding binding(config(true));
	set_theme(binding.engine(), DARK_BASE, DARK_FONT, BRIGHT_ACCENT);
	binding.engine().set_theme_color("Editor", "error_color", color_of(grey_error));
	binding.engine().set_theme_color("Editor", "success_color", color_of(green_success));
	const ColorScheme scheme = corvane::build_color_scheme(true, 0);

	// Only green is expected to follow the theme: success_color is saturated, while the grey
	// error_color (128, 128, 128) has no hue to give, so red keeps its built-in hue. The whole
	// scheme must equal a palette built from these hues.
	corvane::HueTable expected_hues = corvane::BUILTIN_HUES;
	expected_hues[corvane::HUE_GREEN] = hue(green_success);
	const ColorScheme expected =
			corvane::build_palette(scheme.background, scheme.foreground, BRIGHT_ACCENT, expected_hues);
	EXPECT_EQ(scheme, expected);
	// The grey error colour left red at its built-in hue.
	const ColorScheme builtin_red =
			corvane::build_palette(scheme.background, scheme.foreground, BRIGHT_ACCENT, corvane::BUILTIN_HUES);
	// Entry 1 (red) matches the built-in palette and entry 2 (green) does not.
	EXPECT_EQ(scheme.palette[1], builtin_red.palette[1]);
	EXPECT_NE(scheme.palette[2], builtin_red.palette[2]);
}

TEST(EngineSchemes, AMissingThemeColourFallsBackToTheBuiltInPair) {
	EngineBinding binding(config(true));
	// With the accent erased the theme is incomplete, so Auto follows the supported, light display
	// server and gives the built-in light pair with the foreground as the cursor.
	binding.engine().set_dark_mode(true, false);
	binding.engine().set_theme_color("Editor", "base_color", color_of(DARK_BASE));
	binding.engine().set_theme_color("Editor", "font_color", color_of(DARK_FONT));
	binding.engine().erase_theme_color("Editor", "accent_color");
	const ColorScheme scheme = corvane::build_color_scheme(true, 0);
	expect_pair(scheme, corvane::BUILTIN_LIGHT_PAIR);
	EXPECT_EQ(scheme.cursor, scheme.foreground);
}

TEST(EngineSchemes, ThemeColourChannelsAreClampedAndRounded) {
	EngineBinding binding(config(true));
	// Each channel is clamped to 0..1, then scaled and rounded: 0.5 gives 127.5, rounded to 128;
	// 1.2 clamps to 255 and -0.1 to 0. The alpha 0.3 has no place in Rgb8.
	binding.engine().set_theme_color("Editor", "font_color", { 0.5f, 1.2f, -0.1f, 0.3f });
	const standin::ObjectId base = binding.engine().base_control();
	// Without a base control there is no object to read the theme from.
	ASSERT_NE(base, 0u);
	const auto read =
			corvane::editor_theme_color(godot::gdi().object_get_instance_from_id(base), corvane::THEME_FONT_COLOR);
	ASSERT_TRUE(read.has_value());
	EXPECT_EQ(*read, (Rgb8{ 128, 255, 0 }));
	// A name the theme lacks gives no value.
	EXPECT_FALSE(corvane::editor_theme_color(godot::gdi().object_get_instance_from_id(base), "no_such_color"));
}

TEST(EngineSettings, EditorSettingsDecideOnlyInsideTheEditorWithTheGate) {
	struct Case {
		const char *what;
		bool editor;
		bool gate;
		std::optional<standin::Value> scheme_setting;
		std::optional<standin::Value> ligatures_setting;
		int32_t expected_mode;
		bool expected_ligatures;
	};
	// The properties passed in are scheme 1 and ligatures false. A setting of the wrong type or a
	// missing one gives 0 and true, not the property's values. Only the low 32 bits of an integer
	// count, so 0x100000002 reads as 2.
	const Case cases[] = {
		{ "outside the editor the properties hold", false, true, standin::Value(2), standin::Value(true), 1, false },
		{ "without the gate the properties hold", true, false, standin::Value(2), standin::Value(true), 1, false },
		{ "settings of the right type", true, true, standin::Value(2), standin::Value(false), 2, false },
		{ "settings of the wrong type", true, true, standin::Value("Dark"), standin::Value(1), 0, true },
		{ "settings missing", true, true, std::nullopt, std::nullopt, 0, true },
		{ "only the low 32 bits count", true, true, standin::Value(int64_t(0x100000002LL)), standin::Value(true), 2,
				true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EngineBinding binding(config(c.editor));
		// Settings are written only in editor cases, each case either setting or erasing both
		// keys.
		if (c.editor) {
			if (c.scheme_setting) {
				binding.engine().set_editor_setting("corvane/terminal/color_scheme", *c.scheme_setting);
			} else {
				binding.engine().erase_editor_setting("corvane/terminal/color_scheme");
			}
			if (c.ligatures_setting) {
				binding.engine().set_editor_setting("corvane/terminal/ligatures", *c.ligatures_setting);
			} else {
				binding.engine().erase_editor_setting("corvane/terminal/ligatures");
			}
		}
		// The gate and the editor together decide whether the settings are read at all.
		EXPECT_EQ(corvane::effective_color_scheme(1, c.gate), c.expected_mode);
		EXPECT_EQ(corvane::effective_ligatures(false, c.gate), c.expected_ligatures);
	}
}

} // namespace
} // namespace corvane_test
