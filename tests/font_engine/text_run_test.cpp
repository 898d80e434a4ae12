// Text drawn through the stand-in's text server (HarfBuzz with the fonts' default OpenType
// features): runs on the cell grid, drawn from the glyphs of each character alone where no
// ligature can form and from shaped stretches where one can, exactly as the whole run shaped
// would look; the caches across repaints and their sweep; the glyph dictionaries read back; and
// the text of a cell drawn on its own (clusters shaped as one string, glyphs kept within their
// cells).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine_binding.h"
#include "font/font_set.h"
#include "font_test_support.h"
#include "godot/containers.h"
#include "godot/font_classes.h"
#include "godot/rendering_server.h"
#include "godot/text_server.h"
#include "run/text_run.h"

namespace corvane_test {
namespace {

using corvane::PendingRun;
using corvane::RunCaches;

constexpr godot::Color WHITE = { 1, 1, 1, 1 };
constexpr int32_t PIXEL_SIZE = 14;
constexpr float CELL_WIDTH = 9;
constexpr float BASELINE = 19;
constexpr uint32_t COMBINING_ACUTE = 0x301;
constexpr uint32_t HEAVY_BLACK_HEART = 0x2764; // narrow; only fonts with wide glyphs have it
constexpr uint32_t GRINNING_FACE = 0x1F600; // wide

class TextRunTest : public ::testing::Test {
protected:
	EngineBinding binding{ standin::EngineConfig{} };
	std::shared_ptr<corvane::FontSet> set;
	godot::RID item;
	RunCaches caches = corvane::new_run_caches();

	void SetUp() override {
		auto built = corvane::shared_font_set();
		ASSERT_TRUE(built);
		set = *built;
		item = godot::canvas_item_create();
	}

	standin::Engine &engine() { return binding.engine(); }
	const std::vector<standin::DrawCommand> &drawn() { return commands_of(engine(), item.id); }

	void draw(const std::string &p_text, float p_x = 4, uint8_t p_slot = 0) {
		corvane::draw_run(caches, item, set->fonts[p_slot], PendingRun{ p_text, WHITE, p_x, p_slot }, PIXEL_SIZE,
				BASELINE, CELL_WIDTH);
	}

	// One repaint: the canvas item cleared, the runs drawn, the caches swept.
	void repaint(const std::vector<std::string> &p_rows) {
		godot::canvas_item_clear(item);
		for (const std::string &row : p_rows) {
			draw(row);
		}
		corvane::sweep_run_caches(caches);
	}

	std::vector<int64_t> glyph_indexes() {
		std::vector<int64_t> out;
		for (const standin::DrawCommand &c : drawn()) {
			out.push_back(c.glyph_index);
		}
		return out;
	}

	std::vector<float> xs() {
		std::vector<float> out;
		for (const standin::DrawCommand &c : drawn()) {
			out.push_back(c.position.x);
		}
		return out;
	}

	// The stretches cached for a style.
	std::vector<std::string> cached(uint8_t p_slot = 0) {
		std::vector<std::string> out;
		for (const auto &[text, entry] : caches.maps[p_slot]) {
			out.push_back(text);
		}
		return out;
	}

	bool character_cached(uint8_t p_slot, char p_character) {
		return caches.characters[p_slot][static_cast<size_t>(p_character - ' ')].shaped;
	}

	uint64_t rid_of(const godot::Ref &p_font) {
		return godot::variant_to_rid(*godot::array_get(godot::font_get_rids(p_font), 0))->id;
	}

	// The glyphs of the text shaped whole in the font.
	corvane::GlyphList shaped_whole(const std::string &p_text, const godot::Ref &p_font, int32_t p_size = PIXEL_SIZE) {
		return corvane::shape_text(godot::text_server_primary(), p_text, godot::font_get_rids(p_font), p_size);
	}

	corvane::CellTarget cell_target(float p_cell_width = CELL_WIDTH) {
		return corvane::CellTarget{ caches, *set, item, PIXEL_SIZE, p_cell_width, godot::text_server_primary() };
	}

	void draw_cell(
			std::vector<uint32_t> p_code_points, bool p_wide = false, float p_x = 4, float p_cell_width = CELL_WIDTH) {
		corvane::CellText text;
		text.code_points = p_code_points;
		text.wide = p_wide;
		corvane::draw_cell_text(cell_target(p_cell_width), text, p_x, BASELINE, WHITE);
	}
};

TEST_F(TextRunTest, ALigatureIsShapedInItsRunAndDrawnOnTheGrid) {
	draw("a>b");
	draw("x-y");
	const std::vector<int64_t> plain = glyph_indexes();
	godot::canvas_item_clear(item);

	draw("a->b");
	const auto &glyphs = drawn();
	ASSERT_EQ(glyphs.size(), 4u);
	const uint64_t regular_rid = rid_of(set->fonts[0]);
	for (size_t i = 0; i < glyphs.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(glyphs[i].kind, "glyph");
		EXPECT_EQ(glyphs[i].font.id, regular_rid);
		EXPECT_EQ(glyphs[i].font_size, PIXEL_SIZE);
		EXPECT_EQ(glyphs[i].color, (standin::Color{ 1, 1, 1, 1 }));
		// Column i of the run: x_origin + i x cell width, whatever the glyphs' advances.
		EXPECT_EQ(glyphs[i].position, (standin::Vector2{ 4 + CELL_WIDTH * static_cast<float>(i), BASELINE }));
	}
	// JetBrains Mono draws "->" as a spacer in the hyphen's cell and the arrow from the
	// greater-than sign's cell: neither is the plain glyph of its character.
	EXPECT_NE(glyphs[1].glyph_index, plain[4]) << "the hyphen's glyph";
	EXPECT_NE(glyphs[2].glyph_index, plain[1]) << "the greater-than sign's glyph";
	EXPECT_EQ(glyphs[0].glyph_index, plain[0]);
	// The letters and the lone signs alone; the arrow as one stretch, without the letters
	// around it, which never change its form. A run's stretches are shaped before the
	// characters it had not drawn before.
	EXPECT_THAT(engine().font_record().shaped_strings, ::testing::ElementsAre(">", "a", "b", "-", "x", "y", "->"));
}

TEST_F(TextRunTest, AGlyphOfSeveralCharactersStartsAtItsFirstCharactersColumn) {
	// DejaVu Sans joins "fi" into one glyph; the glyph after it goes to the column of "y",
	// not to where the ligature's advance would put it.
	godot::Ref sans = godot::new_font_file();
	ASSERT_EQ(godot::font_file_load_dynamic_font(sans, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
	const corvane::GlyphList glyphs = shaped_whole("xfiy", sans);
	corvane::draw_on_grid(godot::text_server_primary(), item, glyphs, 0, 10, BASELINE, WHITE);
	ASSERT_EQ(drawn().size(), 3u);
	EXPECT_EQ(drawn()[0].position.x, 0);
	EXPECT_EQ(drawn()[1].position.x, 10);
	EXPECT_EQ(drawn()[2].position.x, 30);
}

TEST_F(TextRunTest, LettersDigitsAndSpacesAreDrawnFromTheirCharactersAloneAndOnlyStretchesThatCanJoinAreShaped) {
	draw("hello -> world 42");
	// The arrow as one stretch; each other character once, alone; the spaces draw nothing.
	EXPECT_THAT(engine().font_record().shaped_strings,
			::testing::ElementsAre("->", "h", "e", "l", "o", "w", "r", "d", "4", "2"));
	EXPECT_THAT(xs(), ::testing::ElementsAre(4, 13, 22, 31, 40, 58, 67, 85, 94, 103, 112, 121, 139, 148));
	EXPECT_THAT(cached(), ::testing::ElementsAre("->"));
	EXPECT_TRUE(character_cached(0, 'h'));
	EXPECT_FALSE(character_cached(0, '-')) << "shaped only within its stretch";
	// The same text again shapes nothing and draws the same glyphs.
	const std::vector<standin::DrawCommand> first = drawn();
	godot::canvas_item_clear(item);
	draw("hello -> world 42");
	EXPECT_EQ(engine().font_record().shaped_strings.size(), 10u);
	ASSERT_EQ(drawn().size(), first.size());
	for (size_t i = 0; i < first.size(); ++i) {
		EXPECT_EQ(drawn()[i].glyph_index, first[i].glyph_index) << i;
		EXPECT_EQ(drawn()[i].position, first[i].position) << i;
	}
}

TEST_F(TextRunTest, TheStretchesARunHasNotSeenAreShapedInOneTextEachOnce) {
	draw("a->b x==y a->b");
	const std::vector<std::string> &shaped = engine().font_record().shaped_strings;
	ASSERT_FALSE(shaped.empty());
	EXPECT_EQ(shaped[0], "-> ==") << "both new stretches, the repeated one once";
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("->", "=="));
	// Each arrow as the arrow shaped alone, on its own cells.
	const corvane::GlyphList arrow = shaped_whole("->", set->fonts[0]);
	ASSERT_EQ(arrow.size(), 2u);
	std::map<float, int64_t> at;
	for (const standin::DrawCommand &command : drawn()) {
		at[command.position.x] = command.glyph_index;
	}
	for (int column : { 1, 11 }) {
		SCOPED_TRACE(column);
		EXPECT_EQ(at[4 + CELL_WIDTH * static_cast<float>(column)], arrow[0].index);
		EXPECT_EQ(at[4 + CELL_WIDTH * static_cast<float>(column + 1)], arrow[1].index);
	}
	const size_t before = shaped.size();
	draw("x==y z!=w");
	EXPECT_THAT(std::vector<std::string>(shaped.begin() + static_cast<long>(before), shaped.end()),
			::testing::ElementsAre("!=", "z", "w"))
			<< "only what is new";
}

// Random runs of the kinds of text a terminal shows, with many characters that may join, in
// every style: drawn from characters alone and shaped stretches, each looks exactly as the
// whole run shaped at once would (the same glyphs at the same places; no glyph for a space).
TEST_F(TextRunTest, EveryRunLooksAsItDoesShapedWhole) {
	const std::string alphabet = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ abcxyzAFQXZ0179 ";
	std::mt19937 random(2024);
	for (uint8_t slot = 0; slot < 4; ++slot) {
		const godot::Ref &font = set->fonts[slot];
		for (int sample = 0; sample < 150; ++sample) {
			std::string text;
			const size_t length = 2 + random() % 14;
			for (size_t i = 0; i < length; ++i) {
				text.push_back(alphabet[random() % alphabet.size()]);
			}
			SCOPED_TRACE(testing::Message() << "style " << int(slot) << " [" << text << "]");
			godot::canvas_item_clear(item);
			draw(text, 4, slot);
			std::vector<std::tuple<float, int64_t, uint64_t>> expected;
			for (const corvane::ShapedGlyph &glyph : shaped_whole(text, font)) {
				if (text[static_cast<size_t>(glyph.start)] != ' ') {
					expected.emplace_back(4 + CELL_WIDTH * static_cast<float>(glyph.start) + glyph.offset.x,
							glyph.index, glyph.font_rid.id);
				}
			}
			std::vector<std::tuple<float, int64_t, uint64_t>> actual;
			for (const standin::DrawCommand &command : drawn()) {
				actual.emplace_back(command.position.x, command.glyph_index, command.font.id);
			}
			ASSERT_EQ(actual, expected);
		}
	}
}

TEST_F(TextRunTest, ARunOfOneCharacterIsDrawnFromTheCharacterShapedAlone) {
	draw("a", 31);
	ASSERT_EQ(drawn().size(), 1u);
	const standin::DrawCommand &c = drawn()[0];
	EXPECT_EQ(c.kind, "glyph");
	EXPECT_EQ(c.glyph_index, shaped_whole("a", set->fonts[0]).at(0).index);
	EXPECT_EQ(c.font.id, rid_of(set->fonts[0]));
	EXPECT_EQ(c.position, (standin::Vector2{ 31, BASELINE }));
	EXPECT_EQ(c.font_size, PIXEL_SIZE);
	EXPECT_TRUE(cached().empty());
	const int64_t shaped = engine().font_record().shaped_texts_created;
	draw("a", 40);
	draw(" ", 49);
	EXPECT_EQ(engine().font_record().shaped_texts_created, shaped) << "kept, and a space shapes nothing";
	ASSERT_EQ(drawn().size(), 2u);
	EXPECT_EQ(drawn()[1].position, (standin::Vector2{ 40, BASELINE }));
}

TEST_F(TextRunTest, StretchesStayUntilTheCacheIsFullThenOnlyWhatTheLastRepaintDrewStays) {
	const auto &record = engine().font_record();
	repaint({ "hello world", "foo -> bar" });
	const int64_t shaped = record.shaped_texts_created;
	const size_t commands = drawn().size();
	repaint({ "hello world", "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, shaped) << "an unchanged screen shapes nothing";
	EXPECT_EQ(drawn().size(), commands) << "and draws the same glyphs";

	// Below the limit a stretch outlives the screens that do not draw it.
	repaint({ "be => lo" });
	repaint({ "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, shaped + 1) << "only => is new";
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("->", "=>"));

	// Above it the sweep keeps what the last repaint drew.
	caches.limit = 2;
	repaint({ "a != b" });
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("!="));
	repaint({ "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, shaped + 3) << "!= once, -> again";
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("!=", "->"));
	EXPECT_EQ(record.shaped_texts_freed, record.shaped_texts_created) << "shaped texts are freed once read";
	EXPECT_EQ(caches.generation, 6u);
}

TEST_F(TextRunTest, EachStyleHasItsOwnCaches) {
	draw("B->D", 4, 1);
	draw("B->D", 4, 0);
	draw("ab", 40, 1);
	EXPECT_EQ(engine().font_record().shaped_texts_created, 4);
	// An uppercase letter can decide the form of a sign beside it: it is shaped with it.
	EXPECT_EQ(cached(1), std::vector<std::string>{ "B->D" });
	EXPECT_EQ(cached(0), std::vector<std::string>{ "B->D" });
	EXPECT_TRUE(character_cached(1, 'a'));
	EXPECT_FALSE(character_cached(0, 'a'));
	const uint64_t bold_rid = rid_of(set->fonts[1]);
	ASSERT_EQ(drawn().size(), 10u);
	EXPECT_EQ(drawn()[0].font.id, bold_rid);
	EXPECT_EQ(drawn()[4].font.id, rid_of(set->fonts[0]));
	EXPECT_EQ(drawn()[8].font.id, bold_rid);
}

TEST_F(TextRunTest, WithoutATextServerOnlyOneCharacterRunsAreDrawn) {
	engine().set_text_server_available(false);
	draw("ab");
	EXPECT_TRUE(drawn().empty());
	EXPECT_TRUE(cached().empty());
	draw("a");
	ASSERT_EQ(drawn().size(), 1u);
	EXPECT_EQ(drawn()[0].kind, "char");
}

TEST_F(TextRunTest, FlushDrawsThePendingRunOnTheRowsBaseline) {
	auto metrics = corvane::cell_metrics(*set, PIXEL_SIZE);
	ASSERT_TRUE(metrics);
	const corvane::RunTarget target{ caches, item, *set, PIXEL_SIZE, metrics->ascent, metrics->cell_width };
	std::optional<PendingRun> slot = PendingRun{ "ok", WHITE, 4, corvane::style_slot(false, true) };
	corvane::flush_run(slot, 24, target);
	EXPECT_FALSE(slot);
	ASSERT_EQ(drawn().size(), 2u);
	EXPECT_EQ(drawn()[1].position, (standin::Vector2{ 4 + metrics->cell_width, 24 + metrics->ascent }));
	EXPECT_EQ(drawn()[1].font.id, rid_of(set->fonts[2])) << "the italic font";
	EXPECT_TRUE(character_cached(2, 'k')) << "the italic cache";
	corvane::flush_run(slot, 24, target);
	EXPECT_EQ(drawn().size(), 2u) << "an empty slot draws nothing";
}

// The shaper moves glyphs from their pen positions (marks, contextual forms); every glyph drawn,
// from a stretch or from a character alone, lands where its offset puts it.
TEST_F(TextRunTest, AShapedGlyphIsMovedByItsOffset) {
	engine().set_glyph_filter([](standin::Dictionary &p_glyph) {
		for (auto &[key, value] : p_glyph.items) {
			if (key.as_string() == "offset") {
				value = standin::Value(standin::Vector2{ 2.5f, -1.5f });
			}
		}
	});
	draw("a->b c");
	EXPECT_THAT(engine().font_record().shaped_strings, ::testing::ElementsAre("->", "a", "b", "c"));
	EXPECT_THAT(xs(), ::testing::ElementsAre(6.5f, 15.5f, 24.5f, 33.5f, 51.5f));
	for (const standin::DrawCommand &command : drawn()) {
		EXPECT_EQ(command.position.y, BASELINE - 1.5f);
	}
}

TEST_F(TextRunTest, GlyphFieldsThatAreMissingOrDoNotConvertTakeTheirDefaults) {
	engine().set_glyph_filter([](standin::Dictionary &p_glyph) {
		std::vector<std::pair<standin::Value, standin::Value>> kept;
		for (auto &[key, value] : p_glyph.items) {
			const std::string name = key.as_string();
			if (name == "start" || name == "font_rid") {
				continue;
			}
			if (name == "index") {
				value = standin::Value(7.0); // a float converts to an integer
			} else if (name == "font_size") {
				value = standin::Value("big"); // a string does not
			} else if (name == "offset") {
				value = standin::Value(standin::Vector2i{ 2, -3 }); // a Vector2i converts to a Vector2
			} else if (name == "advance") {
				value = standin::Value(int64_t(5)); // an integer converts to a float
			}
			kept.emplace_back(key, value);
		}
		p_glyph.items = kept;
	});
	const godot::Ref server = godot::text_server_primary();
	ASSERT_TRUE(server);
	const godot::RID shaped = godot::text_server_create_shaped_text(server, 1, 0);
	godot::text_server_shaped_text_add_string(
			server, shaped, "ab", godot::font_get_rids(set->fonts[0]), PIXEL_SIZE, godot::Dictionary());
	const godot::Array glyphs = godot::text_server_shaped_text_get_glyphs(server, shaped);
	godot::text_server_free_rid(server, shaped);

	corvane::GlyphReader reader(glyphs);
	for (int i = 0; i < 2; ++i) {
		SCOPED_TRACE(i);
		std::optional<corvane::ShapedGlyph> glyph = corvane::read_glyph(reader, 23);
		ASSERT_TRUE(glyph);
		EXPECT_EQ(glyph->start, 0);
		EXPECT_EQ(glyph->index, 7);
		EXPECT_FALSE(glyph->font_rid.is_valid());
		EXPECT_EQ(glyph->font_size, 23);
		EXPECT_EQ(glyph->offset.x, 2);
		EXPECT_EQ(glyph->offset.y, -3);
		EXPECT_EQ(glyph->advance, 5);
	}
	EXPECT_FALSE(corvane::read_glyph(reader, 23)) << "the end of the array";
}

TEST_F(TextRunTest, GlyphsReadBackAsTheTextServerGaveThem) {
	const godot::Ref server = godot::text_server_primary();
	const godot::RID shaped = godot::text_server_create_shaped_text(server, 1, 0);
	godot::text_server_shaped_text_add_string(
			server, shaped, "a->b", godot::font_get_rids(set->fonts[0]), PIXEL_SIZE, godot::Dictionary());
	const godot::Array glyphs = godot::text_server_shaped_text_get_glyphs(server, shaped);
	godot::text_server_free_rid(server, shaped);
	corvane::GlyphReader reader(glyphs);
	std::vector<int64_t> starts;
	while (auto glyph = corvane::read_glyph(reader, 1)) {
		starts.push_back(glyph->start);
		EXPECT_EQ(glyph->font_size, PIXEL_SIZE);
		EXPECT_TRUE(glyph->font_rid.is_valid());
		EXPECT_GT(glyph->index, 0);
		// JetBrains Mono: 600 units of 1000 per character.
		EXPECT_NEAR(glyph->advance, 0.6 * PIXEL_SIZE, 0.01);
	}
	EXPECT_EQ(starts, (std::vector<int64_t>{ 0, 1, 2, 3 }));
}

// A letter with a combining mark the font has no precomposed glyph for: the cluster is shaped
// as one string, so the mark is drawn where the shaper puts it, at the pen position after its
// base moved by its offset, over the base's cell; not on its own at the cell's origin, which
// puts a mark designed to follow its base over the cell before.
TEST_F(TextRunTest, AClusterIsShapedAsOneStringAndItsMarksLandOverItsBase) {
	const std::vector<uint32_t> cluster = { 'q', COMBINING_ACUTE, 0x302, 0x308 };
	draw_cell(cluster, false, 40);
	EXPECT_THAT(engine().font_record().shaped_strings, ::testing::ElementsAre("q\xcc\x81\xcc\x82\xcc\x88"));
	const corvane::GlyphList expected = shaped_whole("q\xcc\x81\xcc\x82\xcc\x88", set->fonts[0]);
	ASSERT_EQ(expected.size(), 4u) << "a base and three marks";
	ASSERT_EQ(drawn().size(), 4u);
	float pen = 40;
	for (size_t i = 0; i < expected.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(drawn()[i].glyph_index, expected[i].index);
		EXPECT_FLOAT_EQ(drawn()[i].position.x, pen + expected[i].offset.x);
		EXPECT_FLOAT_EQ(drawn()[i].position.y, BASELINE + expected[i].offset.y);
		pen += expected[i].advance;
	}
	EXPECT_EQ(drawn()[0].position.x, 40) << "the base at the cell's origin";
	EXPECT_NE(expected[2].offset.x, 0) << "a stacked mark is moved across by the shaper";
	EXPECT_LT(drawn()[3].position.y, drawn()[2].position.y) << "and stacked upwards";
	// All of it, however many marks: nothing is left out.
	std::vector<uint32_t> long_cluster = { 'e' };
	long_cluster.insert(long_cluster.end(), 9, COMBINING_ACUTE);
	godot::canvas_item_clear(item);
	draw_cell(long_cluster);
	EXPECT_EQ(engine().font_record().shaped_strings.back().size(), 1u + 9 * 2);
	EXPECT_EQ(drawn().size(), shaped_whole(engine().font_record().shaped_strings.back(), set->fonts[0]).size());
}

TEST_F(TextRunTest, ClustersAreKeptLikeStretchesAndSingleCharactersForGood) {
	draw_cell({ 'q', COMBINING_ACUTE });
	draw_cell({ 0x3BB }); // λ
	corvane::sweep_run_caches(caches);
	const int64_t shaped = engine().font_record().shaped_texts_created;
	caches.limit = 0;
	draw_cell({ 0x3BB });
	corvane::sweep_run_caches(caches);
	EXPECT_TRUE(caches.clusters.empty()) << "over the limit, the cluster the repaint did not draw goes";
	draw_cell({ 0x3BB });
	draw_cell({ 'q', COMBINING_ACUTE });
	EXPECT_EQ(engine().font_record().shaped_texts_created, shaped + 1)
			<< "the character stays, the cluster is shaped again";
}

// The heart is a symbol the emulator gives one cell; the emoji fonts, which the lookup chooses
// for it, draw it about two cells wide, the symbol-rich monospace font within one.
TEST_F(TextRunTest, ASymbolTheLookupsFontDrawsTooWideComesFromAFontThatFitsItsCell) {
	const godot::Ref chosen = corvane::font_for_code_point(*set, HEAVY_BLACK_HEART, 0, false);
	ASSERT_TRUE(chosen);
	ASSERT_GT(godot::font_get_char_size(chosen, HEAVY_BLACK_HEART, PIXEL_SIZE).x, CELL_WIDTH);
	// The first font after the style fonts that has it and draws it within one cell.
	const godot::Ref *fitting = nullptr;
	for (size_t i = corvane::FONT_BOLD_ITALIC + 1; i < set->fonts.size() && !fitting; ++i) {
		const godot::Ref &font = set->fonts[i];
		if (!(font == chosen) && godot::font_has_char(font, HEAVY_BLACK_HEART) &&
				godot::font_get_char_size(font, HEAVY_BLACK_HEART, PIXEL_SIZE).x <= CELL_WIDTH) {
			fitting = &font;
		}
	}
	ASSERT_NE(fitting, nullptr) << "the symbol-rich monospace font has it";
	draw_cell({ HEAVY_BLACK_HEART }, false, 40);
	ASSERT_EQ(drawn().size(), 1u);
	EXPECT_EQ(drawn()[0].font.id, rid_of(*fitting));
	EXPECT_EQ(drawn()[0].font_size, PIXEL_SIZE);
	EXPECT_EQ(drawn()[0].position, (standin::Vector2{ 40, BASELINE }));
}

TEST_F(TextRunTest, ACellGlyphNoFontDrawsWithinItsCellsIsDrawnSmallerAndCentredInThem) {
	// A face in one cell: only the emoji fonts have it, about two cells wide.
	draw_cell({ GRINNING_FACE }, false, 40);
	ASSERT_EQ(drawn().size(), 1u);
	const standin::DrawCommand face = drawn()[0];
	EXPECT_LT(face.font_size, PIXEL_SIZE);
	const godot::Ref font = corvane::font_for_code_point(*set, GRINNING_FACE, 0, false);
	EXPECT_EQ(face.font.id, rid_of(font));
	const float advance = godot::font_get_char_size(font, GRINNING_FACE, face.font_size).x;
	EXPECT_LE(advance, CELL_WIDTH);
	EXPECT_GT(advance, CELL_WIDTH * 0.75f) << "the largest size that fits";
	EXPECT_FLOAT_EQ(face.position.x, 40 + (CELL_WIDTH - advance) / 2) << "centred across";
	EXPECT_LT(face.position.y, BASELINE) << "raised towards the middle of the line";
	EXPECT_GT(face.position.y, BASELINE - PIXEL_SIZE / 2.0f);

	// In two cells it fits and is drawn as it is, from the origin, in the colour emoji font.
	godot::canvas_item_clear(item);
	draw_cell({ GRINNING_FACE }, true, 40);
	ASSERT_EQ(drawn().size(), 1u);
	EXPECT_EQ(drawn()[0].font_size, PIXEL_SIZE);
	EXPECT_EQ(drawn()[0].position, (standin::Vector2{ 40, BASELINE }));
	EXPECT_EQ(drawn()[0].font.id, rid_of(set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]));
	// In two cells too narrow for it (and caches for such cells) it is made smaller as well.
	godot::canvas_item_clear(item);
	caches = corvane::new_run_caches();
	draw_cell({ GRINNING_FACE }, true, 40, 6);
	ASSERT_EQ(drawn().size(), 1u);
	EXPECT_LT(drawn()[0].font_size, PIXEL_SIZE);
	EXPECT_GT(drawn()[0].position.x, 40);
}

TEST_F(TextRunTest, ACharacterNoFontHasDrawsNothingAndIsAskedForAgain) {
	engine().set_system_font_lookup(
			[](const std::string &, const std::string &) { return std::vector<std::string>{}; });
	draw_cell({ 0x10FFFD }); // private use, in no font
	EXPECT_TRUE(drawn().empty());
	EXPECT_TRUE(caches.cell_characters.empty()) << "a font may turn up later";
}

} // namespace
} // namespace corvane_test
