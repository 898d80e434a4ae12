// Procedural glyphs as geometry, without an engine: the shapes of a code point in a cell,
// checked as tiny pictures of the cell (rectangles only), as exact points (curves and
// polygons), and with range tables over every code point of each block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "sprite/sprite_geometry.h"

namespace corvane {
namespace {

struct Rect {
	float x, y, w, h, alpha;
};
struct Polygon {
	std::vector<SpritePoint> points;
};
struct Polyline {
	std::vector<SpritePoint> points;
	float width;
};
using Shape = std::variant<Rect, Polygon, Polyline>;

class Recorder : public ShapeSink {
public:
	std::vector<Shape> shapes;

	void rect(float p_x, float p_y, float p_width, float p_height, float p_alpha) override {
		shapes.push_back(Rect{ p_x, p_y, p_width, p_height, p_alpha });
	}
	void polygon(std::span<const SpritePoint> p_points) override {
		shapes.push_back(Polygon{ { p_points.begin(), p_points.end() } });
	}
	void polyline(std::span<const SpritePoint> p_points, float p_width) override {
		shapes.push_back(Polyline{ { p_points.begin(), p_points.end() }, p_width });
	}

	std::vector<Rect> rects() const {
		std::vector<Rect> out;
		for (const Shape &s : shapes) {
			if (auto r = std::get_if<Rect>(&s)) {
				out.push_back(*r);
			}
		}
		return out;
	}
	template <typename T>
	std::vector<T> all() const {
		std::vector<T> out;
		for (const Shape &s : shapes) {
			if (auto r = std::get_if<T>(&s)) {
				out.push_back(*r);
			}
		}
		return out;
	}
};

Recorder shapes_of(uint32_t p_code_point, float p_w, float p_h, float p_t = 1.0f, bool *r_drawn = nullptr) {
	Recorder recorder;
	const bool drawn = sprite_shapes(p_code_point, p_w, p_h, p_t, recorder);
	if (r_drawn) {
		*r_drawn = drawn;
	}
	return recorder;
}

// The cell as text: '#' where a rectangle covers the pixel, '.' elsewhere.
std::vector<std::string> picture(const Recorder &p_recorder, int p_w, int p_h) {
	std::vector<std::string> rows(static_cast<size_t>(p_h), std::string(static_cast<size_t>(p_w), '.'));
	for (const Rect &r : p_recorder.rects()) {
		for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y) {
			for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
				if (x >= 0 && y >= 0 && x < p_w && y < p_h) {
					rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
				}
			}
		}
	}
	return rows;
}

std::vector<std::string> picture_of(uint32_t p_code_point, int p_w, int p_h, float p_t = 1.0f) {
	return picture(shapes_of(p_code_point, static_cast<float>(p_w), static_cast<float>(p_h), p_t), p_w, p_h);
}

void expect_near(SpritePoint p_actual, SpritePoint p_expected) {
	EXPECT_NEAR(p_actual.x, p_expected.x, 1e-4f);
	EXPECT_NEAR(p_actual.y, p_expected.y, 1e-4f);
}

TEST(BoxDrawing, LightCrossIsOnePixelThroughTheCentre) {
	EXPECT_THAT(picture_of(0x253C, 9, 16),
			::testing::ElementsAre( //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"#########", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#....", //
					"....#...."));
}

TEST(BoxDrawing, DoubleCrossLeavesAGapAndFourSeparateCorners) {
	EXPECT_THAT(picture_of(0x256C, 9, 16),
			::testing::ElementsAre( //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"####.####", //
					".........", //
					"####.####", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#..."));
}

TEST(BoxDrawing, DoubleCornerNestsItsStrokes) {
	EXPECT_THAT(picture_of(0x2554, 9, 16),
			::testing::ElementsAre( //
					".........", //
					".........", //
					".........", //
					".........", //
					".........", //
					".........", //
					"...######", //
					"...#.....", //
					"...#.####", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#...", //
					"...#.#..."));
}

TEST(BoxDrawing, LoneStubsReachThroughTheCentreStroke) {
	// ly = (16 - 1) / 2 = 7: the up stub covers y 0..8, the down stub 7..16, both row 7.
	const Recorder up = shapes_of(0x2575, 9, 16);
	ASSERT_EQ(up.rects().size(), 1u);
	const Rect u = up.rects()[0];
	EXPECT_EQ((std::vector<float>{ u.x, u.y, u.w, u.h }), (std::vector<float>{ 4, 0, 1, 8 }));
	const Recorder down = shapes_of(0x2577, 9, 16);
	ASSERT_EQ(down.rects().size(), 1u);
	const Rect d = down.rects()[0];
	EXPECT_EQ((std::vector<float>{ d.x, d.y, d.w, d.h }), (std::vector<float>{ 4, 7, 1, 9 }));
}

TEST(BoxDrawing, DashedLines) {
	// Narrower than twice its three dashes: one solid segment.
	EXPECT_THAT(picture_of(0x2504, 5, 8),
			::testing::ElementsAre( //
					".....", ".....", ".....", "#####", //
					".....", ".....", ".....", "....."));
	// Gap min(20 / 4, 2) = 2, dashes of 8 from y 0 and y 10, the last 2 pixels empty.
	std::vector<std::string> expected(20, "....#....");
	for (int y : { 8, 9, 18, 19 }) {
		expected[static_cast<size_t>(y)] = ".........";
	}
	EXPECT_EQ(picture_of(0x254E, 9, 20), expected);
	// Horizontal dashes start half a gap in; the leftover pixels lengthen the first dashes:
	// 16 wide, 3 dashes, gap min(16 / 6, 4) = 2, dash (16 - 6) / 3 = 3, one pixel over.
	EXPECT_EQ(picture_of(0x2504, 16, 3)[1], ".####..###..###.");
}

// The pixels an arm of each weight covers where it leaves the cell, across its edge.
std::set<int> arm_pixels(int p_weight, int p_size, int p_light) {
	const int heavy = 2 * p_light;
	const int light_at = std::max((p_size - p_light) / 2, 0);
	const int heavy_at = std::max((p_size - heavy) / 2, 0);
	const int double_at = std::max(light_at - p_light, 0);
	std::set<int> out;
	auto span = [&out](int p_from, int p_count) {
		for (int i = 0; i < p_count; ++i) {
			out.insert(p_from + i);
		}
	};
	switch (p_weight) {
		case 1:
			span(light_at, p_light);
			break;
		case 2:
			span(heavy_at, heavy);
			break;
		case 3:
			span(double_at, light_at - double_at);
			span(light_at + p_light, p_light);
			break;
		default:
			break;
	}
	return out;
}

std::set<int> covered_row(const std::vector<std::string> &p_picture, size_t p_row) {
	std::set<int> out;
	for (size_t x = 0; x < p_picture[p_row].size(); ++x) {
		if (p_picture[p_row][x] == '#') {
			out.insert(static_cast<int>(x));
		}
	}
	return out;
}

std::set<int> covered_column(const std::vector<std::string> &p_picture, size_t p_column) {
	std::set<int> out;
	for (size_t y = 0; y < p_picture.size(); ++y) {
		if (p_picture[y][p_column] == '#') {
			out.insert(static_cast<int>(y));
		}
	}
	return out;
}

TEST(BoxDrawing, EveryLineCharacterMeetsItsNeighboursExactly) {
	// Where an arm leaves the cell it covers exactly the pixels every other character's arm of
	// that weight covers on the facing edge, so neighbouring cells join without steps.
	struct Cell {
		int w, h;
		float t;
	};
	for (const Cell cell : { Cell{ 9, 16, 1 }, Cell{ 10, 21, 1 }, Cell{ 7, 15, 1 }, Cell{ 17, 38, 2 } }) {
		const int light = std::max(static_cast<int>(std::round(cell.t)), 1);
		for (uint32_t cp = 0x2500; cp <= 0x257F; ++cp) {
			const uint8_t arms = box_line_arms(cp);
			if (arms == 0) {
				continue;
			}
			SCOPED_TRACE(
					::testing::Message() << std::hex << "U+" << cp << std::dec << " in " << cell.w << "x" << cell.h);
			const std::vector<std::string> p = picture_of(cp, cell.w, cell.h, cell.t);
			EXPECT_EQ(covered_row(p, 0), arm_pixels(arms & 3, cell.w, light)) << "top";
			EXPECT_EQ(covered_column(p, static_cast<size_t>(cell.w - 1)), arm_pixels((arms >> 2) & 3, cell.h, light))
					<< "right";
			EXPECT_EQ(covered_row(p, static_cast<size_t>(cell.h - 1)), arm_pixels((arms >> 4) & 3, cell.w, light))
					<< "bottom";
			EXPECT_EQ(covered_column(p, 0), arm_pixels((arms >> 6) & 3, cell.h, light)) << "left";
		}
	}
}

// The Unicode names of U+2500-U+257F, without "BOX DRAWINGS ".
const char *const BOX_NAMES[128] = {
	"LIGHT HORIZONTAL",
	"HEAVY HORIZONTAL",
	"LIGHT VERTICAL",
	"HEAVY VERTICAL",
	"LIGHT TRIPLE DASH HORIZONTAL",
	"HEAVY TRIPLE DASH HORIZONTAL",
	"LIGHT TRIPLE DASH VERTICAL",
	"HEAVY TRIPLE DASH VERTICAL",
	"LIGHT QUADRUPLE DASH HORIZONTAL",
	"HEAVY QUADRUPLE DASH HORIZONTAL",
	"LIGHT QUADRUPLE DASH VERTICAL",
	"HEAVY QUADRUPLE DASH VERTICAL",
	"LIGHT DOWN AND RIGHT",
	"DOWN LIGHT AND RIGHT HEAVY",
	"DOWN HEAVY AND RIGHT LIGHT",
	"HEAVY DOWN AND RIGHT",
	"LIGHT DOWN AND LEFT",
	"DOWN LIGHT AND LEFT HEAVY",
	"DOWN HEAVY AND LEFT LIGHT",
	"HEAVY DOWN AND LEFT",
	"LIGHT UP AND RIGHT",
	"UP LIGHT AND RIGHT HEAVY",
	"UP HEAVY AND RIGHT LIGHT",
	"HEAVY UP AND RIGHT",
	"LIGHT UP AND LEFT",
	"UP LIGHT AND LEFT HEAVY",
	"UP HEAVY AND LEFT LIGHT",
	"HEAVY UP AND LEFT",
	"LIGHT VERTICAL AND RIGHT",
	"VERTICAL LIGHT AND RIGHT HEAVY",
	"UP HEAVY AND RIGHT DOWN LIGHT",
	"DOWN HEAVY AND RIGHT UP LIGHT",
	"VERTICAL HEAVY AND RIGHT LIGHT",
	"DOWN LIGHT AND RIGHT UP HEAVY",
	"UP LIGHT AND RIGHT DOWN HEAVY",
	"HEAVY VERTICAL AND RIGHT",
	"LIGHT VERTICAL AND LEFT",
	"VERTICAL LIGHT AND LEFT HEAVY",
	"UP HEAVY AND LEFT DOWN LIGHT",
	"DOWN HEAVY AND LEFT UP LIGHT",
	"VERTICAL HEAVY AND LEFT LIGHT",
	"DOWN LIGHT AND LEFT UP HEAVY",
	"UP LIGHT AND LEFT DOWN HEAVY",
	"HEAVY VERTICAL AND LEFT",
	"LIGHT DOWN AND HORIZONTAL",
	"LEFT HEAVY AND RIGHT DOWN LIGHT",
	"RIGHT HEAVY AND LEFT DOWN LIGHT",
	"DOWN LIGHT AND HORIZONTAL HEAVY",
	"DOWN HEAVY AND HORIZONTAL LIGHT",
	"RIGHT LIGHT AND LEFT DOWN HEAVY",
	"LEFT LIGHT AND RIGHT DOWN HEAVY",
	"HEAVY DOWN AND HORIZONTAL",
	"LIGHT UP AND HORIZONTAL",
	"LEFT HEAVY AND RIGHT UP LIGHT",
	"RIGHT HEAVY AND LEFT UP LIGHT",
	"UP LIGHT AND HORIZONTAL HEAVY",
	"UP HEAVY AND HORIZONTAL LIGHT",
	"RIGHT LIGHT AND LEFT UP HEAVY",
	"LEFT LIGHT AND RIGHT UP HEAVY",
	"HEAVY UP AND HORIZONTAL",
	"LIGHT VERTICAL AND HORIZONTAL",
	"LEFT HEAVY AND RIGHT VERTICAL LIGHT",
	"RIGHT HEAVY AND LEFT VERTICAL LIGHT",
	"VERTICAL LIGHT AND HORIZONTAL HEAVY",
	"UP HEAVY AND DOWN HORIZONTAL LIGHT",
	"DOWN HEAVY AND UP HORIZONTAL LIGHT",
	"VERTICAL HEAVY AND HORIZONTAL LIGHT",
	"LEFT UP HEAVY AND RIGHT DOWN LIGHT",
	"RIGHT UP HEAVY AND LEFT DOWN LIGHT",
	"LEFT DOWN HEAVY AND RIGHT UP LIGHT",
	"RIGHT DOWN HEAVY AND LEFT UP LIGHT",
	"DOWN LIGHT AND UP HORIZONTAL HEAVY",
	"UP LIGHT AND DOWN HORIZONTAL HEAVY",
	"RIGHT LIGHT AND LEFT VERTICAL HEAVY",
	"LEFT LIGHT AND RIGHT VERTICAL HEAVY",
	"HEAVY VERTICAL AND HORIZONTAL",
	"LIGHT DOUBLE DASH HORIZONTAL",
	"HEAVY DOUBLE DASH HORIZONTAL",
	"LIGHT DOUBLE DASH VERTICAL",
	"HEAVY DOUBLE DASH VERTICAL",
	"DOUBLE HORIZONTAL",
	"DOUBLE VERTICAL",
	"DOWN SINGLE AND RIGHT DOUBLE",
	"DOWN DOUBLE AND RIGHT SINGLE",
	"DOUBLE DOWN AND RIGHT",
	"DOWN SINGLE AND LEFT DOUBLE",
	"DOWN DOUBLE AND LEFT SINGLE",
	"DOUBLE DOWN AND LEFT",
	"UP SINGLE AND RIGHT DOUBLE",
	"UP DOUBLE AND RIGHT SINGLE",
	"DOUBLE UP AND RIGHT",
	"UP SINGLE AND LEFT DOUBLE",
	"UP DOUBLE AND LEFT SINGLE",
	"DOUBLE UP AND LEFT",
	"VERTICAL SINGLE AND RIGHT DOUBLE",
	"VERTICAL DOUBLE AND RIGHT SINGLE",
	"DOUBLE VERTICAL AND RIGHT",
	"VERTICAL SINGLE AND LEFT DOUBLE",
	"VERTICAL DOUBLE AND LEFT SINGLE",
	"DOUBLE VERTICAL AND LEFT",
	"DOWN SINGLE AND HORIZONTAL DOUBLE",
	"DOWN DOUBLE AND HORIZONTAL SINGLE",
	"DOUBLE DOWN AND HORIZONTAL",
	"UP SINGLE AND HORIZONTAL DOUBLE",
	"UP DOUBLE AND HORIZONTAL SINGLE",
	"DOUBLE UP AND HORIZONTAL",
	"VERTICAL SINGLE AND HORIZONTAL DOUBLE",
	"VERTICAL DOUBLE AND HORIZONTAL SINGLE",
	"DOUBLE VERTICAL AND HORIZONTAL",
	"LIGHT ARC DOWN AND RIGHT",
	"LIGHT ARC DOWN AND LEFT",
	"LIGHT ARC UP AND LEFT",
	"LIGHT ARC UP AND RIGHT",
	"LIGHT DIAGONAL UPPER RIGHT TO LOWER LEFT",
	"LIGHT DIAGONAL UPPER LEFT TO LOWER RIGHT",
	"LIGHT DIAGONAL CROSS",
	"LIGHT LEFT",
	"LIGHT UP",
	"LIGHT RIGHT",
	"LIGHT DOWN",
	"HEAVY LEFT",
	"HEAVY UP",
	"HEAVY RIGHT",
	"HEAVY DOWN",
	"LIGHT LEFT AND HEAVY RIGHT",
	"LIGHT UP AND HEAVY DOWN",
	"HEAVY LEFT AND LIGHT RIGHT",
	"HEAVY UP AND LIGHT DOWN",
};

// The arms a name gives: "LIGHT DOWN AND RIGHT" (one weight for all), "LIGHT LEFT AND HEAVY
// RIGHT" (a weight before each), "UP HEAVY AND RIGHT DOWN LIGHT" (directions, then their
// weight); SINGLE is light; VERTICAL is up and down, HORIZONTAL left and right.
uint8_t arms_from_name(const std::string &p_name) {
	if (p_name.find("DASH") != std::string::npos || p_name.find("ARC") != std::string::npos ||
			p_name.find("DIAGONAL") != std::string::npos) {
		return 0;
	}
	auto weight_of = [](const std::string &p_word) {
		return p_word == "LIGHT" || p_word == "SINGLE" ? 1 : p_word == "HEAVY" ? 2 : p_word == "DOUBLE" ? 3 : 0;
	};
	auto shifts_of = [](const std::string &p_word) {
		if (p_word == "UP") {
			return std::vector<int>{ 0 };
		}
		if (p_word == "RIGHT") {
			return std::vector<int>{ 2 };
		}
		if (p_word == "DOWN") {
			return std::vector<int>{ 4 };
		}
		if (p_word == "LEFT") {
			return std::vector<int>{ 6 };
		}
		if (p_word == "VERTICAL") {
			return std::vector<int>{ 0, 4 };
		}
		if (p_word == "HORIZONTAL") {
			return std::vector<int>{ 2, 6 };
		}
		return std::vector<int>{};
	};
	std::vector<std::string> words;
	std::istringstream in(p_name);
	for (std::string w; in >> w;) {
		words.push_back(w);
	}
	uint8_t arms = 0;
	if (weight_of(words[0]) != 0) {
		int weight = 0;
		for (const std::string &w : words) {
			if (weight_of(w) != 0) {
				weight = weight_of(w);
			}
			for (int shift : shifts_of(w)) {
				arms |= static_cast<uint8_t>(weight << shift);
			}
		}
		return arms;
	}
	std::vector<int> pending;
	for (const std::string &w : words) {
		if (weight_of(w) != 0) {
			for (int shift : pending) {
				arms |= static_cast<uint8_t>(weight_of(w) << shift);
			}
			pending.clear();
		}
		for (int shift : shifts_of(w)) {
			pending.push_back(shift);
		}
	}
	return arms;
}

TEST(BoxDrawing, LineTableFollowsTheUnicodeNames) {
	for (uint32_t i = 0; i < 128; ++i) {
		SCOPED_TRACE(BOX_NAMES[i]);
		EXPECT_EQ(box_line_arms(0x2500 + i), arms_from_name(BOX_NAMES[i]));
	}
	EXPECT_EQ(box_line_arms(0x2500), 0x44);
	EXPECT_EQ(box_line_arms(0x250C), 0x14);
	EXPECT_EQ(box_line_arms(0x2554), 0x3C);
	EXPECT_EQ(box_line_arms(0x256C), 0xFF);
	EXPECT_EQ(box_line_arms(0x257D), 0x21);
	EXPECT_EQ(box_line_arms(0x24FF), 0);
	EXPECT_EQ(box_line_arms(0x2580), 0);
}

TEST(BoxDrawing, RoundedCornerIsACurveBetweenTheStrokeCentres) {
	// 9 x 16, L = 1: centre lines at x 4.5 and y 7.5, radius min(9, 16) / 2 = 4.5.
	const Recorder corner = shapes_of(0x256D, 9, 16);
	const auto lines = corner.all<Polyline>();
	ASSERT_EQ(lines.size(), 1u);
	ASSERT_EQ(lines[0].points.size(), 11u);
	EXPECT_EQ(lines[0].width, 1.0f);
	expect_near(lines[0].points[0], { 4.5f, 16 });
	expect_near(lines[0].points[1], { 4.5f, 12 });
	expect_near(lines[0].points[9], { 9, 7.5f });
	expect_near(lines[0].points[10], { 9, 7.5f });
	// The curve's midpoint, at t = 1/2 of (4.5, 12), (4.5, 8.625), (5.625, 7.5), (9, 7.5).
	expect_near(lines[0].points[5], { 5.484375f, 8.484375f });

	const Recorder opposite = shapes_of(0x256F, 9, 16);
	const auto mirrored = opposite.all<Polyline>();
	ASSERT_EQ(mirrored.size(), 1u);
	expect_near(mirrored[0].points[0], { 4.5f, 0 });
	expect_near(mirrored[0].points[10], { 0, 7.5f });
}

TEST(BoxDrawing, DiagonalsRunHalfAPixelPastTheCorners) {
	const auto rising = shapes_of(0x2571, 9, 18).all<Polyline>();
	ASSERT_EQ(rising.size(), 1u);
	EXPECT_THAT(rising[0].points, ::testing::ElementsAre(SpritePoint{ 9.25f, -0.5f }, SpritePoint{ -0.25f, 18.5f }));
	const auto cross = shapes_of(0x2573, 9, 18).all<Polyline>();
	ASSERT_EQ(cross.size(), 2u);
	EXPECT_THAT(cross[1].points, ::testing::ElementsAre(SpritePoint{ -0.25f, -0.5f }, SpritePoint{ 9.25f, 18.5f }));
}

TEST(Blocks, FullShadesAndSextants) {
	const auto full = shapes_of(0x2588, 9, 16).rects();
	ASSERT_EQ(full.size(), 1u);
	EXPECT_EQ((std::vector<float>{ full[0].x, full[0].y, full[0].w, full[0].h, full[0].alpha }),
			(std::vector<float>{ 0, 0, 9, 16, 1 }));
	const auto shade = shapes_of(0x2591, 9, 16).rects();
	ASSERT_EQ(shade.size(), 1u);
	EXPECT_EQ(shade[0].w, 9);
	EXPECT_EQ(shade[0].h, 16);
	EXPECT_FLOAT_EQ(shade[0].alpha, 64.0f / 255.0f);

	// U+1FB00: mask 1, the top-left sixth only.
	EXPECT_THAT(picture_of(0x1FB00, 4, 6), ::testing::ElementsAre("##..", "##..", "....", "....", "....", "...."));
	// U+1FB14: n = 20, mask 22: the top-right, middle-left and lower-left sixths.
	EXPECT_THAT(picture_of(0x1FB14, 4, 6), ::testing::ElementsAre("..##", "..##", "##..", "##..", "##..", "##.."));
	// Thirds of a cell that does not divide evenly land on rounded pixels.
	EXPECT_THAT(picture_of(0x1FB3B, 2, 7), ::testing::ElementsAre(".#", ".#", "##", "##", "##", "##", "##"));
}

TEST(Blocks, EighthsHalvesAndQuadrants) {
	struct Case {
		uint32_t code_point;
		int size;
		std::vector<std::string> picture;
	};
	const Case cases[] = {
		{ 0x2580, 4, { "####", "####", "....", "...." } },
		{ 0x2582, 4, { "....", "....", "....", "####" } }, // lower quarter
		{ 0x2584, 4, { "....", "....", "####", "####" } },
		{ 0x2587, 8,
				{ "........", "########", "########", "########", "########", "########", "########", "########" } },
		{ 0x2589, 8,
				{ "#######.", "#######.", "#######.", "#######.", "#######.", "#######.", "#######.", "#######." } },
		{ 0x258C, 4, { "##..", "##..", "##..", "##.." } }, // left half
		{ 0x258F, 4, { "#...", "#...", "#...", "#..." } }, // half a pixel rounds to one
		{ 0x2590, 4, { "..##", "..##", "..##", "..##" } },
		{ 0x2594, 4, { "####", "....", "....", "...." } },
		{ 0x2595, 8,
				{ ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#" } },
		// Corners round the same way: 3.5 and 4 both round to 4, leaving the right eighth empty.
		{ 0x2595, 4, { "....", "....", "....", "...." } },
		{ 0x2596, 4, { "....", "....", "##..", "##.." } },
		{ 0x2599, 4, { "##..", "##..", "####", "####" } },
		{ 0x259A, 4, { "##..", "##..", "..##", "..##" } },
		{ 0x259F, 4, { "..##", "..##", "####", "####" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << std::hex << "U+" << c.code_point << std::dec << " in " << c.size);
		EXPECT_EQ(picture_of(c.code_point, c.size, c.size), c.picture);
	}
}

TEST(Braille, DotsOnWholePixels) {
	bool drawn = false;
	EXPECT_TRUE(shapes_of(0x2800, 9, 18, 1, &drawn).shapes.empty());
	EXPECT_TRUE(drawn) << "the empty pattern is a braille character drawn as nothing";
	EXPECT_THAT(picture_of(0x28FF, 9, 18),
			::testing::ElementsAre( //
					".........", ".........", //
					".##...##.", ".##...##.", //
					".........", ".........", //
					".##...##.", ".##...##.", //
					".........", ".........", //
					".##...##.", ".##...##.", //
					".........", ".........", //
					".##...##.", ".##...##.", //
					".........", "........."));
	// Dots 1, 5 and 8: left top, right second row, right bottom.
	const auto dots = shapes_of(0x2891, 9, 18).rects();
	ASSERT_EQ(dots.size(), 3u);
	EXPECT_EQ((std::vector<float>{ dots[0].x, dots[0].y, dots[1].x, dots[1].y, dots[2].x, dots[2].y }),
			(std::vector<float>{ 1, 2, 6, 6, 6, 14 }));
	// A cell too small for the even layout still gets one-pixel dots.
	const auto tiny = shapes_of(0x28FF, 3, 7).rects();
	ASSERT_EQ(tiny.size(), 8u);
	for (const Rect &r : tiny) {
		EXPECT_EQ(r.w, 1);
		EXPECT_EQ(r.h, 1);
	}
}

TEST(Triangles, FilledWithTheirInnerEdgeOutlined) {
	const Recorder lower_right = shapes_of(0x25E2, 9, 16);
	ASSERT_EQ(lower_right.shapes.size(), 2u);
	EXPECT_THAT(std::get<Polygon>(lower_right.shapes[0]).points,
			::testing::ElementsAre(SpritePoint{ 9, 0 }, SpritePoint{ 9, 16 }, SpritePoint{ 0, 16 }));
	const Polyline edge = std::get<Polyline>(lower_right.shapes[1]);
	EXPECT_THAT(edge.points, ::testing::ElementsAre(SpritePoint{ 0, 16 }, SpritePoint{ 9, 0 }));
	EXPECT_EQ(edge.width, 1.0f);
}

TEST(Powerline, TrianglesLinesAndHalfCircles) {
	const Recorder arrow = shapes_of(0xE0B0, 9, 16);
	ASSERT_EQ(arrow.shapes.size(), 2u);
	EXPECT_THAT(std::get<Polyline>(arrow.shapes[1]).points,
			::testing::ElementsAre(SpritePoint{ 0, 0 }, SpritePoint{ 9, 8 }, SpritePoint{ 0, 16 }));

	const auto thin = shapes_of(0xE0B3, 9, 16, 2.4f).all<Polyline>();
	ASSERT_EQ(thin.size(), 1u);
	EXPECT_EQ(thin[0].width, 2.0f) << "outline width: the thickness rounded";
	EXPECT_THAT(thin[0].points, ::testing::ElementsAre(SpritePoint{ 9, 0 }, SpritePoint{ 0, 8 }, SpritePoint{ 9, 16 }));

	// Filled half circle bulging right: 18 points from (0, 0) to (0, 16) through (r, r) and
	// (r, h - r) with r = min(9, 8) = 8, outlined except along the left edge.
	const Recorder half = shapes_of(0xE0B4, 9, 16);
	ASSERT_EQ(half.shapes.size(), 2u);
	const auto &points = std::get<Polygon>(half.shapes[0]).points;
	ASSERT_EQ(points.size(), 18u);
	expect_near(points[0], { 0, 0 });
	expect_near(points[8], { 8, 8 });
	expect_near(points[9], { 8, 8 });
	expect_near(points[17], { 0, 16 });
	EXPECT_EQ(std::get<Polyline>(half.shapes[1]).points.size(), 18u);
	// Bulging left is its mirror image.
	const auto left = shapes_of(0xE0B7, 9, 16).all<Polyline>();
	ASSERT_EQ(left.size(), 1u);
	expect_near(left[0].points[8], { 1, 8 });

	const auto diagonal = shapes_of(0xE0BD, 9, 18).all<Polyline>();
	ASSERT_EQ(diagonal.size(), 1u);
	EXPECT_THAT(diagonal[0].points, ::testing::ElementsAre(SpritePoint{ 9.25f, -0.5f }, SpritePoint{ -0.25f, 18.5f }));
}

TEST(Ranges, EveryProceduralCodePointDrawsAndItsNeighboursDoNot) {
	struct Range {
		uint32_t first, last;
	};
	const Range ranges[] = {
		{ 0x2500, 0x257F },
		{ 0x2580, 0x259F },
		{ 0x25E2, 0x25E5 },
		{ 0x2800, 0x28FF },
		{ 0xE0B0, 0xE0BF },
		{ 0x1FB00, 0x1FB3B },
	};
	for (const Range &r : ranges) {
		for (uint32_t cp = r.first; cp <= r.last; ++cp) {
			bool drawn = false;
			const Recorder shapes = shapes_of(cp, 9, 16, 1, &drawn);
			EXPECT_TRUE(drawn) << std::hex << cp;
			// Everything but the empty braille pattern puts something in the cell.
			EXPECT_EQ(shapes.shapes.empty(), cp == 0x2800) << std::hex << cp;
		}
	}
	for (uint32_t cp : { 0x24FFu, 0x25A0u, 0x25E1u, 0x25E6u, 0x2600u, 0x27FFu, 0x2900u, 0xE0AFu, 0xE0C0u, 0x1FAFFu,
				 0x1FB3Cu, 0x41u, 0u }) {
		bool drawn = true;
		EXPECT_TRUE(shapes_of(cp, 9, 16, 1, &drawn).shapes.empty()) << std::hex << cp;
		EXPECT_FALSE(drawn) << std::hex << cp;
	}
}

TEST(Ranges, RectanglesStayInsideTheCell) {
	for (uint32_t cp = 0x2500; cp <= 0x259F; ++cp) {
		for (const auto &[w, h, t] :
				{ std::tuple{ 9, 16, 1.0f }, std::tuple{ 6, 13, 0.4f }, std::tuple{ 17, 38, 3.0f } }) {
			for (const Rect &r : shapes_of(cp, static_cast<float>(w), static_cast<float>(h), t).rects()) {
				EXPECT_GE(r.x, 0) << std::hex << cp;
				EXPECT_GE(r.y, 0) << std::hex << cp;
				EXPECT_GE(r.w, 0) << std::hex << cp;
				EXPECT_GE(r.h, 0) << std::hex << cp;
				EXPECT_LE(r.x + r.w, w) << std::hex << cp;
				EXPECT_LE(r.y + r.h, h) << std::hex << cp;
			}
		}
	}
}

TEST(Ranges, DegenerateCellsAndThicknessesAreHarmless) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Cell {
		float w, h, t;
	};
	const Cell cells[] = {
		{ 0, 0, 1 },
		{ 1, 1, 1 },
		{ nan, 16, 1 },
		{ 9, nan, nan },
		{ 9, 16, 1e30f },
		{ inf, inf, inf },
		{ -9, -16, -1 },
	};
	for (const Cell &c : cells) {
		for (uint32_t cp : { 0x253Cu, 0x256Cu, 0x2504u, 0x254Eu, 0x256Du, 0x2573u, 0x2588u, 0x2591u, 0x259Fu, 0x25E2u,
					 0x28FFu, 0xE0B4u, 0xE0B9u, 0x1FB14u }) {
			bool drawn = false;
			shapes_of(cp, c.w, c.h, c.t, &drawn);
			EXPECT_TRUE(drawn);
		}
		for (uint32_t style = 0; style <= 6; ++style) {
			Recorder recorder;
			underline_shapes(style, c.w, c.h, c.t, 3, recorder);
		}
	}
}

TEST(Underline, FiveStylesInANinePixelCell) {
	const float w = 9, h = 16, thickness = 1, offset = 13;
	auto rects_of = [&](uint32_t p_style) {
		Recorder recorder;
		underline_shapes(p_style, w, h, thickness, offset, recorder);
		std::vector<std::vector<float>> out;
		for (const Rect &r : recorder.rects()) {
			out.push_back({ r.x, r.y, r.w, r.h });
		}
		return out;
	};
	using Rects = std::vector<std::vector<float>>;
	EXPECT_EQ(rects_of(0), Rects{});
	EXPECT_EQ(rects_of(1), (Rects{ { 0, 13, 9, 1 } }));
	EXPECT_EQ(rects_of(2), (Rects{ { 0, 12, 9, 1 }, { 0, 14, 9, 1 } }));
	// Dots of round(1.414) = 1 pixel, min(ceil(4.5), floor(6), floor(4.5)) = 4 of them.
	EXPECT_EQ(rects_of(4), (Rects{ { 1, 13, 1, 1 }, { 3, 13, 1, 1 }, { 5, 13, 1, 1 }, { 7, 13, 1, 1 } }));
	// Dashes of floor(9 / 3) + 1 = 4: from 0 to 4 and from 8 to 9.
	EXPECT_EQ(rects_of(5), (Rects{ { 0, 13, 4, 1 }, { 8, 13, 1, 1 } }));
	EXPECT_EQ(rects_of(6), Rects{});

	// Curly: one wave of amplitude 9 / pi, moved up to stay inside the cell.
	Recorder curly;
	underline_shapes(3, w, h, thickness, offset, curly);
	const auto wave = curly.all<Polyline>();
	ASSERT_EQ(wave.size(), 1u);
	ASSERT_EQ(wave[0].points.size(), 17u);
	EXPECT_EQ(wave[0].width, thickness);
	const float amplitude = 9.0f / 3.1415927f;
	const float top = h - amplitude - thickness;
	expect_near(wave[0].points[0], { 0, top + amplitude });
	expect_near(wave[0].points[8], { 4.5f, top });
	expect_near(wave[0].points[16], { 9, top + amplitude });
	float highest = h, lowest = 0;
	for (SpritePoint p : wave[0].points) {
		highest = std::min(highest, p.y);
		lowest = std::max(lowest, p.y);
	}
	EXPECT_NEAR(lowest - highest, amplitude, 1e-4f);
}

} // namespace
} // namespace corvane
