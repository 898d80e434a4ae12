/*
 * Tests the terminal colour scheme arithmetic from the bottom up: conversions between 8-bit sRGB,
 * linear RGB, OKLab and OKLCh; fitting an OKLCh colour into the sRGB gamut by shrinking chroma;
 * WCAG 2 contrast; the search over a fixed ladder of lightness candidates for the one nearest a
 * contrast target; the 256-entry palette; and the choice of scheme from a mode, the editor theme
 * and the system's dark mode. FakeEngine answers the theme and system questions and records each
 * one, so tests check both results and the order of queries. The final byte table pins exact
 * outputs of the whole chain.
 */
#include "terminal/color_scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

// std::to_string promotes the uint8_t channels to int, so a channel prints as its number, as in
// (22, 24, 29), not as a character.
std::string describe(Rgb8 p_c) {
	return "(" + std::to_string(p_c.r) + ", " + std::to_string(p_c.g) + ", " + std::to_string(p_c.b) + ")";
}

// OKLab lightness, 0 for black and 1 for white as the reference table pins.
float lightness_of(Rgb8 p_c) {
	return srgb_to_oklab(p_c).l;
}

Oklch lch_of(Rgb8 p_c) {
	return oklab_to_oklch(srgb_to_oklab(p_c));
}

// Signed difference of two hues in degrees, folded into -180..180.
float hue_difference(float p_a, float p_b) {
	// fmod keeps the sign of p_a - p_b, so d starts in -360..360; hues 350 and 10 give 340, folded
	// to -20, and 10 and 350 give -340, folded to 20.
	float d = std::fmod(p_a - p_b, 360.0f);
	if (d > 180.0f) {
		d -= 360.0f;
	} else if (d < -180.0f) {
		d += 360.0f;
	}
	return d;
}

// ---------------------------------------------------------------- conversions

struct OklabReference {
	Rgb8 srgb;
	Oklab expected;
};

// Published OKLab values of the sRGB primaries and greys.
TEST(OklabConversion, MatchesPublishedReferenceValues) {
	// Each component must lie within 1e-4 of the five-decimal reference; white and black pin the
	// ends of the lightness scale and greys have zero a and b.
	const OklabReference cases[] = {
		{ { 255, 255, 255 }, { 1.0f, 0.0f, 0.0f } },
		{ { 0, 0, 0 }, { 0.0f, 0.0f, 0.0f } },
		{ { 255, 0, 0 }, { 0.62796f, 0.22486f, 0.12585f } },
		{ { 0, 255, 0 }, { 0.86644f, -0.23389f, 0.17950f } },
		{ { 0, 0, 255 }, { 0.45201f, -0.03246f, -0.31153f } },
		// Mid grey: linear 0.21586, whose cube root is the lightness.
		{ { 128, 128, 128 }, { 0.59987f, 0.0f, 0.0f } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(describe(c.srgb));
		const Oklab lab = srgb_to_oklab(c.srgb);
		EXPECT_NEAR(lab.l, c.expected.l, 1e-4f);
		EXPECT_NEAR(lab.a, c.expected.a, 1e-4f);
		EXPECT_NEAR(lab.b, c.expected.b, 1e-4f);
	}
}

TEST(OklabConversion, RoundTripsASampleOfColours) {
	std::vector<Rgb8> samples;
	// Steps of 17 hit 0 and 255 exactly and give 16 levels per channel, 4096 colours; the loop
	// over v then adds 256 greys and 256 mixed colours.
	for (int r = 0; r <= 255; r += 17) {
		for (int g = 0; g <= 255; g += 17) {
			for (int b = 0; b <= 255; b += 17) {
				samples.push_back({ uint8_t(r), uint8_t(g), uint8_t(b) });
			}
		}
	}
	for (int v = 0; v <= 255; ++v) {
		samples.push_back({ uint8_t(v), uint8_t(v), uint8_t(v) });
		samples.push_back({ uint8_t(v), uint8_t(255 - v), uint8_t(v / 3) });
	}
	for (const Rgb8 c : samples) {
		// Every sample must come back byte for byte and never be judged out of gamut, so the two
		// directions must agree within half a byte step.
		const std::optional<Rgb8> back = oklab_to_srgb(srgb_to_oklab(c));
		ASSERT_TRUE(back.has_value()) << describe(c);
		EXPECT_EQ(*back, c) << describe(c) << " came back as " << describe(*back);
	}
}

TEST(OklabConversion, OklchRoundTripKeepsTheColour) {
	for (const Rgb8 c : { Rgb8{ 255, 0, 0 }, Rgb8{ 12, 200, 90 }, Rgb8{ 30, 40, 230 }, Rgb8{ 200, 180, 20 } }) {
		SCOPED_TRACE(describe(c));
		const Oklab lab = srgb_to_oklab(c);
		const Oklab back = oklch_to_oklab(oklab_to_oklch(lab));
		// Lightness passes through the polar form untouched, hence 1e-6; a and b go through a
		// cosine and sine and get 1e-5.
		EXPECT_NEAR(back.l, lab.l, 1e-6f);
		EXPECT_NEAR(back.a, lab.a, 1e-5f);
		EXPECT_NEAR(back.b, lab.b, 1e-5f);
	}
	// The built-in red and green hues are those of the sRGB primaries.
	EXPECT_NEAR(lch_of({ 255, 0, 0 }).h, BUILTIN_HUES[HUE_RED], 0.05f);
	EXPECT_NEAR(lch_of({ 0, 255, 0 }).h, BUILTIN_HUES[HUE_GREEN], 0.05f);
}

struct GamutCase {
	const char *name;
	LinearRgb linear;
	std::optional<Rgb8> expected;
};

// A linear channel may stray by up to 0.001 outside 0..1 before the colour
// counts as out of gamut; inside the tolerance it is clamped.
TEST(OklabConversion, OutOfGamutRuleUsesTheTolerance) {
	// A linear 0.5 encodes to 1.055 x 0.5^(1/2.4) - 0.055 = 0.7354, times 255 = 187.5, hence 188;
	// 0.0005 outside clamps to 0 or 255, while 0.002 outside makes the whole colour nullopt.
	const GamutCase cases[] = {
		{ "red slightly below zero", { -0.0005f, 0.5f, 0.5f }, Rgb8{ 0, 188, 188 } },
		{ "red below tolerance", { -0.002f, 0.5f, 0.5f }, std::nullopt },
		{ "green slightly above one", { 0.5f, 1.0005f, 0.5f }, Rgb8{ 188, 255, 188 } },
		{ "green above tolerance", { 0.5f, 1.002f, 0.5f }, std::nullopt },
		{ "blue slightly below zero", { 0.5f, 0.5f, -0.0005f }, Rgb8{ 188, 188, 0 } },
		{ "blue above tolerance", { 0.5f, 0.5f, 1.002f }, std::nullopt },
		{ "far outside", { 1.5f, -0.3f, 0.2f }, std::nullopt },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Going through OKLab and back lets oklab_to_srgb itself meet the slightly out-of-range
		// linear values and apply its tolerance.
		const std::optional<Rgb8> got = oklab_to_srgb(linear_srgb_to_oklab(c.linear));
		ASSERT_EQ(got.has_value(), c.expected.has_value());
		if (got) {
			EXPECT_EQ(*got, *c.expected) << describe(*got);
		}
	}
}

TEST(ColorChannelToByte, ClampsScalesAndRoundsHalfAwayFromZero) {
	// Channel times 255, rounded half away from zero and clamped: 0.5 gives 127.5 and so 128,
	// 0.498 gives 126.99 and so 127; NaN maps to 0 and infinity to 255.
	const std::pair<float, uint8_t> cases[] = {
		{ -0.5f, 0 },
		{ 0.0f, 0 },
		{ 0.5f, 128 }, // 127.5 rounds up
		{ 0.498f, 127 }, // 126.99
		{ 128.0f / 255.0f, 128 },
		{ 1.0f, 255 },
		{ 3.0f, 255 },
		{ NAN, 0 },
		{ INFINITY, 255 },
	};
	for (const auto &[channel, byte] : cases) {
		EXPECT_EQ(color_channel_to_byte(channel), byte) << "channel " << channel;
	}
}

// -------------------------------------------------------------- gamut fitting

TEST(GamutFitting, InGamutColourKeepsItsChroma) {
	// A chroma already in gamut comes back exactly, not as a reduced step; the bytes' measured
	// chroma and lightness only match within 0.005 because of rounding.
	const FittedColor fitted = oklch_to_srgb(0.7f, 0.05f, 200.0f);
	EXPECT_EQ(fitted.chroma, 0.05f);
	EXPECT_NEAR(lch_of(fitted.color).c, 0.05f, 0.005f);
	EXPECT_NEAR(lch_of(fitted.color).l, 0.7f, 0.005f);
}

TEST(GamutFitting, ReducesChromaByStepsOfPointEightUntilInGamut) {
	for (const float hue : BUILTIN_HUES) {
		SCOPED_TRACE(hue);
		// 0.4 lies beyond the gamut at lightness 0.6 for every built-in hue, which the EXPECT_LT
		// below requires.
		const float requested = 0.4f;
		const FittedColor fitted = oklch_to_srgb(0.6f, requested, hue);
		// The chroma used is one of the twelve steps...
		float step = requested;
		bool on_a_step = false;
		// Tries 0.4 x 0.8^i for i from 0 to 11 by repeated float multiplication, since the match
		// is exact; the check after it divides by 0.8 to step back to the previous, larger chroma,
		// which must not fit.
		for (int i = 0; i < 12 && !on_a_step; ++i, step *= 0.8f) {
			on_a_step = fitted.chroma == step;
		}
		EXPECT_TRUE(on_a_step) << fitted.chroma;
		EXPECT_LT(fitted.chroma, requested);
		// ...the first that is in gamut...
		EXPECT_FALSE(oklab_to_srgb(oklch_to_oklab({ 0.6f, fitted.chroma / 0.8f, hue })).has_value());
		// ...and neither the lightness nor the hue moved.
		const Oklch got = lch_of(fitted.color);
		EXPECT_NEAR(got.l, 0.6f, 0.005f);
		EXPECT_NEAR(hue_difference(got.h, hue), 0.0f, 1.5f);
	}
}

TEST(GamutFitting, TheTwelfthTryStillCounts) {
	// At lightness 0.6 red fits up to a chroma of about 0.247: of 2.5 only
	// 0.8^11 x 2.5 = 0.215 fits.
	float last_try = 2.5f;
	// Eleven successive float multiplications give the twelfth try; the eleventh, 0.268, is still
	// above red's limit here, so only the last try fits and EXPECT_EQ needs this exact float.
	for (int i = 0; i < 11; ++i) {
		last_try *= 0.8f;
	}
	const FittedColor fitted = oklch_to_srgb(0.6f, 2.5f, 29.2f);
	EXPECT_EQ(fitted.chroma, last_try);
	EXPECT_NEAR(lch_of(fitted.color).c, last_try, 0.01f) << describe(fitted.color);
}

// When none of the twelve steps fits, the colour falls back to chroma 0, a grey; when even that
// grey is outside the gamut, as at lightness 1.2 or -0.5, it becomes black. Both fallbacks report
// chroma 0.
TEST(GamutFitting, FallsBackToGreyThenBlack) {
	struct Case {
		const char *name;
		float lightness, chroma;
		Rgb8 expected;
	};
	const Case cases[] = {
		// At full lightness no chroma of the twelve fits: white, chroma 0.
		{ "white with colour", 1.0f, 1.0f, { 255, 255, 255 } },
		{ "white with little colour", 1.0f, 0.01f, { 255, 255, 255 } },
		// Beyond white even grey is out of gamut: black.
		{ "brighter than white", 1.2f, 0.0f, { 0, 0, 0 } },
		{ "brighter than white with colour", 1.2f, 0.3f, { 0, 0, 0 } },
		{ "negative lightness", -0.5f, 0.0f, { 0, 0, 0 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const FittedColor fitted = oklch_to_srgb(c.lightness, c.chroma, 29.2f);
		EXPECT_EQ(fitted.color, c.expected) << describe(fitted.color);
		EXPECT_EQ(fitted.chroma, 0.0f);
	}
}

// ------------------------------------------------------------------- contrast

TEST(ContrastRatio, FollowsWcag2) {
	const Rgb8 black{ 0, 0, 0 };
	const Rgb8 white{ 255, 255, 255 };
	// The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, whatever the argument
	// order: black and white give 1.05 / 0.05 = 21, any colour against itself 1.
	EXPECT_FLOAT_EQ(contrast_ratio(black, white), 21.0f);
	EXPECT_FLOAT_EQ(contrast_ratio(white, black), 21.0f);
	for (const Rgb8 c : { black, white, Rgb8{ 22, 24, 29 }, Rgb8{ 200, 10, 90 } }) {
		EXPECT_FLOAT_EQ(contrast_ratio(c, c), 1.0f) << describe(c);
	}
	// #777 on white, the usual example just below the AA limit of 4.5.
	EXPECT_NEAR(contrast_ratio({ 119, 119, 119 }, white), 4.478f, 0.001f);
	// Green weighs most in luminance, blue least.
	EXPECT_GT(contrast_ratio({ 0, 255, 0 }, black), contrast_ratio({ 255, 0, 0 }, black));
	EXPECT_GT(contrast_ratio({ 255, 0, 0 }, black), contrast_ratio({ 0, 0, 255 }, black));
}

// ----------------------------------------------------------- lightness search

TEST(LightnessSearch, CandidatesRunFromPointZeroFiveToPointNineFive) {
	// Candidates are 0.05 + 0.0125 k: k = 36 gives 0.5, and 0.95 at the last index means 72 steps,
	// so with the even spacing the loop checks LIGHTNESS_CANDIDATE_COUNT is 73.
	EXPECT_EQ(candidate_lightness(0), 0.05f);
	EXPECT_EQ(candidate_lightness(LIGHTNESS_CANDIDATE_COUNT - 1), 0.95f);
	EXPECT_NEAR(candidate_lightness(36), 0.5f, 1e-6f);
	for (int k = 1; k < LIGHTNESS_CANDIDATE_COUNT; ++k) {
		EXPECT_NEAR(candidate_lightness(k) - candidate_lightness(k - 1), 0.0125f, 1e-6f) << k;
	}
}

TEST(LightnessSearch, ChoosesByContrastWithTieBreaks) {
	struct Case {
		const char *name;
		std::vector<float> ratios;
		float target;
		std::optional<size_t> expected;
	};
	// Among ratios of at least 3.0 the one nearest the target wins, earliest on a tie; if none
	// reaches 3.0 the highest wins, earliest on a tie; empty gives nullopt. With 2.0, 5.0, 4.0 and
	// target 4.5, both 5.0 and 4.0 are 0.5 away, so index 1.
	const Case cases[] = {
		{ "no candidates", {}, 4.5f, std::nullopt },
		{ "closest to the target", { 3.2f, 4.4f, 6.0f }, 4.5f, 1 },
		{ "equal distances keep the earlier", { 2.0f, 5.0f, 4.0f }, 4.5f, 1 },
		{ "exactly 3.0 qualifies", { 2.0f, 3.0f, 9.0f }, 1.0f, 1 },
		{ "below 3.0 never wins while one reaches it", { 2.9f, 3.5f }, 2.0f, 1 },
		{ "a target below 3.0 still needs 3.0", { 1.5f, 2.99f, 12.0f }, 2.99f, 2 },
		{ "none reaches 3.0: the highest", { 1.5f, 2.5f, 2.9f, 2.0f }, 4.5f, 2 },
		{ "equal highest keep the earlier", { 1.5f, 2.9f, 2.9f, 2.0f }, 4.5f, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(choose_by_contrast(c.ratios, c.target), c.expected);
	}
}

TEST(LightnessSearch, StaysWithinTheRange) {
	const Rgb8 background = BUILTIN_DARK_PAIR.background;
	// Only candidates inside the range are tried: target 21 on the dark background is out of
	// reach, so the one of highest contrast, the lightest allowed at 0.30, wins.
	const std::optional<SearchResult> low = search_lightness(0.1f, 264.1f, 21.0f, background, { 0.05f, 0.30f });
	ASSERT_TRUE(low.has_value());
	// The target cannot be reached; the brightest allowed candidate is closest.
	EXPECT_NEAR(low->lightness, 0.30f, 1e-6f);

	const float only = candidate_lightness(40);
	// A one-candidate range returns exactly that candidate, its colour fitted at the same chroma
	// and hue.
	const std::optional<SearchResult> single = search_lightness(0.1f, 264.1f, 5.0f, background, { only, only });
	ASSERT_TRUE(single.has_value());
	EXPECT_EQ(single->lightness, only);
	EXPECT_EQ(single->color, oklch_to_srgb(only, 0.1f, 264.1f).color);

	// 0.96..0.99 holds no candidate, since the ladder stops at 0.95, so there is no result.
	EXPECT_FALSE(search_lightness(0.1f, 264.1f, 5.0f, background, { 0.96f, 0.99f }).has_value());
}

// -------------------------------------------------------------------- palette

ColorScheme builtin_scheme(const ColorPair &p_pair) {
	// No accent, so the cursor is the foreground; the six built-in hues.
	return build_palette(p_pair.background, p_pair.foreground, std::nullopt, BUILTIN_HUES);
}

// Contrast target and chroma of one normal ANSI colour, as the palette tests below search with
// them.
struct AnsiRow {
	float target;
	float chroma;
};

struct BuiltinCase {
	const char *name;
	ColorPair pair;
	bool dark;
	// Indexed like BUILTIN_HUES; row i describes palette entry 1 + i.
	std::array<AnsiRow, 6> rows; // red, green, yellow, blue, magenta, cyan
};

const BuiltinCase BUILTIN_CASES[] = {
	{ "dark", BUILTIN_DARK_PAIR, true,
			{ { { 4.7f, 0.16f }, { 7.0f, 0.11f }, { 8.5f, 0.10f }, { 6.2f, 0.10f }, { 5.6f, 0.10f },
					{ 8.0f, 0.09f } } } },
	{ "light", BUILTIN_LIGHT_PAIR, false,
			{ { { 4.5f, 0.21f }, { 3.5f, 0.16f }, { 3.0f, 0.14f }, { 4.0f, 0.17f }, { 3.8f, 0.21f },
					{ 3.3f, 0.10f } } } },
};

// Lets googletest print a case by its name instead of as raw bytes.
void PrintTo(const BuiltinCase &p_c, std::ostream *p_out) {
	*p_out << p_c.name;
}

class BuiltinPalette : public ::testing::TestWithParam<BuiltinCase> {};

// Suffixes each instance's test name with dark or light.
INSTANTIATE_TEST_SUITE_P(Schemes, BuiltinPalette, ::testing::ValuesIn(BUILTIN_CASES),
		[](const auto &info) { return std::string(info.param.name); });

TEST_P(BuiltinPalette, KeepsThePairAndTheDarkFlagAndUsesTheForegroundAsCursor) {
	const BuiltinCase &c = GetParam();
	const ColorScheme scheme = builtin_scheme(c.pair);
	EXPECT_EQ(scheme.background, c.pair.background);
	EXPECT_EQ(scheme.foreground, c.pair.foreground);
	EXPECT_EQ(scheme.cursor, c.pair.foreground);
	// dark is an unsigned flag, 1 or 0.
	EXPECT_EQ(scheme.dark, c.dark ? 1u : 0u);
}

// Each normal ANSI colour is a candidate of its chroma and hue, reaches 3.0
// against the background and no other candidate is closer to the target.
TEST_P(BuiltinPalette, NormalColoursAreTheCandidatesClosestToTheirTargets) {
	const BuiltinCase &c = GetParam();
	const ColorScheme scheme = builtin_scheme(c.pair);
	for (size_t i = 0; i < 6; ++i) {
		SCOPED_TRACE(i);
		// Normal colours are palette 1..6; every lightness candidate is rebuilt at the row's
		// chroma and built-in hue, and the entry must be one of them with no candidate reaching
		// 3.0 strictly nearer the target, so ties pass.
		const Rgb8 entry = scheme.palette[1 + i];
		const float ratio = contrast_ratio(entry, c.pair.background);
		EXPECT_GE(ratio, 3.0f) << describe(entry);
		bool is_candidate = false;
		for (int k = 0; k < LIGHTNESS_CANDIDATE_COUNT; ++k) {
			const Rgb8 candidate = oklch_to_srgb(candidate_lightness(k), c.rows[i].chroma, BUILTIN_HUES[i]).color;
			is_candidate = is_candidate || candidate == entry;
			const float r = contrast_ratio(candidate, c.pair.background);
			if (r >= 3.0f) {
				EXPECT_GE(std::fabs(r - c.rows[i].target), std::fabs(ratio - c.rows[i].target))
						<< "candidate " << k << " " << describe(candidate) << " is closer than " << describe(entry);
			}
		}
		EXPECT_TRUE(is_candidate) << describe(entry);
	}
}

// Bright variants lie beyond the normal ones, away from the background: lighter
// on a dark background, darker on a light one, by at least one 0.05 step.
TEST_P(BuiltinPalette, BrightColoursLieBeyondTheNormalOnes) {
	const BuiltinCase &c = GetParam();
	const ColorScheme scheme = builtin_scheme(c.pair);
	for (size_t i = 0; i < 6; ++i) {
		SCOPED_TRACE(i);
		const Rgb8 normal = scheme.palette[1 + i];
		const Rgb8 bright = scheme.palette[9 + i];
		// Bright entries 9..14 pair with normal 1..6; 0.045 instead of 0.05 leaves room for byte
		// rounding of both colours.
		const float step = lightness_of(bright) - lightness_of(normal);
		if (c.dark) {
			EXPECT_GT(step, 0.045f) << describe(normal) << " -> " << describe(bright);
		} else {
			EXPECT_LT(step, -0.045f) << describe(normal) << " -> " << describe(bright);
		}
		EXPECT_GT(contrast_ratio(bright, c.pair.background), contrast_ratio(normal, c.pair.background));
		EXPECT_NEAR(hue_difference(lch_of(bright).h, BUILTIN_HUES[i]), 0.0f, 3.0f) << describe(bright);
	}
}

TEST(Palette, FixedGreysCubeAndRampAreTheSameForEveryScheme) {
	const ColorScheme reference = builtin_scheme(BUILTIN_DARK_PAIR);
	const ColorScheme others[] = {
		builtin_scheme(BUILTIN_LIGHT_PAIR),
		build_palette({ 128, 128, 128 }, { 0, 0, 0 }, Rgb8{ 255, 0, 0 }, BUILTIN_HUES),
		build_palette({ 0, 0, 80 }, { 255, 255, 0 }, std::nullopt, { 0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f }),
	};
	for (const ColorScheme &other : others) {
		// Only entries 1..6 and 9..14 depend on the scheme; 0, 7, 8, 15 and all of 16..255 must
		// match across backgrounds, foregrounds, accents and hue sets.
		for (const size_t i : { 0, 7, 8, 15 }) {
			EXPECT_EQ(other.palette[i], reference.palette[i]) << i;
		}
		for (size_t i = 16; i < 256; ++i) {
			EXPECT_EQ(other.palette[i], reference.palette[i]) << i;
		}
	}
}

TEST(Palette, FixedGreysHaveTheirLightness) {
	const ColorScheme scheme = builtin_scheme(BUILTIN_DARK_PAIR);
	// Palette 0, 8, 7 and 15 are greys of OKLab lightness 0.30, 0.45, 0.80 and 0.93.
	const std::pair<size_t, float> greys[] = { { 0, 0.30f }, { 7, 0.80f }, { 8, 0.45f }, { 15, 0.93f } };
	for (const auto &[index, lightness] : greys) {
		const Rgb8 c = scheme.palette[index];
		EXPECT_TRUE(c.r == c.g && c.g == c.b) << index << " " << describe(c);
		EXPECT_NEAR(lightness_of(c), lightness, 0.005f) << index;
	}
}

TEST(Palette, CubeAndGreyRampFollowTheXtermLayout) {
	const ColorScheme scheme = builtin_scheme(BUILTIN_LIGHT_PAIR);
	// Cube entry 16 + 36 r + 6 g + b, levels 0, 95, 135, 175, 215, 255: 145 is 16 + 36x3 + 6x3 +
	// 3, so (175, 175, 175); ramp entry 232 + n is 8 + 10 n, so 243 is 118.
	const std::pair<size_t, Rgb8> entries[] = {
		{ 16, { 0, 0, 0 } },
		{ 17, { 0, 0, 95 } },
		{ 21, { 0, 0, 255 } },
		{ 22, { 0, 95, 0 } },
		{ 52, { 95, 0, 0 } },
		{ 145, { 175, 175, 175 } },
		{ 196, { 255, 0, 0 } },
		{ 231, { 255, 255, 255 } },
		{ 232, { 8, 8, 8 } },
		{ 243, { 118, 118, 118 } },
		{ 255, { 238, 238, 238 } },
	};
	for (const auto &[index, color] : entries) {
		EXPECT_EQ(scheme.palette[index], color) << index << " is " << describe(scheme.palette[index]);
	}
}

TEST(Palette, DarkFlagFollowsBackgroundLightness) {
	// The flag flips between background lightness 0.497 and 0.501, so the greys 99 and 100 fall on
	// either side.
	EXPECT_EQ(build_palette({ 99, 99, 99 }, {}, std::nullopt, BUILTIN_HUES).dark, 1u); // L 0.497
	EXPECT_EQ(build_palette({ 100, 100, 100 }, {}, std::nullopt, BUILTIN_HUES).dark, 0u); // L 0.501
}

TEST(Palette, CursorFollowsTheAccent) {
	const Rgb8 background = BUILTIN_DARK_PAIR.background;
	const Rgb8 foreground = BUILTIN_DARK_PAIR.foreground;
	// Only the accent varies; background, foreground and hues stay those of the built-in dark
	// pair.
	const auto cursor = [&](std::optional<Rgb8> p_accent) {
		return build_palette(background, foreground, p_accent, BUILTIN_HUES).cursor;
	};
	EXPECT_EQ(cursor(std::nullopt), foreground);
	// Contrast of 3.0 or more: the accent itself.
	const Rgb8 strong{ 112, 186, 250 };
	ASSERT_GE(contrast_ratio(strong, background), 3.0f);
	EXPECT_EQ(cursor(strong), strong);
	// Too dim and nearly grey: the foreground.
	const Rgb8 dim_grey{ 60, 61, 62 };
	ASSERT_LT(contrast_ratio(dim_grey, background), 3.0f);
	EXPECT_EQ(cursor(dim_grey), foreground);
	// Too dim but coloured: a colour of the accent's hue that stands out.
	const Rgb8 dim_blue{ 30, 40, 120 };
	ASSERT_LT(contrast_ratio(dim_blue, background), 3.0f);
	const Rgb8 searched = cursor(dim_blue);
	EXPECT_NE(searched, foreground);
	EXPECT_GE(contrast_ratio(searched, background), 3.0f);
	EXPECT_NEAR(hue_difference(lch_of(searched).h, lch_of(dim_blue).h), 0.0f, 3.0f) << describe(searched);
	// The searched colour's chroma stays at or below 0.11, allowing 0.005 for byte rounding.
	EXPECT_LE(lch_of(searched).c, 0.11f + 0.005f);
}

// Schemes that differ in one byte anywhere (or in the dark flag) are different: each field,
// each palette entry and each channel is changed alone.
TEST(ColorSchemeEquality, ComparesEveryField) {
	// Each mutation flips the low bit of one channel of one field on a copy; for the palette the
	// printed index is entry times 3 plus channel, naming the exact byte that equality ignored.
	const ColorScheme a = builtin_scheme(BUILTIN_DARK_PAIR);
	const ColorScheme copy = a;
	EXPECT_TRUE(a == copy);
	auto expect_differs = [&](const char *p_field, size_t p_index, auto p_change) {
		ColorScheme b = a;
		p_change(b);
		EXPECT_FALSE(a == b) << p_field << " " << p_index;
		EXPECT_TRUE(a != b) << p_field << " " << p_index;
	};
	expect_differs("dark", 0, [](ColorScheme &p_s) { p_s.dark ^= 1; });
	using Channel = uint8_t Rgb8::*;
	// Pointers to the r, g and b members let one loop reach the same channel of every colour
	// field.
	const Channel channels[] = { &Rgb8::r, &Rgb8::g, &Rgb8::b };
	for (size_t c = 0; c < std::size(channels); ++c) {
		const Channel channel = channels[c];
		for (size_t i = 0; i < a.palette.size(); ++i) {
			expect_differs("palette", i * 3 + c, [&](ColorScheme &p_s) { p_s.palette[i].*channel ^= 1; });
		}
		expect_differs("background", c, [&](ColorScheme &p_s) { p_s.background.*channel ^= 1; });
		expect_differs("foreground", c, [&](ColorScheme &p_s) { p_s.foreground.*channel ^= 1; });
		expect_differs("cursor", c, [&](ColorScheme &p_s) { p_s.cursor.*channel ^= 1; });
	}
	EXPECT_NE(a, builtin_scheme(BUILTIN_LIGHT_PAIR));
}

// ------------------------------------------------------------- scheme choice

// The editor's default dark theme, as bytes.
const std::map<std::string, Rgb8> DEFAULT_DARK_THEME = {
	{ "base_color", { 54, 61, 74 } },
	{ "font_color", { 223, 223, 223 } },
	{ "accent_color", { 112, 186, 250 } },
	{ "error_color", { 255, 120, 107 } },
	{ "success_color", { 115, 242, 128 } },
	{ "warning_color", { 255, 222, 102 } },
};

// Stands in for the editor and display server and records what was asked.
struct FakeEngine {
	// When false, editor_theme returns an empty reader.
	bool has_base_control = true;
	std::map<std::string, Rgb8> theme = DEFAULT_DARK_THEME;
	bool dark_mode_supported = false;
	bool dark_mode = false;
	// Every query in order: editor_theme, each theme colour name read, and the two dark-mode
	// questions.
	std::vector<std::string> asked;

	SchemeEnvironment environment() {
		SchemeEnvironment env;
		// The callables capture this, so the FakeEngine must outlive the environment; build uses
		// it at once.
		env.editor_theme = [this]() -> ThemeColorReader {
			asked.push_back("editor_theme");
			if (!has_base_control) {
				return {};
			}
			// Records each name as read, so tests see where reading stopped; a name absent from
			// theme reads as nullopt.
			return [this](std::string_view p_name) -> std::optional<Rgb8> {
				asked.emplace_back(p_name);
				const auto found = theme.find(std::string(p_name));
				if (found == theme.end()) {
					return std::nullopt;
				}
				return found->second;
			};
		};
		env.is_dark_mode_supported = [this] {
			asked.push_back("is_dark_mode_supported");
			return dark_mode_supported;
		};
		env.is_dark_mode = [this] {
			asked.push_back("is_dark_mode");
			return dark_mode;
		};
		return env;
	}

	ColorScheme build(bool p_follow_editor, int32_t p_mode) {
		return build_color_scheme(p_follow_editor, p_mode, environment());
	}
};

void expect_builtin(const ColorScheme &p_scheme, const ColorPair &p_pair) {
	// Equal to the built-in scheme of the pair in every byte, with the foreground as cursor.
	EXPECT_EQ(p_scheme, builtin_scheme(p_pair));
	EXPECT_EQ(p_scheme.cursor, p_pair.foreground);
}

TEST(BuildColorScheme, ExplicitModesOutsideTheEditorIgnoreTheSystem) {
	const std::pair<int32_t, ColorPair> cases[] = {
		{ COLOR_SCHEME_DARK, BUILTIN_DARK_PAIR },
		{ COLOR_SCHEME_LIGHT, BUILTIN_LIGHT_PAIR },
	};
	for (const auto &[mode, pair] : cases) {
		SCOPED_TRACE(mode);
		for (const bool system_dark : { false, true }) {
			FakeEngine engine;
			engine.dark_mode_supported = true;
			engine.dark_mode = system_dark;
			expect_builtin(engine.build(false, mode), pair);
			// An explicit dark or light mode without following the editor asks nothing, whatever
			// the system says.
			EXPECT_TRUE(engine.asked.empty());
		}
	}
}

TEST(BuildColorScheme, AutoAsksTheDisplayServerOnlyAsFarAsNeeded) {
	struct Case {
		const char *name;
		int32_t mode;
		bool supported, system_dark;
		ColorPair expected;
		std::vector<std::string> asked;
	};
	// In auto mode is_dark_mode is asked only when supported; unsupported means dark. Modes 3 and
	// -1 name no scheme and act as auto.
	const Case cases[] = {
		{ "unsupported", COLOR_SCHEME_AUTO, false, false, BUILTIN_DARK_PAIR, { "is_dark_mode_supported" } },
		{ "unsupported ignores dark mode", COLOR_SCHEME_AUTO, false, true, BUILTIN_DARK_PAIR,
				{ "is_dark_mode_supported" } },
		{ "system dark", COLOR_SCHEME_AUTO, true, true, BUILTIN_DARK_PAIR,
				{ "is_dark_mode_supported", "is_dark_mode" } },
		{ "system light", COLOR_SCHEME_AUTO, true, false, BUILTIN_LIGHT_PAIR,
				{ "is_dark_mode_supported", "is_dark_mode" } },
		{ "unknown mode 3 is auto", 3, true, false, BUILTIN_LIGHT_PAIR, { "is_dark_mode_supported", "is_dark_mode" } },
		{ "negative mode is auto", -1, true, false, BUILTIN_LIGHT_PAIR, { "is_dark_mode_supported", "is_dark_mode" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		FakeEngine engine;
		engine.dark_mode_supported = c.supported;
		engine.dark_mode = c.system_dark;
		expect_builtin(engine.build(false, c.mode), c.expected);
		EXPECT_EQ(engine.asked, c.asked);
	}
}

TEST(BuildColorScheme, EmptyCallablesCountAsAbsent) {
	// A default SchemeEnvironment has empty callables, treated as absent, so auto ends at the dark
	// pair even when following the editor.
	expect_builtin(build_color_scheme(true, COLOR_SCHEME_AUTO, {}), BUILTIN_DARK_PAIR);
	expect_builtin(build_color_scheme(true, COLOR_SCHEME_LIGHT, {}), BUILTIN_LIGHT_PAIR);
}

TEST(BuildColorScheme, FallsBackWithoutBaseControlOrWithAMissingThemeColour) {
	struct Case {
		const char *name;
		bool has_base_control;
		const char *missing;
		std::vector<std::string> asked;
	};
	// Theme colours are read base, font, accent in turn and reading stops at the first missing
	// one; the choice then falls back to auto, where unsupported dark mode gives the dark pair.
	// Erasing the empty name changes nothing.
	const Case cases[] = {
		{ "no base control", false, "", { "editor_theme", "is_dark_mode_supported" } },
		{ "no base_color", true, "base_color", { "editor_theme", "base_color", "is_dark_mode_supported" } },
		{ "no font_color", true, "font_color",
				{ "editor_theme", "base_color", "font_color", "is_dark_mode_supported" } },
		{ "no accent_color", true, "accent_color",
				{ "editor_theme", "base_color", "font_color", "accent_color", "is_dark_mode_supported" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		FakeEngine engine;
		engine.has_base_control = c.has_base_control;
		engine.theme.erase(c.missing);
		expect_builtin(engine.build(true, COLOR_SCHEME_AUTO), BUILTIN_DARK_PAIR);
		EXPECT_EQ(engine.asked, c.asked);
	}
}

TEST(BuildColorScheme, DarkThemeInAutoModeIsFollowed) {
	FakeEngine engine;
	const ColorScheme scheme = engine.build(true, COLOR_SCHEME_AUTO);
	// A dark theme in auto mode reads the six colours in this order and never asks the system.
	const std::vector<std::string> expected_reads = { "editor_theme", "base_color", "font_color", "accent_color",
		"error_color", "success_color", "warning_color" };
	EXPECT_EQ(engine.asked, expected_reads);
	const Rgb8 base = engine.theme["base_color"];
	EXPECT_EQ(scheme.dark, 1u);
	// The background is the base colour with OKLab lightness lowered by 0.03, within 0.004, and
	// hue kept within 10 degrees.
	EXPECT_NEAR(lightness_of(scheme.background), lightness_of(base) - 0.03f, 0.004f) << describe(scheme.background);
	EXPECT_NEAR(hue_difference(lch_of(scheme.background).h, lch_of(base).h), 0.0f, 10.0f);
	EXPECT_EQ(scheme.foreground, engine.theme["font_color"]);
	// The default accent stands out against the background: it is the cursor.
	ASSERT_GE(contrast_ratio(engine.theme["accent_color"], scheme.background), 3.0f);
	EXPECT_EQ(scheme.cursor, engine.theme["accent_color"]);
	// Red, green and yellow take the hues of the theme's colours.
	const std::pair<size_t, const char *> hue_sources[] = { { 1, "error_color" }, { 2, "success_color" },
		{ 3, "warning_color" } };
	for (const auto &[index, name] : hue_sources) {
		EXPECT_NEAR(hue_difference(lch_of(scheme.palette[index]).h, lch_of(engine.theme[name]).h), 0.0f, 3.0f) << name;
	}
	// Blue keeps its built-in hue.
	EXPECT_NEAR(hue_difference(lch_of(scheme.palette[4]).h, BUILTIN_HUES[3]), 0.0f, 3.0f);
}

TEST(BuildColorScheme, ModeReplacesAThemeOfTheOtherSideButKeepsTheAccent) {
	const Rgb8 light_base{ 240, 240, 240 };
	struct Case {
		const char *name;
		Rgb8 base;
		int32_t mode;
		ColorPair expected;
	};
	// When the mode names the other side from the theme's base, the built-in pair replaces
	// background and foreground, but the cursor is still searched from the accent's hue and red
	// still takes error_color's hue.
	const Case cases[] = {
		{ "light mode, dark theme", DEFAULT_DARK_THEME.at("base_color"), COLOR_SCHEME_LIGHT, BUILTIN_LIGHT_PAIR },
		{ "dark mode, light theme", light_base, COLOR_SCHEME_DARK, BUILTIN_DARK_PAIR },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		FakeEngine engine;
		engine.theme["base_color"] = c.base;
		const Rgb8 accent = engine.theme["accent_color"];
		const ColorScheme scheme = engine.build(true, c.mode);
		EXPECT_EQ(scheme.background, c.expected.background);
		EXPECT_EQ(scheme.foreground, c.expected.foreground);
		EXPECT_EQ(scheme.dark, c.mode == COLOR_SCHEME_DARK ? 1u : 0u);
		// The cursor still derives from the theme's accent.
		EXPECT_NE(scheme.cursor, c.expected.foreground) << describe(scheme.cursor);
		EXPECT_NEAR(hue_difference(lch_of(scheme.cursor).h, lch_of(accent).h), 0.0f, 3.0f) << describe(scheme.cursor);
		EXPECT_GE(contrast_ratio(scheme.cursor, scheme.background), 3.0f);
		// And red still takes the theme's error hue.
		EXPECT_NEAR(hue_difference(lch_of(scheme.palette[1]).h, lch_of(engine.theme["error_color"]).h), 0.0f, 3.0f);
	}
}

TEST(BuildColorScheme, ThemeMatchingTheModeStays) {
	// Mode 9 acts as auto; with the dark default theme, auto and dark both keep the theme, so the
	// foreground is font_color and the background is not the built-in one.
	for (const int32_t mode : { int32_t{ COLOR_SCHEME_AUTO }, int32_t{ COLOR_SCHEME_DARK }, int32_t{ 9 } }) {
		FakeEngine engine;
		const ColorScheme scheme = engine.build(true, mode);
		EXPECT_EQ(scheme.foreground, engine.theme["font_color"]) << mode;
		EXPECT_NE(scheme.background, BUILTIN_DARK_PAIR.background) << mode;
	}
}

TEST(BuildColorScheme, GreyOrMissingThemeColoursKeepTheBuiltInHues) {
	FakeEngine plain;
	plain.theme.erase("error_color");
	plain.theme.erase("success_color");
	plain.theme.erase("warning_color");
	// With the three hue sources removed, red keeps its built-in hue; this result is the
	// reference.
	const ColorScheme reference = plain.build(true, COLOR_SCHEME_AUTO);
	EXPECT_NEAR(hue_difference(lch_of(reference.palette[1]).h, BUILTIN_HUES[HUE_RED]), 0.0f, 3.0f);

	FakeEngine grey;
	grey.theme["error_color"] = { 128, 126, 125 }; // chroma about 0.003
	grey.theme["success_color"] = { 90, 90, 90 };
	grey.theme["warning_color"] = { 200, 200, 200 };
	const ColorScheme scheme = grey.build(true, COLOR_SCHEME_AUTO);
	// Near-grey theme colours are ignored just like absent ones, giving a byte-equal scheme.
	EXPECT_EQ(scheme, reference);

	// A clearly coloured error_color does move red.
	FakeEngine coloured = plain;
	coloured.theme["error_color"] = { 255, 0, 160 };
	EXPECT_NE(coloured.build(true, COLOR_SCHEME_AUTO).palette[1], reference.palette[1]);
}

// The computed bytes themselves, for both built-in schemes and for an editor theme of each
// side whose accent is coloured but lacks contrast (so the cursor is searched for). They were
// worked out apart from this code, by a re-computation of the same steps in 32-bit floats.
// Any drift of the arithmetic changes some of them: fused multiply-adds, computing in double,
// a changed hue, lightness step, contrast target or cursor target.
TEST(SchemeBytes, AnsiColoursBackgroundForegroundAndCursor) {
	struct Case {
		const char *what;
		std::map<std::string, Rgb8> theme; // empty: the built-in scheme of `pair`
		ColorPair pair;
		// 1 or 0, as ColorScheme stores the flag.
		uint32_t dark;
		std::array<Rgb8, 16> ansi;
		Rgb8 background;
		Rgb8 foreground;
		Rgb8 cursor;
	};
	const Case cases[] = {
		{ "built-in dark", {}, BUILTIN_DARK_PAIR, 1,
				{ { { 46, 46, 46 }, { 215, 90, 76 }, { 117, 176, 112 }, { 181, 184, 107 }, { 123, 154, 217 },
						{ 181, 124, 178 }, { 93, 188, 187 }, { 190, 190, 190 }, { 85, 85, 85 }, { 233, 106, 90 },
						{ 136, 196, 131 }, { 201, 204, 126 }, { 138, 169, 234 }, { 197, 140, 194 }, { 109, 204, 203 },
						{ 232, 232, 232 } } },
				{ 22, 24, 29 }, { 216, 218, 222 }, { 216, 218, 222 } },
		{ "built-in light", {}, BUILTIN_LIGHT_PAIR, 0,
				{ { { 46, 46, 46 }, { 222, 49, 37 }, { 59, 151, 54 }, { 149, 150, 9 }, { 71, 118, 224 },
						{ 199, 76, 197 }, { 32, 154, 154 }, { 190, 190, 190 }, { 85, 85, 85 }, { 204, 23, 16 },
						{ 41, 135, 37 }, { 133, 134, 42 }, { 57, 102, 207 }, { 178, 54, 177 }, { 47, 132, 132 },
						{ 232, 232, 232 } } },
				{ 250, 250, 248 }, { 32, 34, 38 }, { 32, 34, 38 } },
		{ "dark theme, dim blue accent",
				{ { "base_color", { 54, 61, 74 } }, { "font_color", { 223, 223, 223 } },
						{ "accent_color", { 40, 64, 120 } }, { "error_color", { 255, 120, 107 } },
						{ "success_color", { 115, 242, 128 } }, { "warning_color", { 255, 222, 102 } } },
				{}, 1,
				{ { { 46, 46, 46 }, { 250, 121, 109 }, { 143, 209, 146 }, { 235, 213, 136 }, { 153, 185, 251 },
						{ 213, 155, 210 }, { 130, 225, 224 }, { 190, 190, 190 }, { 85, 85, 85 }, { 253, 148, 136 },
						{ 159, 225, 162 }, { 252, 230, 152 }, { 176, 202, 255 }, { 234, 175, 230 }, { 147, 241, 240 },
						{ 232, 232, 232 } } },
				{ 46, 53, 66 }, { 223, 223, 223 }, { 162, 189, 247 } },
		{ "light theme, pale orange accent",
				{ { "base_color", { 244, 244, 240 } }, { "font_color", { 40, 40, 44 } },
						{ "accent_color", { 250, 190, 140 } }, { "error_color", { 200, 40, 40 } },
						{ "success_color", { 30, 150, 60 } }, { "warning_color", { 190, 140, 0 } } },
				{}, 0,
				{ { { 46, 46, 46 }, { 208, 29, 34 }, { 21, 141, 54 }, { 164, 125, 37 }, { 64, 110, 216 },
						{ 187, 63, 185 }, { 2, 143, 143 }, { 190, 190, 190 }, { 85, 85, 85 }, { 175, 44, 41 },
						{ 39, 122, 55 }, { 149, 110, 13 }, { 51, 94, 199 }, { 170, 45, 169 }, { 37, 124, 124 },
						{ 232, 232, 232 } } },
				{ 234, 234, 230 }, { 40, 40, 44 }, { 182, 107, 30 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ColorScheme scheme;
		if (c.theme.empty()) {
			// Built-in cases go straight to build_palette; theme cases run the full choice in auto
			// mode, following the editor.
			scheme = build_palette(c.pair.background, c.pair.foreground, std::nullopt, BUILTIN_HUES);
		} else {
			FakeEngine engine;
			engine.theme = c.theme;
			scheme = engine.build(true, COLOR_SCHEME_AUTO);
			// The accent is coloured and too faint to be the cursor itself.
			ASSERT_LT(contrast_ratio(c.theme.at("accent_color"), scheme.background), 3.0f);
			ASSERT_GT(lch_of(c.theme.at("accent_color")).c, 0.03f);
		}
		EXPECT_EQ(scheme.dark, c.dark);
		for (size_t i = 0; i < c.ansi.size(); ++i) {
			EXPECT_EQ(scheme.palette[i], c.ansi[i]) << "index " << i << ": " << describe(scheme.palette[i]);
		}
		EXPECT_EQ(scheme.background, c.background) << describe(scheme.background);
		EXPECT_EQ(scheme.foreground, c.foreground) << describe(scheme.foreground);
		EXPECT_EQ(scheme.cursor, c.cursor) << describe(scheme.cursor);
	}
}

TEST(BuildColorScheme, VeryDarkBaseIsNotDarkenedBelowBlack) {
	FakeEngine engine;
	engine.theme["base_color"] = { 0, 0, 0 };
	const ColorScheme scheme = engine.build(true, COLOR_SCHEME_AUTO);
	// Darkening black by 0.03 does not go below black: the background stays (0, 0, 0) and the
	// scheme counts as dark.
	EXPECT_EQ(scheme.background, (Rgb8{ 0, 0, 0 }));
	EXPECT_EQ(scheme.dark, 1u);
}

} // namespace
} // namespace corvane
