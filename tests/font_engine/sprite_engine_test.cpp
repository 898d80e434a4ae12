// Procedural glyphs and underlines issued through the stand-in's RenderingServer: the
// geometry of sprite_geometry moved to the cell, in the colour, with the engine's calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_binding.h"
#include "font_test_support.h"
#include "godot/rendering_server.h"
#include "sprite/sprite.h"

namespace corvane_test {
namespace {

constexpr godot::Color GREEN = { 0, 1, 0, 0.8f };
constexpr godot::Rect2 CELL = { { 40, 100 }, { 9, 16 } };

class SpriteEngineTest : public ::testing::Test {
protected:
	EngineBinding binding{ standin::EngineConfig{} };
	godot::RID item = godot::canvas_item_create();
	const std::vector<standin::DrawCommand> &drawn() { return commands_of(binding.engine(), item.id); }
};

TEST_F(SpriteEngineTest, RectanglesLandInTheCellWithoutAntialiasing) {
	EXPECT_TRUE(corvane::draw_sprite(item, CELL, GREEN, 0x253C, 1));
	ASSERT_EQ(drawn().size(), 4u);
	for (const standin::DrawCommand &c : drawn()) {
		EXPECT_EQ(c.kind, "rect");
		EXPECT_FALSE(c.antialiased);
		EXPECT_EQ(c.color, (standin::Color{ 0, 1, 0, 0.8f }));
	}
	EXPECT_EQ(drawn()[0].rect, (standin::Rect2{ { 44, 100 }, { 1, 8 } })) << "the up arm";
	EXPECT_EQ(drawn()[3].rect, (standin::Rect2{ { 40, 107 }, { 5, 1 } })) << "the left arm";
}

TEST_F(SpriteEngineTest, ShadesScaleTheColoursAlpha) {
	EXPECT_TRUE(corvane::draw_sprite(item, CELL, GREEN, 0x2592, 1));
	ASSERT_EQ(drawn().size(), 1u);
	EXPECT_EQ(drawn()[0].rect, (standin::Rect2{ { 40, 100 }, { 9, 16 } }));
	EXPECT_FLOAT_EQ(drawn()[0].color.a, 0.8f * 128.0f / 255.0f);
}

TEST_F(SpriteEngineTest, PolygonsAndPolylinesCarryOneColour) {
	EXPECT_TRUE(corvane::draw_sprite(item, CELL, GREEN, 0xE0B0, 1));
	ASSERT_EQ(drawn().size(), 2u);
	EXPECT_EQ(drawn()[0].kind, "polygon");
	EXPECT_THAT(drawn()[0].points,
			::testing::ElementsAre(
					standin::Vector2{ 40, 100 }, standin::Vector2{ 49, 108 }, standin::Vector2{ 40, 116 }));
	EXPECT_THAT(drawn()[0].colors, ::testing::ElementsAre(standin::Color{ 0, 1, 0, 0.8f }));
	EXPECT_EQ(drawn()[1].kind, "polyline");
	EXPECT_TRUE(drawn()[1].antialiased);
	EXPECT_EQ(drawn()[1].width, 1.0);
	EXPECT_EQ(drawn()[1].points.size(), 3u);
}

TEST_F(SpriteEngineTest, OtherCharactersAreLeftToTheFonts) {
	EXPECT_FALSE(corvane::draw_sprite(item, CELL, GREEN, 0x2600, 1));
	EXPECT_FALSE(corvane::draw_sprite(item, CELL, GREEN, 'A', 1));
	EXPECT_TRUE(corvane::draw_sprite(item, CELL, GREEN, 0x2800, 1));
	EXPECT_TRUE(drawn().empty());
	EXPECT_TRUE(binding.engine().errors().empty());
}

TEST_F(SpriteEngineTest, UnderlinesInTheCell) {
	corvane::draw_underline(item, CELL, GREEN, 5, 1, 13);
	ASSERT_EQ(drawn().size(), 2u);
	EXPECT_EQ(drawn()[0].rect, (standin::Rect2{ { 40, 113 }, { 4, 1 } }));
	EXPECT_EQ(drawn()[1].rect, (standin::Rect2{ { 48, 113 }, { 1, 1 } }));
	corvane::draw_underline(item, CELL, GREEN, 3, 1, 13);
	ASSERT_EQ(drawn().size(), 3u);
	EXPECT_EQ(drawn()[2].kind, "polyline");
	EXPECT_EQ(drawn()[2].points.size(), 17u);
	EXPECT_EQ(drawn()[2].points.front().x, 40);
	EXPECT_EQ(drawn()[2].points.back().x, 49);
	corvane::draw_underline(item, CELL, GREEN, 0, 1, 13);
	EXPECT_EQ(drawn().size(), 3u);
}

} // namespace
} // namespace corvane_test
