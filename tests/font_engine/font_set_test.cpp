// The font set against the stand-in engine: the ten fonts built from the embedded files, one
// set per thread while terminals hold it, the choice of font per character with its caches, the
// put-off search of system font files and its bounds, and the cell metrics of a pixel size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_binding.h"
#include "font/font_set.h"
#include "font_test_support.h"
#include "godot/font_classes.h"
#include "vt/vt_handle.h"

namespace corvane_test {
namespace {

using corvane::EmbeddedFont;
using corvane::FontSet;

constexpr uint32_t GRINNING_FACE = 0x1F600; // both emoji fonts have it, the style fonts do not
constexpr uint32_t SLIGHTLY_SMILING_FACE = 0x1F642;
constexpr uint32_t BLACK_HEART_SUIT = 0x2665; // the symbols font and both emoji fonts have it
// Past the Nerd Fonts icons of plane 15: no font of the set, nor any system file, has these.
constexpr uint32_t PRIVATE_USE = 0xF2000;
constexpr const char *PRIVATE_USE_UTF8 = "\xF3\xB2\x80\x80";
// Nerd Fonts icons: "home" (Font Awesome), "folder" (Seti-UI) and a Material Design file icon
// of plane 15, none of them drawn as shapes.
constexpr uint32_t NERD_ICONS[] = { 0xF015, 0xE5FF, 0xF0219 };

const char *const EMBEDDED_FILES[] = {
	"JetBrainsMono-Regular.ttf",
	"JetBrainsMono-Bold.ttf",
	"JetBrainsMono-Italic.ttf",
	"JetBrainsMono-BoldItalic.ttf",
	"SymbolsNerdFontMono-Regular.ttf",
	"NotoEmoji-Regular.ttf",
	"DejaVuSansMono.ttf",
	"NotoColorEmoji.ttf",
};

class FontSetTest : public ::testing::Test {
protected:
	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine() { return binding.engine(); }
	const standin::FontRecord &record() { return engine().font_record(); }

	// The system has no font for anything; each question it is asked counts in r_answers.
	void find_no_system_font(int &r_answers) {
		engine().set_system_font_lookup([&r_answers](const std::string &, const std::string &) {
			++r_answers;
			return std::vector<std::string>{};
		});
	}

	std::shared_ptr<FontSet> build() {
		auto set = corvane::shared_font_set();
		EXPECT_TRUE(set) << (set ? "" : set.error());
		return set ? *set : nullptr;
	}
};

// The embedded fonts with entries replaced, to build sets that fail or lack fonts.
std::vector<EmbeddedFont> memory_fonts_with(std::vector<std::pair<size_t, EmbeddedFont>> p_replacements) {
	std::vector<EmbeddedFont> fonts(corvane::embedded_fonts().begin(), corvane::embedded_fonts().end());
	for (auto &[index, font] : p_replacements) {
		fonts[index] = font;
	}
	return fonts;
}

TEST_F(FontSetTest, BuildsTenFontsFromTheEmbeddedFiles) {
	auto set = build();
	ASSERT_TRUE(set);
	const char *const names[] = { "Regular", "Bold", "Italic", "BoldItalic", "SymbolsNerdFont", "NotoEmoji",
		"JuliaMono", "NotoColorEmoji" };
	ASSERT_EQ(corvane::embedded_fonts().size(), 8u);
	for (size_t i = 0; i < 8; ++i) {
		SCOPED_TRACE(names[i]);
		const EmbeddedFont &embedded = corvane::embedded_fonts()[i];
		EXPECT_EQ(embedded.name, names[i]);
		// Each embedded font is the whole file, and the engine holds a copy of all of it.
		const std::vector<uint8_t> file = read_font_file(EMBEDDED_FILES[i]);
		EXPECT_TRUE(std::equal(embedded.bytes.begin(), embedded.bytes.end(), file.begin(), file.end()));
		const standin::ObjectId id = object_id(set->fonts[i]);
		EXPECT_EQ(engine().class_of(id), "FontFile");
		EXPECT_EQ(engine().call(id, "get_data"), standin::Value(standin::PackedByteArray{ file }));
	}
	const char *const system_names[] = { "monospace", "sans-serif" };
	for (size_t i = 0; i < 2; ++i) {
		const standin::ObjectId id = object_id(set->fonts[8 + i]);
		EXPECT_EQ(engine().class_of(id), "SystemFont");
		EXPECT_EQ(
				engine().call(id, "get_font_names"), standin::Value(standin::PackedStringArray{ { system_names[i] } }));
	}
	EXPECT_EQ(record().fonts_with_data, 8);
	EXPECT_TRUE(set->fallbacks.shared()->empty());
	EXPECT_TRUE(set->tried_paths.shared()->empty());
	EXPECT_TRUE(set->has_glyph_cache.shared()->empty());
	EXPECT_TRUE(set->fallback_cache.shared()->empty());
	EXPECT_TRUE(set->pending_searches.shared()->code_points.empty());
}

TEST_F(FontSetTest, SharedWhileHeldAndRebuiltAfterTheLastHolderGoes) {
	auto first = build();
	auto second = build();
	EXPECT_EQ(first, second);
	EXPECT_EQ(record().fonts_with_data, 8);
	first.reset();
	EXPECT_EQ(build(), second) << "one holder left keeps the set";
	second.reset();
	// With the last holder the set and its engine fonts are gone.
	EXPECT_TRUE(engine().live_objects("Font").empty());
	auto third = build();
	ASSERT_TRUE(third);
	EXPECT_EQ(record().fonts_with_data, 16) << "the eight memory fonts are loaded again";
	EXPECT_EQ(engine().live_objects("Font").size(), 10u);
}

TEST_F(FontSetTest, AFontWithoutDataFailsToParse) {
	auto font = corvane::load_font_file("Regular", {});
	ASSERT_FALSE(font);
	EXPECT_EQ(font.error(), "font Regular failed to parse");
	EXPECT_TRUE(engine().live_objects("FontFile").empty()) << "the refused font is released";

	auto good = corvane::load_font_file("Bold", corvane::embedded_fonts()[1].bytes);
	EXPECT_TRUE(good);
}

TEST_F(FontSetTest, TheFirstBadFontEndsTheBuildAndReleasesTheOthers) {
	const std::vector<EmbeddedFont> fonts = memory_fonts_with({ { 2, { "Italic", {} } }, { 6, { "JuliaMono", {} } } });
	auto set = corvane::load_font_set(fonts);
	ASSERT_FALSE(set);
	EXPECT_EQ(set.error(), "font Italic failed to parse");
	EXPECT_EQ(record().fonts_with_data, 3) << "Regular, Bold, then the failing Italic";
	EXPECT_TRUE(engine().live_objects("Font").empty());

	auto shared = corvane::shared_font_set(fonts);
	ASSERT_FALSE(shared);
	EXPECT_EQ(shared.error(), "font Italic failed to parse");
	EXPECT_TRUE(build()) << "a failed build leaves nothing behind in the thread's slot";
}

TEST_F(FontSetTest, EmojiMissingFromTheStyleFontsTakesTheEmojiFontOfItsCellWidth) {
	auto set = build();
	ASSERT_TRUE(set);
	for (uint8_t slot = 0; slot < 4; ++slot) {
		SCOPED_TRACE(int(slot));
		EXPECT_EQ(corvane::font_for_code_point(*set, GRINNING_FACE, slot, false), set->fonts[corvane::FONT_NOTO_EMOJI]);
		EXPECT_EQ(corvane::font_for_code_point(*set, GRINNING_FACE, slot, true),
				set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]);
	}
	EXPECT_EQ(corvane::font_for_code_point(*set, 'A', corvane::style_slot(true, true), false),
			set->fonts[corvane::FONT_BOLD_ITALIC]);
	EXPECT_TRUE(record().system_font_queries.empty());
}

TEST_F(FontSetTest, EachCharacterIsLookedUpOncePerStyleAndOncePerWidth) {
	auto set = build();
	ASSERT_TRUE(set);
	struct Step {
		const char *what;
		uint32_t code_point;
		uint8_t slot;
		bool wide;
		int64_t has_char_calls; // asked of the engine by this step
	};
	const Step steps[] = {
		{ "a letter in Regular", 'A', 0, false, 1 },
		{ "again", 'A', 0, false, 0 },
		{ "the letter in Bold", 'A', 1, false, 1 },
		{ "an emoji: Regular, the symbols, then NotoEmoji", GRINNING_FACE, 0, false, 3 },
		{ "the emoji in Italic: only Italic itself", GRINNING_FACE, 2, false, 1 },
		{ "the emoji wide: NotoColorEmoji", GRINNING_FACE, 2, true, 1 },
		{ "the emoji wide again", GRINNING_FACE, 0, true, 0 },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.what);
		const int64_t before = record().has_char_calls;
		EXPECT_TRUE(corvane::font_for_code_point(*set, step.code_point, step.slot, step.wide));
		EXPECT_EQ(record().has_char_calls - before, step.has_char_calls);
	}
	EXPECT_EQ(set->has_glyph_cache.shared()->size(), 4u);
	EXPECT_EQ(set->fallback_cache.shared()->size(), 2u);
}

TEST_F(FontSetTest, CodePointsThatAreNotCharactersGetNoFontAndNoSystemQuery) {
	auto set = build();
	ASSERT_TRUE(set);
	for (uint32_t code_point : { 0xD800u, 0xDBFFu, 0xDFFFu, 0x110000u, 0xFFFFFFFFu }) {
		SCOPED_TRACE(code_point);
		EXPECT_FALSE(corvane::font_for_code_point(*set, code_point, 0, false));
		const int64_t before = record().has_char_calls;
		EXPECT_FALSE(corvane::font_for_code_point(*set, code_point, 0, false));
		EXPECT_EQ(record().has_char_calls, before) << "the missing font is cached too";
	}
	EXPECT_TRUE(record().system_font_queries.empty());
}

TEST_F(FontSetTest, NerdFontIconsComeFromTheSymbolsFontInEveryStyle) {
	auto set = build();
	ASSERT_TRUE(set);
	const godot::Ref &symbols = set->fonts[corvane::FONT_SYMBOLS_NERD_FONT];
	for (uint32_t icon : NERD_ICONS) {
		for (uint8_t slot = 0; slot < 4; ++slot) {
			SCOPED_TRACE(::testing::Message() << std::hex << icon << " in style " << int(slot));
			EXPECT_FALSE(godot::font_has_char(set->fonts[slot], icon)) << "the plain style font lacks it";
			EXPECT_EQ(corvane::font_for_code_point(*set, icon, slot, false), symbols);
		}
	}
	// A symbol the emoji fonts have too: the symbols font draws it in a narrow cell, as the
	// patched family would; a wide cell takes colour emoji first, for it as for any emoji.
	EXPECT_EQ(corvane::font_for_code_point(*set, BLACK_HEART_SUIT, 0, false), symbols);
	EXPECT_EQ(
			corvane::font_for_code_point(*set, BLACK_HEART_SUIT, 0, true), set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]);
	EXPECT_EQ(corvane::font_for_code_point(*set, GRINNING_FACE, 3, true), set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]);
	EXPECT_TRUE(record().system_font_queries.empty());
	EXPECT_TRUE(set->pending_searches.shared()->code_points.empty());
}

TEST_F(FontSetTest, LookupsPutTheSystemSearchOffAndOneSettleAsksOnceWhateverTheWidthAndStyle) {
	int answers = 0;
	find_no_system_font(answers);
	auto set = build();
	ASSERT_TRUE(set);
	struct Use {
		uint8_t slot;
		bool wide;
	};
	const Use uses[] = { { 0, false }, { 3, false }, { 0, true }, { 1, true } };
	for (const Use &use : uses) {
		EXPECT_FALSE(corvane::font_for_code_point(*set, PRIVATE_USE, use.slot, use.wide));
	}
	EXPECT_EQ(answers, 0) << "a lookup never asks the system";
	EXPECT_THAT(set->pending_searches.shared()->code_points, ::testing::ElementsAre(PRIVATE_USE));
	EXPECT_TRUE(set->fallback_cache.shared()->empty()) << "a put-off character is not cached yet";

	EXPECT_FALSE(corvane::settle_font_searches(*set)) << "nothing found and nothing left: no need to draw again";
	EXPECT_EQ(answers, 1);
	ASSERT_EQ(record().system_font_queries.size(), 1u);
	EXPECT_EQ(record().system_font_queries[0].font_name, "monospace");
	EXPECT_EQ(record().system_font_queries[0].text, PRIVATE_USE_UTF8) << "the character as UTF-8";

	// Settled for both widths: nothing is put off or asked again.
	for (const Use &use : uses) {
		EXPECT_FALSE(corvane::font_for_code_point(*set, PRIVATE_USE, use.slot, use.wide));
	}
	EXPECT_TRUE(set->pending_searches.shared()->code_points.empty());
	EXPECT_FALSE(corvane::settle_font_searches(*set));
	EXPECT_EQ(answers, 1);
	EXPECT_EQ(set->fallback_cache.shared()->at(uint64_t(PRIVATE_USE) << 1), corvane::NO_FONT);
	EXPECT_EQ(set->fallback_cache.shared()->at(uint64_t(PRIVATE_USE) << 1 | 1), corvane::NO_FONT);
}

TEST_F(FontSetTest, ASystemFontFileIsLoadedOnceAndKeptEvenWhenItLacksTheCharacter) {
	// A set whose emoji slots hold a style font, so that emoji must come from "system" files.
	const EmbeddedFont regular = corvane::embedded_fonts()[0];
	const std::vector<EmbeddedFont> fonts = memory_fonts_with({ { 5, { "NotoEmoji", regular.bytes } },
			{ 6, { "JuliaMono", regular.bytes } }, { 7, { "NotoColorEmoji", regular.bytes } } });
	const std::string missing = std::string(CORVANE_FONT_DIR) + "/no-such-font.ttf";
	const std::string emoji = std::string(CORVANE_FONT_DIR) + "/NotoEmoji-Regular.ttf";
	engine().set_system_font_lookup([&](const std::string &, const std::string &) {
		return std::vector<std::string>{ missing, emoji };
	});
	auto built = corvane::shared_font_set(fonts);
	ASSERT_TRUE(built);
	FontSet &set = **built;

	// The files are suggested for a character they lack: loaded, kept, no font for the
	// character. Like the engine, the stand-in answers OK for a file it cannot open and leaves
	// that font empty, so it is kept too.
	EXPECT_FALSE(corvane::font_for_code_point(set, PRIVATE_USE, 0, false));
	EXPECT_FALSE(corvane::settle_font_searches(set));
	EXPECT_FALSE(corvane::font_for_code_point(set, PRIVATE_USE, 0, false));
	EXPECT_THAT(record().loaded_font_paths, ::testing::ElementsAre(missing, emoji));
	ASSERT_EQ(set.fallbacks.shared()->size(), 2u);
	EXPECT_THAT(*set.tried_paths.shared(), ::testing::UnorderedElementsAre(missing, emoji));

	// A later character the emoji file has is found among the loaded fallbacks at once, without
	// asking the system.
	const godot::Ref kept = (*set.fallbacks.shared())[1];
	EXPECT_EQ(corvane::font_for_code_point(set, SLIGHTLY_SMILING_FACE, 0, false), kept);
	EXPECT_EQ(record().system_font_queries.size(), 1u);
	EXPECT_EQ(set.fallback_cache.shared()->at(uint64_t(SLIGHTLY_SMILING_FACE) << 1), corvane::FALLBACK_BASE + 1);

	// Another unknown character: the system suggests the same two paths, neither is loaded again.
	EXPECT_FALSE(corvane::font_for_code_point(set, PRIVATE_USE + 1, 0, false));
	EXPECT_FALSE(corvane::settle_font_searches(set));
	EXPECT_EQ(record().system_font_queries.size(), 2u);
	EXPECT_EQ(record().loaded_font_paths.size(), 2u);
	EXPECT_EQ(set.fallbacks.shared()->size(), 2u);
}

TEST_F(FontSetTest, OneQuestionCoversABatchAndACharacterOnlyASystemFileHasIsStillFound) {
	// The stand-in answers as the engine does, from the machine's fonts through fontconfig:
	// U+2900 is in DejaVu Serif (Debian's fonts-dejavu-core) and in no font of the set.
	constexpr uint32_t ARROW_WITH_STROKE = 0x2900;
	auto set = build();
	ASSERT_TRUE(set);
	set->search_limits.time = std::chrono::minutes(1); // one settle does it all, however slow
	std::vector<uint32_t> characters;
	for (uint32_t i = 0; i < 600; ++i) {
		characters.push_back(PRIVATE_USE + i);
	}
	characters.insert(characters.begin() + 300, ARROW_WITH_STROKE);
	for (uint32_t code_point : characters) {
		EXPECT_FALSE(corvane::font_for_code_point(*set, code_point, 0, false));
	}
	EXPECT_TRUE(record().system_font_queries.empty());

	EXPECT_TRUE(corvane::settle_font_searches(*set)) << "a put-off character has a font now: draw again";
	// Batches of 512: the first holds the arrow, and the answer for it names DejaVu Serif, the
	// file with the most of its characters; the 511 left get the family's own file, which has
	// none of them. The last 89 get that file again, tried already. Three questions for 601
	// characters.
	EXPECT_EQ(record().system_font_queries.size(), 3u);
	EXPECT_TRUE(set->pending_searches.shared()->code_points.empty());
	ASSERT_FALSE(record().loaded_font_paths.empty());
	EXPECT_THAT(record().loaded_font_paths[0], ::testing::HasSubstr("DejaVuSerif"));

	const godot::Ref arrow = corvane::font_for_code_point(*set, ARROW_WITH_STROKE, 0, false);
	ASSERT_TRUE(arrow);
	EXPECT_EQ(arrow, (*set->fallbacks.shared())[0]);
	EXPECT_TRUE(godot::font_has_char(arrow, ARROW_WITH_STROKE));
	for (uint32_t code_point : characters) {
		if (code_point != ARROW_WITH_STROKE) {
			EXPECT_FALSE(corvane::font_for_code_point(*set, code_point, 2, false));
		}
	}
	EXPECT_FALSE(corvane::settle_font_searches(*set));
	EXPECT_EQ(record().system_font_queries.size(), 3u) << "every answer is kept";
}

TEST_F(FontSetTest, ASettleAsksAtMostItsLimitOfQuestionsAndLeavesTheRestForTheNext) {
	int answers = 0;
	find_no_system_font(answers);
	auto set = build();
	ASSERT_TRUE(set);
	set->search_limits.batch_size = 10;
	set->search_limits.queries = 2;
	set->search_limits.time = std::chrono::minutes(1); // the count is the bound here
	for (uint32_t i = 0; i < 100; ++i) {
		EXPECT_FALSE(corvane::font_for_code_point(*set, PRIVATE_USE + i, 0, i % 2 == 0));
	}
	// Each settle asks two questions of ten characters each; the rest waits.
	for (size_t left = 80; left > 0; left -= 20) {
		SCOPED_TRACE(left);
		const int before = answers;
		EXPECT_TRUE(corvane::settle_font_searches(*set)) << "characters still wait";
		EXPECT_EQ(answers - before, 2);
		EXPECT_EQ(set->pending_searches.shared()->code_points.size(), left);
		EXPECT_EQ(set->pending_searches.shared()->queued.size(), left);
	}
	EXPECT_FALSE(corvane::settle_font_searches(*set));
	EXPECT_EQ(answers, 10);
	EXPECT_TRUE(set->pending_searches.shared()->code_points.empty());
}

TEST_F(FontSetTest, ASettleStartsNoQuestionOnceItsTimeIsSpentButAlwaysAsksOne) {
	int answers = 0;
	engine().set_system_font_lookup([&answers](const std::string &, const std::string &) {
		++answers;
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		return std::vector<std::string>{};
	});
	auto set = build();
	ASSERT_TRUE(set);
	set->search_limits.batch_size = 1;
	set->search_limits.time = std::chrono::milliseconds(10);
	for (uint32_t i = 0; i < 3; ++i) {
		EXPECT_FALSE(corvane::font_for_code_point(*set, PRIVATE_USE + i, 0, false));
	}
	EXPECT_TRUE(corvane::settle_font_searches(*set));
	EXPECT_EQ(answers, 1);
	EXPECT_TRUE(corvane::settle_font_searches(*set));
	EXPECT_EQ(answers, 2);
	EXPECT_FALSE(corvane::settle_font_searches(*set));
	EXPECT_EQ(answers, 3);
}

TEST_F(FontSetTest, TheCellTellsWhetherItsCharacterIsWide) {
	auto set = build();
	ASSERT_TRUE(set);
	auto terminal = corvane::make_terminal(10, 2, 0);
	auto state = corvane::make_render_state();
	auto rows = corvane::make_row_iterator();
	auto cells = corvane::make_row_cells();
	ASSERT_TRUE(terminal && state && rows && cells);
	const std::string text = "a\xF0\x9F\x98\x80"; // 'a' then U+1F600, which takes two cells
	ghostty_terminal_vt_write(terminal->get(), reinterpret_cast<const uint8_t *>(text.data()), text.size());
	ASSERT_EQ(ghostty_render_state_update(state->get(), terminal->get()), GHOSTTY_SUCCESS);
	GhosttyRenderStateRowIterator iterator = rows->get();
	ASSERT_EQ(
			ghostty_render_state_get(state->get(), GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &iterator), GHOSTTY_SUCCESS);
	ASSERT_TRUE(ghostty_render_state_row_iterator_next(iterator));
	GhosttyRenderStateRowCells row_cells = cells->get();
	ASSERT_EQ(ghostty_render_state_row_get(iterator, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS, &row_cells), GHOSTTY_SUCCESS);

	ASSERT_TRUE(ghostty_render_state_row_cells_next(row_cells)); // the narrow 'a'
	EXPECT_EQ(corvane::font_for_cell(*set, GRINNING_FACE, 0, row_cells), set->fonts[corvane::FONT_NOTO_EMOJI]);
	ASSERT_TRUE(ghostty_render_state_row_cells_next(row_cells)); // the emoji's first cell
	EXPECT_EQ(corvane::font_for_cell(*set, GRINNING_FACE, 0, row_cells), set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]);
	// A style font that has the character never reads the cell.
	EXPECT_EQ(corvane::font_for_cell(*set, 'a', 0, row_cells), set->fonts[corvane::FONT_REGULAR]);
}

TEST_F(FontSetTest, CellMetricsOfTheRegularFont) {
	auto set = build();
	ASSERT_TRUE(set);
	// From JetBrains Mono's own numbers (1000 units per em: advance 600, ascender 1020,
	// descender -300, underline at -180 with thickness 50) at the engine's documented meaning:
	// the advance of "M" rounded up, ascent + descent rounded up, the underline below the
	// rounded ascent.
	struct Case {
		int32_t size;
		corvane::CellMetrics expected;
	};
	const Case cases[] = {
		{ 10, { 6, 14, 11, 1, 13 } },
		{ 14, { 9, 20, 15, 1, 18 } },
		{ 18, { 11, 25, 19, 1, 22 } },
		{ 28, { 17, 38, 29, 1, 34 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		auto metrics = corvane::cell_metrics(*set, c.size);
		ASSERT_TRUE(metrics) << metrics.error();
		EXPECT_EQ(*metrics, c.expected);
	}
}

TEST_F(FontSetTest, TheStandInsFontQueriesAnswerAsGodot46Did) {
	// Answers of Godot 4.6.3 (Debian) for the same font file, asked from GDScript.
	auto set = build();
	ASSERT_TRUE(set);
	const godot::Ref &regular = set->fonts[corvane::FONT_REGULAR];
	struct CharCase {
		int64_t size;
		float advance;
		double height;
	};
	for (const CharCase &c : { CharCase{ 14, 8.40625f, 20 }, CharCase{ 19, 11.40625f, 26 }, CharCase{ 20, 12, 27 },
				 CharCase{ 21, 13, 29 }, CharCase{ 24, 14, 33 } }) {
		SCOPED_TRACE(c.size);
		EXPECT_EQ(godot::font_get_char_size(regular, 'M', c.size).x, c.advance);
		EXPECT_EQ(godot::font_get_height(regular, c.size), c.height);
	}
	struct StringCase {
		const char *text;
		int64_t size;
		float width;
	};
	for (const StringCase &c : { StringCase{ "abc", 14, 26 }, StringCase{ "[process exited]", 14, 135 },
				 StringCase{ "abc", 28, 50 }, StringCase{ "abcd", 28, 67 }, StringCase{ "ab", 28, 34 } }) {
		SCOPED_TRACE(::testing::Message() << c.text << " at " << c.size);
		EXPECT_EQ(godot::font_get_string_size(regular, c.text, c.size).x, c.width);
	}
	EXPECT_EQ(godot::font_get_char_size(set->fonts[corvane::FONT_NOTO_EMOJI], 'M', 14).x, 0);
	EXPECT_EQ(godot::font_get_underline_position(regular, 14), 2.515625);
	EXPECT_EQ(godot::font_get_underline_thickness(regular, 14), 0.703125);
}

TEST_F(FontSetTest, AFontWithoutAnAdvanceGivesNoCellSize) {
	// Noto Emoji has no "M": the engine reports no size for it.
	const std::vector<EmbeddedFont> fonts = memory_fonts_with({ { 0, corvane::embedded_fonts()[4] } });
	auto set = corvane::load_font_set(fonts);
	ASSERT_TRUE(set) << set.error();
	auto metrics = corvane::cell_metrics(**set, 14);
	ASSERT_FALSE(metrics);
	EXPECT_EQ(metrics.error(), "font produced zero cell size");
}

} // namespace
} // namespace corvane_test
