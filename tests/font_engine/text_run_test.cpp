// Text runs drawn through the stand-in's text server (HarfBuzz with the fonts' default
// OpenType features): glyphs on the cell grid, the one-character path, the caches across
// repaints and their sweep, and the glyph dictionaries read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

	std::vector<std::string> cached(uint8_t p_slot = 0) {
		std::vector<std::string> out;
		for (const auto &[text, entry] : caches.maps[p_slot]) {
			out.push_back(text);
		}
		return out;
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
	const uint64_t regular_rid = godot::variant_to_rid(*godot::array_get(godot::font_get_rids(set->fonts[0]), 0))->id;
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
	EXPECT_THAT(engine().font_record().shaped_strings, ::testing::ElementsAre("a>b", "x-y", "a->b"));
}

TEST_F(TextRunTest, AGlyphOfSeveralCharactersStartsAtItsFirstCharactersColumn) {
	// DejaVu Sans joins "fi" into one glyph; the glyph after it goes to the column of "y",
	// not to where the ligature's advance would put it.
	godot::Ref sans = godot::new_font_file();
	ASSERT_EQ(godot::font_file_load_dynamic_font(sans, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
	corvane::draw_run(caches, item, sans, PendingRun{ "xfiy", WHITE, 0, 0 }, PIXEL_SIZE, BASELINE, 10);
	const auto &glyphs = drawn();
	ASSERT_EQ(glyphs.size(), 3u);
	EXPECT_EQ(glyphs[0].position.x, 0);
	EXPECT_EQ(glyphs[1].position.x, 10);
	EXPECT_EQ(glyphs[2].position.x, 30);
}

TEST_F(TextRunTest, ARunOfOneCharacterIsDrawnAloneAndNotCached) {
	draw("a", 31);
	ASSERT_EQ(drawn().size(), 1u);
	const standin::DrawCommand &c = drawn()[0];
	EXPECT_EQ(c.kind, "char");
	EXPECT_EQ(c.code_point, uint32_t('a'));
	EXPECT_EQ(c.position, (standin::Vector2{ 31, BASELINE }));
	EXPECT_EQ(c.font_size, PIXEL_SIZE);
	EXPECT_EQ(c.font_object, object_id(set->fonts[0]));
	EXPECT_TRUE(cached().empty());
	EXPECT_EQ(engine().font_record().shaped_texts_created, 0);
}

TEST_F(TextRunTest, RepaintsShapeOnlyRunsTheyHaveNotSeenAndForgetRunsNoLongerDrawn) {
	const auto &record = engine().font_record();
	repaint({ "hello world", "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, 2);
	const size_t commands = drawn().size();

	repaint({ "hello world", "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, 2) << "an unchanged screen shapes nothing";
	EXPECT_EQ(drawn().size(), commands) << "and draws the same glyphs";

	// The first line scrolls away: it leaves the cache at the end of this repaint.
	repaint({ "foo -> bar", "next line" });
	EXPECT_EQ(record.shaped_texts_created, 3);
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("foo -> bar", "next line"));

	// Scrolling it back shapes it again.
	repaint({ "hello world", "foo -> bar" });
	EXPECT_EQ(record.shaped_texts_created, 4);
	EXPECT_THAT(cached(), ::testing::UnorderedElementsAre("hello world", "foo -> bar"));
	EXPECT_EQ(record.shaped_texts_freed, record.shaped_texts_created) << "shaped texts are freed once read";
	EXPECT_EQ(caches.generation, 4u);
}

TEST_F(TextRunTest, EachStyleHasItsOwnCache) {
	draw("bold", 4, 1);
	draw("bold", 4, 0);
	EXPECT_EQ(engine().font_record().shaped_texts_created, 2);
	EXPECT_EQ(cached(1), std::vector<std::string>{ "bold" });
	EXPECT_EQ(cached(0), std::vector<std::string>{ "bold" });
	const uint64_t bold_rid = godot::variant_to_rid(*godot::array_get(godot::font_get_rids(set->fonts[1]), 0))->id;
	EXPECT_EQ(drawn()[0].font.id, bold_rid);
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
	EXPECT_EQ(cached(2), std::vector<std::string>{ "ok" }) << "the italic cache";
	corvane::flush_run(slot, 24, target);
	EXPECT_EQ(drawn().size(), 2u) << "an empty slot draws nothing";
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
	}
	EXPECT_EQ(starts, (std::vector<int64_t>{ 0, 1, 2, 3 }));
}

} // namespace
} // namespace corvane_test
