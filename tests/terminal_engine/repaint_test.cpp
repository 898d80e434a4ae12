// The repaint of a real State (a real shell on a real pseudo-terminal, the real emulator fed
// escape sequences, the built-in fonts in the stand-in's text server) read back from the canvas
// commands the stand-in records: cell colours with selection and inverse, faint, invisible and
// decorated cells, wide characters painted over both their cells, merged backgrounds, runs,
// clusters, glyphs kept within their cells and symbols kept at full height, random bytes, the
// cursor shapes and the exit veil. No repaint may make the engine refuse a drawing call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "godot/containers.h"
#include "godot/font_classes.h"
#include "godot/interface.h"
#include "godot/text_server.h"
#include "run/text_run.h"
#include "terminal/frame_loop.h"
#include "terminal/repaint.h"
#include "terminal_state_support.h"

namespace corvane_test {
namespace {

using corvane::State;
using standin::DrawCommand;

// Cells of 8 x 16 with the baseline 13 below the cell's top, the decorations 1 thick and the
// underline 15 below the top; the font draws at 14 px.
constexpr corvane::CellMetrics METRICS{ 8, 16, 13, 1, 15 };
constexpr godot::Vector2 SIZE{ 808, 408 };

corvane::StartupOps real_font_ops() {
	corvane::StartupOps ops;
	ops.metrics = &fixed_metrics;
	return ops;
}

standin::Color color_of(corvane::Rgb8 p_rgb, float p_alpha = 1.0f) {
	return { p_rgb.r / 255.0f, p_rgb.g / 255.0f, p_rgb.b / 255.0f, p_alpha };
}

standin::Rect2 cell_rect(int p_col, int p_row, int p_cells = 1) {
	return { { 4.0f + 8.0f * p_col, 4.0f + 16.0f * p_row }, { 8.0f * p_cells, 16.0f } };
}

// The commands of one kind, in order.
std::vector<DrawCommand> of_kind(const std::vector<DrawCommand> &p_commands, const std::string &p_kind) {
	std::vector<DrawCommand> out;
	for (const DrawCommand &command : p_commands) {
		if (command.kind == p_kind) {
			out.push_back(command);
		}
	}
	return out;
}

// Text drawn anywhere: single characters, shaped glyphs and strings.
std::vector<DrawCommand> text_of(const std::vector<DrawCommand> &p_commands) {
	std::vector<DrawCommand> out;
	for (const DrawCommand &command : p_commands) {
		if (command.kind == "char" || command.kind == "glyph" || command.kind == "string") {
			out.push_back(command);
		}
	}
	return out;
}

// The x of everything drawn as text, in order.
std::vector<float> text_xs(const std::vector<DrawCommand> &p_commands) {
	std::vector<float> out;
	for (const DrawCommand &command : text_of(p_commands)) {
		out.push_back(command.position.x);
	}
	return out;
}

// The shapes (rectangles, polygons, polylines) whose first point lies in the given row,
// described with their places relative to the row's top-left cell, so that rows can be compared.
std::vector<std::string> shapes_in_row(const std::vector<DrawCommand> &p_commands, int p_row) {
	const standin::Vector2 corner = cell_rect(0, p_row).position;
	std::vector<std::string> out;
	for (const DrawCommand &command : p_commands) {
		std::vector<standin::Vector2> points = command.points;
		if (command.kind == "rect") {
			points = { command.rect.position, command.rect.size };
		} else if (command.kind != "polyline" && command.kind != "polygon") {
			continue;
		}
		if (points.empty() || points[0].y < corner.y || points[0].y >= corner.y + 16.0f) {
			continue;
		}
		std::ostringstream shape;
		shape << command.kind << " color " << command.color.r << "," << command.color.g << "," << command.color.b << ","
			  << command.color.a << ":";
		for (size_t i = 0; i < points.size(); ++i) {
			// A rectangle's second point is its size.
			const bool size = command.kind == "rect" && i == 1;
			shape << " " << points[i].x - (size ? 0 : corner.x) << "," << points[i].y - (size ? 0 : corner.y);
		}
		out.push_back(shape.str());
	}
	return out;
}

class Repaint : public ::testing::Test {
protected:
	void SetUp() override { g_metrics = METRICS; }

	void TearDown() override {
		state.reset(); // the fonts go before the engine
		// Whatever the screen held, the engine never had to refuse a drawing call.
		EXPECT_THAT(binding.error_lines(), ::testing::IsEmpty());
	}

	State &start(const std::string &p_body = "exec sleep 30") {
		auto started =
				corvane::start_state(request_for(engine, scripts.script("shell", p_body), SIZE), real_font_ops());
		EXPECT_TRUE(started) << (started ? "" : started.error());
		state = started ? std::move(*started) : nullptr;
		if (state) {
			state->has_focus = true;
		}
		return *state;
	}

	void feed(std::string_view p_bytes) {
		ghostty_terminal_vt_write(
				state->emulator.get(), reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
	}

	// Selects the viewport cells from one to the other, both included, on one row.
	void select(uint16_t p_row, uint16_t p_from, uint16_t p_to) {
		GhosttySelection selection{};
		selection.size = sizeof(selection);
		GhosttyPoint point{};
		point.tag = GHOSTTY_POINT_TAG_VIEWPORT;
		point.value.coordinate = { p_from, p_row };
		selection.start.size = sizeof(GhosttyGridRef);
		ASSERT_EQ(ghostty_terminal_grid_ref(state->emulator.get(), point, &selection.start), GHOSTTY_SUCCESS);
		point.value.coordinate = { p_to, p_row };
		selection.end.size = sizeof(GhosttyGridRef);
		ASSERT_EQ(ghostty_terminal_grid_ref(state->emulator.get(), point, &selection.end), GHOSTTY_SUCCESS);
		ASSERT_EQ(ghostty_terminal_set(state->emulator.get(), GHOSTTY_TERMINAL_OPT_SELECTION, &selection),
				GHOSTTY_SUCCESS);
	}

	bool paint() {
		corvane::VtResult<bool> painted = corvane::repaint(*state, SIZE);
		EXPECT_TRUE(painted) << (painted ? "" : painted.error().text());
		return painted && *painted;
	}

	const std::vector<DrawCommand> &commands(godot::RID p_item) {
		static const std::vector<DrawCommand> NONE;
		auto it = engine.canvas_items().find(p_item.id);
		return it == engine.canvas_items().end() ? NONE : it->second.commands;
	}
	const std::vector<DrawCommand> &backgrounds() { return commands(state->bg_item); }
	const std::vector<DrawCommand> &texts() { return commands(state->text_item); }

	const corvane::ColorScheme &scheme() { return state->applied_scheme; }

	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine = binding.engine();
	ScriptDir scripts;
	std::unique_ptr<State> state;
};

TEST_F(Repaint, AnEmptyScreenDrawsOnlyTheCursor) {
	start();
	feed("\x1b[2 q"); // a steady block
	paint();
	EXPECT_THAT(backgrounds(), ::testing::IsEmpty());
	ASSERT_EQ(texts().size(), 1u);
	EXPECT_EQ(texts()[0].kind, "rect");
	EXPECT_EQ(texts()[0].rect, cell_rect(0, 0));
	EXPECT_EQ(texts()[0].color, color_of(scheme().cursor));
	const standin::CanvasItemRecord &bg = engine.canvas_items().at(state->bg_item.id);
	const standin::CanvasItemRecord &text = engine.canvas_items().at(state->text_item.id);
	EXPECT_EQ(bg.clears, 1);
	EXPECT_EQ(text.clears, 1);
}

TEST_F(Repaint, SelectionAndInverseDecideWhichColourFillsTheCellAndWhichDrawsTheText) {
	struct Case {
		const char *what;
		const char *bytes; // one cell at (0, 0)
		bool selected;
		std::optional<int> fill; // palette index, -1 default background, -2 default foreground
		std::optional<int> text; // the same; none when the cell draws no glyph (a space)
		float alpha = 1.0f; // of the text
	};
	// SGR 31 red foreground (palette 1), 42 green background (palette 2), 2 faint.
	const Case cases[] = {
		{ "plain", "\x1b[31mA", false, std::nullopt, 1 },
		{ "selected", "\x1b[31mA", true, 1, -1 },
		{ "selected on a background", "\x1b[31;42mA", true, 1, 2 },
		{ "inverse", "\x1b[7;31;42mA", false, 1, 2 },
		{ "inverse and selected look ordinary", "\x1b[7;31;42mA", true, 2, 1 },
		{ "inverse and selected without a background fill the default", "\x1b[7;31mA", true, -1, 1 },
		{ "an inverse space is a foreground block", "\x1b[7;31m ", false, 1, std::nullopt },
		{ "faint", "\x1b[2;31mA", false, std::nullopt, 1, 0.6f },
		{ "faint and selected: the text stays faint", "\x1b[2;31mA", true, 1, -1, 0.6f },
		{ "faint and inverse: the text stays faint", "\x1b[2;7;31;42mA", false, 1, 2, 0.6f },
		{ "faint, inverse and selected", "\x1b[2;7;31;42mA", true, 2, 1, 0.6f },
	};
	auto resolve = [this](int p_index, float p_alpha = 1.0f) {
		return p_index == -1  ? color_of(scheme().background, p_alpha) :
				p_index == -2 ? color_of(scheme().foreground, p_alpha) :
								color_of(scheme().palette[p_index], p_alpha);
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		feed(c.bytes);
		feed("\x1b[0m\r\n");
		if (c.selected) {
			select(0, 0, 0);
		}
		paint();
		const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
		if (c.fill) {
			ASSERT_EQ(fills.size(), 1u);
			EXPECT_EQ(fills[0].rect, cell_rect(0, 0));
			EXPECT_EQ(fills[0].color, resolve(*c.fill));
			EXPECT_FALSE(fills[0].antialiased);
		} else {
			EXPECT_THAT(fills, ::testing::IsEmpty());
		}
		const std::vector<DrawCommand> drawn = text_of(texts());
		if (!c.text) {
			EXPECT_THAT(drawn, ::testing::IsEmpty());
			state.reset();
			continue;
		}
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(drawn[0].position, (standin::Vector2{ 4, 17 }));
		EXPECT_EQ(drawn[0].color, resolve(*c.text, c.alpha));
		state.reset();
	}
}

TEST_F(Repaint, ASelectedEmptyCellIsFilledWithTheDefaultForeground) {
	start();
	feed("ab\r\n");
	select(0, 1, 3); // "b" and two empty cells
	paint();
	// "b" and the empty cells fill one rectangle of one colour.
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_EQ(fills[0].rect, cell_rect(1, 0, 3));
	EXPECT_EQ(fills[0].color, color_of(scheme().foreground));
	// "a" as it is, "b" in the default background.
	const std::vector<DrawCommand> drawn = text_of(texts());
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].color, color_of(scheme().foreground));
	EXPECT_EQ(drawn[1].color, color_of(scheme().background));
}

// Neighbours of one background colour share one rectangle; cells of that colour with a blank
// cell between them do not, nor do neighbours of other colours or rows.
TEST_F(Repaint, BackgroundsMergeOnlyAcrossNeighboursOfOneColour) {
	struct Case {
		const char *what;
		const char *bytes;
		std::vector<standin::Rect2> rects;
	};
	const Case cases[] = {
		{ "a blank cell between", "\x1b[41mA\x1b[0m \x1b[41mB\x1b[0m", { cell_rect(0, 0), cell_rect(2, 0) } },
		{ "an empty cell between", "\x1b[41mA\x1b[0m\x1b[C\x1b[41mB\x1b[0m", { cell_rect(0, 0), cell_rect(2, 0) } },
		{ "neighbours", "\x1b[41mA B\x1b[0m", { cell_rect(0, 0, 3) } },
		{ "neighbours of two colours", "\x1b[41mA\x1b[42mB\x1b[0m", { cell_rect(0, 0), cell_rect(1, 0) } },
		{ "the end of one row and the start of the next", "\x1b[41m\x1b[K\r\n\x1b[K\x1b[0m",
				{ cell_rect(0, 0, 100), cell_rect(0, 1, 100) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		feed(std::string("\x1b[?25l") + c.bytes + "\r\n");
		paint();
		std::vector<standin::Rect2> rects;
		for (const DrawCommand &fill : of_kind(backgrounds(), "rect")) {
			rects.push_back(fill.rect);
			EXPECT_EQ(fill.color, color_of(scheme().palette[fill.rect == cell_rect(1, 0) ? 2 : 1]));
		}
		EXPECT_EQ(rects, c.rects);
		state.reset();
	}
}

TEST_F(Repaint, FaintTextAndItsStrikethroughAreTranslucentButAnUnderlineOfItsOwnColourIsNot) {
	start();
	state->pixel_size = 16; // 13 - (0.53 x 16 + 1) / 2 = 8.26: the strikethrough is 8 below the top
	feed("\x1b[?25l\x1b[2;9;31mA\x1b[0m\x1b[C\x1b[2;4;58;2;10;20;30;31mB\x1b[0m\r\n");
	paint();
	const standin::Color faint_red = color_of(scheme().palette[1], 0.6f);
	const std::vector<DrawCommand> drawn = text_of(texts());
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].color, faint_red);
	EXPECT_EQ(drawn[1].color, faint_red);
	const std::vector<DrawCommand> lines = of_kind(texts(), "rect");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].rect, (standin::Rect2{ { 4, 4 + 8 }, { 8, 1 } })) << "strikethrough";
	EXPECT_EQ(lines[0].color, faint_red);
	EXPECT_EQ(lines[1].rect, (standin::Rect2{ { 20, 4 + 15 }, { 8, 1 } })) << "underline";
	EXPECT_EQ(lines[1].color, (standin::Color{ 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f }));
}

TEST_F(Repaint, UnderlineColours) {
	struct Case {
		const char *what;
		const char *bytes;
		std::function<standin::Color(const corvane::ColorScheme &)> expected;
	};
	const Case cases[] = {
		{ "palette index", "\x1b[4;58;5;3mA",
				[](const corvane::ColorScheme &p_s) { return color_of(p_s.palette[3]); } },
		{ "palette index on faint text stays opaque", "\x1b[2;4;58;5;3mA",
				[](const corvane::ColorScheme &p_s) { return color_of(p_s.palette[3]); } },
		{ "none: the text colour", "\x1b[4;31mA",
				[](const corvane::ColorScheme &p_s) { return color_of(p_s.palette[1]); } },
		{ "none on faint text: faint too", "\x1b[2;4;31mA",
				[](const corvane::ColorScheme &p_s) { return color_of(p_s.palette[1], 0.6f); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		feed(c.bytes);
		feed("\x1b[0m\r\n\x1b[?25l");
		paint();
		const std::vector<DrawCommand> lines = of_kind(texts(), "rect");
		ASSERT_EQ(lines.size(), 1u);
		EXPECT_EQ(lines[0].rect, (standin::Rect2{ { 4, 19 }, { 8, 1 } }));
		EXPECT_EQ(lines[0].color, c.expected(scheme()));
		state.reset();
	}
}

TEST_F(Repaint, UnderlineStylesReachTheirShapes) {
	start();
	// Double, curly, dotted, dashed.
	feed("\x1b[?25l\x1b[4:2mA\x1b[4:3mB\x1b[4:4mC\x1b[4:5mD\x1b[0m\r\n");
	paint();
	std::vector<std::string> kinds;
	for (const DrawCommand &command : texts()) {
		if (command.kind != "char" && command.kind != "glyph") {
			kinds.push_back(command.kind);
		}
	}
	// Double: two rectangles; curly: a polyline; dotted in an 8-wide cell: 4 dots of 1; dashed: 2.
	EXPECT_THAT(
			kinds, ::testing::ElementsAre("rect", "rect", "polyline", "rect", "rect", "rect", "rect", "rect", "rect"));
	const std::vector<DrawCommand> curly = of_kind(texts(), "polyline");
	ASSERT_EQ(curly.size(), 1u);
	EXPECT_EQ(curly[0].points.front().x, 12.0f);
	EXPECT_EQ(curly[0].points.back().x, 20.0f);
}

TEST_F(Repaint, StrikethroughOffsetFollowsTheFontSizeAndStaysInTheCell) {
	struct Case {
		corvane::CellMetrics metrics;
		int32_t pixel_size;
		float offset;
	};
	const Case cases[] = {
		{ { 8, 16, 13, 1, 15 }, 16, 8 }, // 13 - 4.74 = 8.26
		{ { 8, 16, 13, 1, 15 }, 14, 9 }, // 13 - 4.21 = 8.79
		{ { 8, 16, 13, 2, 15 }, 14, 8 }, // 13 - 4.71 = 8.29
		{ { 8, 16, 13, 1, 15 }, 9, 10 }, // 13 - 2.885 = 10.115
		{ { 8, 16, 1, 1, 15 }, 40, 0 }, // above the cell: at least 0
		{ { 8, 16, 40, 1, 15 }, 14, 15 }, // below it: at most h - t
		{ { 8, 1, 1, 2, 1 }, 14, 0 }, // thinner than the line: the top
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "ascent " << c.metrics.ascent << " px " << c.pixel_size);
		start();
		state->metrics = c.metrics;
		state->pixel_size = c.pixel_size;
		feed("\x1b[?25l\x1b[9mA\x1b[0m\r\n");
		paint();
		const std::vector<DrawCommand> lines = of_kind(texts(), "rect");
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(lines[0].rect.position.y, 4.0f + c.offset);
		EXPECT_EQ(lines[0].rect.size.y, c.metrics.underline_thickness);
		state.reset();
	}
}

TEST_F(Repaint, OverlineIsAtTheTopOfTheCell) {
	start();
	feed("\x1b[?25l \x1b[53;31mA\x1b[0m\r\n");
	paint();
	const std::vector<DrawCommand> lines = of_kind(texts(), "rect");
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].rect, (standin::Rect2{ { 12, 4 }, { 8, 1 } }));
	EXPECT_EQ(lines[0].color, color_of(scheme().palette[1]));
}

TEST_F(Repaint, AnInvisibleCellShowsOnlyItsBackgroundAndEndsTheRun) {
	start();
	feed("\x1b[?25la=\x1b[8;4;9;53;41mc\x1b[0m=e\r\n");
	paint();
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_EQ(fills[0].rect, cell_rect(2, 0));
	EXPECT_EQ(fills[0].color, color_of(scheme().palette[1]));
	// "a=" and "=e" are two runs: the two signs are never shaped together, as "==" (each is
	// shaped alone, the second drawn from the first's); nothing is drawn over the third cell,
	// and no decoration.
	EXPECT_THAT(of_kind(texts(), "rect"), ::testing::IsEmpty());
	EXPECT_THAT(text_xs(texts()), ::testing::ElementsAre(4, 12, 28, 36));
	EXPECT_EQ(engine.font_record().shaped_strings, (std::vector<std::string>{ "=", "a", "e" }));
}

// The font a glyph command drew with.
uint64_t font_rid(const godot::Ref &p_font) {
	return godot::variant_to_rid(*godot::array_get(godot::font_get_rids(p_font), 0))->id;
}

// A cluster is shaped as one string from the cell's origin. A mark that no font has (a Thaana
// sign after a letter, common in binary output) gets a glyph of no font from the shaper: it is
// left out, and the letter is drawn as it is without it, not made smaller for the mark.
TEST_F(Repaint, ACellsClusterIsShapedAsOneStringFromTheCellsOrigin) {
	struct Case {
		const char *what;
		std::string cluster; // drawn in the second cell
		size_t glyphs; // what the shaper makes of it, with a font
	};
	std::string ten_marks = "q";
	for (int i = 0; i < 9; ++i) {
		ten_marks += "\xcc\x81"; // U+0301
	}
	const Case cases[] = {
		// JetBrains Mono has no precomposed q with an acute: a base and a mark moved onto it.
		{ "a letter and a combining mark", "q\xcc\x81", 2 },
		{ "a letter and nine marks, all drawn", ten_marks, 10 },
		{ "a letter and U+07A9", "a\xde\xa9", 1 },
		{ "a letter, an acute and U+07A9", "q\xcc\x81\xde\xa9", 2 },
		{ "a letter and two marks no font has", "o\xde\xa9\xde\xa6", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		engine.set_system_font_lookup(
				[](const std::string &, const std::string &) { return std::vector<std::string>{}; });
		state->pixel_size = 13; // the letter fits the 8-pixel cell as it is
		feed("\x1b[?25l " + c.cluster + "\r\n");
		paint();
		EXPECT_THAT(engine.font_record().shaped_strings, ::testing::Contains(c.cluster));
		const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
		ASSERT_EQ(glyphs.size(), c.glyphs);
		EXPECT_EQ(glyphs[0].position, (standin::Vector2{ 12, 17 })) << "the base at the cell's origin";
		for (const DrawCommand &glyph : glyphs) {
			EXPECT_EQ(glyph.font.id, font_rid(state->font_set->fonts[corvane::FONT_REGULAR]));
			EXPECT_EQ(glyph.font_size, 13);
		}
		if (c.glyphs > 1) {
			// The mark follows its base, where the shaper put it: past the cell's origin.
			EXPECT_GT(glyphs[1].position.x, 12.0f);
		}
		EXPECT_THAT(binding.error_lines(), ::testing::IsEmpty());
		state.reset();
	}
}

// With grapheme clustering on, a flag (two regional indicators), a skin tone and a family
// joined by zero-width joiners are each one cluster over two cells: shaped as one string in the
// colour emoji font, they come out as one glyph.
TEST_F(Repaint, EmojiSequencesOfAClusterAreOneGlyph) {
	const char *sequences[] = {
		"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", // U+1F1E9 U+1F1EA, the flag of Germany
		"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", // U+1F44D U+1F3FD, thumbs up, medium skin tone
		"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", // man, woman, girl
	};
	for (const char *sequence : sequences) {
		SCOPED_TRACE(sequence);
		start();
		state->pixel_size = 12; // so that the glyph fits the two 8-pixel cells as it is
		feed(std::string("\x1b[?25l\x1b[?2027h") + sequence + "x\r\n");
		paint();
		EXPECT_THAT(engine.font_record().shaped_strings, ::testing::Contains(sequence));
		const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
		ASSERT_EQ(glyphs.size(), 2u) << "the sequence's glyph and the x after it";
		EXPECT_EQ(glyphs[0].font.id, font_rid(state->font_set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]));
		EXPECT_EQ(glyphs[0].position, (standin::Vector2{ 4, 17 }));
		EXPECT_EQ(glyphs[1].position, (standin::Vector2{ 20, 17 })) << "the x in the third cell";
		state.reset();
	}
}

// U+2764, U+263A and U+2714 take one cell, but the emoji fonts, which the lookup chooses for
// some of them, draw them about two cells wide: each comes from a font of the set that draws it
// within its cell, at the full size.
TEST_F(Repaint, ANarrowCellsGlyphStaysInItsCell) {
	start();
	state->metrics.cell_width = 9; // as wide as the font's cells at 14 px
	feed("\x1b[?25l\xe2\x9d\xa4 \xe2\x98\xba \xe2\x9c\x94\r\n");
	paint();
	const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
	ASSERT_EQ(glyphs.size(), 3u);
	const uint32_t symbols[] = { 0x2764, 0x263A, 0x2714 };
	bool lookup_too_wide = false;
	for (size_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(i);
		const godot::Ref chosen = corvane::font_for_code_point(*state->font_set, symbols[i], 0, false);
		ASSERT_TRUE(chosen);
		const bool chosen_too_wide = godot::font_get_char_size(chosen, symbols[i], 14).x > 9.0f;
		lookup_too_wide = lookup_too_wide || chosen_too_wide;
		const godot::Ref *used = nullptr;
		for (const godot::Ref &font : state->font_set->fonts) {
			used = font_rid(font) == glyphs[i].font.id ? &font : used;
		}
		ASSERT_NE(used, nullptr) << "a font of the set";
		EXPECT_LE(godot::font_get_char_size(*used, symbols[i], 14).x, 9.0f) << "it draws the symbol within the cell";
		if (chosen_too_wide) {
			EXPECT_FALSE(*used == chosen);
		}
		EXPECT_EQ(glyphs[i].font_size, 14);
		EXPECT_EQ(glyphs[i].position, (standin::Vector2{ 4.0f + 18.0f * static_cast<float>(i), 17 }));
	}
	EXPECT_TRUE(lookup_too_wide) << "the lookup gives a font too wide for one of them";
}

// U+2103 and U+2109 take one cell, but only the system's sans-serif font has them, about two
// cells wide. They keep their full size: drawn over the next cell when it is blank, else condensed
// across into their own cell at full height; never made smaller. An underline stays in the cell.
TEST_F(Repaint, ASymbolWiderThanItsCellKeepsItsFullHeight) {
	struct Case {
		const char *what;
		const char *bytes; // the symbol in column `col` of row 0
		int col;
		bool condensed;
		bool cursor = false; // the cursor shows, after the bytes
		bool underlined = false;
	};
	const Case cases[] = {
		{ "a space after it", "x\xe2\x84\x83 y", 1, false },
		{ "an empty cell after it", "x\xe2\x84\x83\x1b[Cy", 1, false },
		{ "a letter after it", "x\xe2\x84\x83y", 1, true },
		{ "another symbol after it", "x\xe2\x84\x83\xe2\x84\x89", 1, true },
		{ "the cursor after it", "x\xe2\x84\x83", 1, true, true },
		{ "the last column", "\x1b[100G\xe2\x84\x83", 99, true },
		{ "underlined, a space after it", "x\x1b[4m\xe2\x84\x83\x1b[0m y", 1, false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		feed(std::string(c.cursor ? "" : "\x1b[?25l") + c.bytes);
		paint();
		const godot::Ref font = corvane::font_for_code_point(*state->font_set, 0x2103, 0, false);
		ASSERT_TRUE(font);
		const float advance = godot::font_get_char_size(font, 0x2103, 14).x;
		ASSERT_GT(advance, 8.0f) << "wider than its cell";
		ASSERT_LE(advance, 16.0f) << "within two cells";
		const float x = cell_rect(c.col, 0).position.x;
		const std::vector<DrawCommand> &drawn = texts();
		size_t at = drawn.size();
		for (size_t i = 0; i < drawn.size(); ++i) {
			if (drawn[i].kind == "glyph" && drawn[i].font.id == font_rid(font) && at == drawn.size()) {
				at = i;
			}
		}
		ASSERT_LT(at, drawn.size()) << "the symbol is drawn";
		EXPECT_EQ(drawn[at].font_size, 14) << "at full size";
		EXPECT_EQ(drawn[at].position, (standin::Vector2{ x, 17 }));
		const std::vector<DrawCommand> transforms = of_kind(drawn, "transform");
		if (!c.condensed) {
			EXPECT_THAT(transforms, ::testing::IsEmpty());
		} else {
			ASSERT_GE(transforms.size(), 2u);
			ASSERT_GE(at, 1u);
			const DrawCommand &condense = drawn[at - 1];
			ASSERT_EQ(condense.kind, "transform");
			ASSERT_EQ(condense.points.size(), 3u) << "the x axis, the y axis and the origin";
			// x' = s x + (1 - s) x0: the cell's left edge stays, the symbol's advance becomes one
			// cell; nothing changes up and down.
			const float scale = condense.points[0].x;
			EXPECT_NEAR(scale, 8.0f / advance, 1e-4);
			EXPECT_EQ(condense.points[0].y, 0.0f);
			EXPECT_EQ(condense.points[1], (standin::Vector2{ 0, 1 }));
			EXPECT_NEAR(condense.points[2].x, x * (1.0f - scale), 1e-3);
			EXPECT_EQ(condense.points[2].y, 0.0f);
			// The commands after the symbol's are drawn as they are again.
			const DrawCommand &back = drawn[at + 1];
			ASSERT_EQ(back.kind, "transform");
			EXPECT_EQ(back.points, (std::vector<standin::Vector2>{ { 1, 0 }, { 0, 1 }, { 0, 0 } }));
		}
		const std::vector<DrawCommand> lines = of_kind(drawn, "rect");
		if (c.underlined) {
			ASSERT_EQ(lines.size(), 1u);
			EXPECT_EQ(lines[0].rect, (standin::Rect2{ { x, 19 }, { 8, 1 } })) << "in the symbol's cell";
		}
		state.reset();
	}
}

// Under a block cursor the symbol is drawn condensed into its cell, and again so over the block.
TEST_F(Repaint, ASymbolWiderThanItsCellUnderABlockCursorStaysInTheBlock) {
	start();
	feed("\xe2\x84\x83 \r\x1b[2 q");
	paint();
	const std::vector<DrawCommand> transforms = of_kind(texts(), "transform");
	ASSERT_EQ(transforms.size(), 4u) << "condensed once in the cell and once over the block";
	ASSERT_EQ(transforms[0].points.size(), 3u);
	EXPECT_EQ(transforms[0].points, transforms[2].points);
	EXPECT_LT(transforms[0].points[0].x, 1.0f);
	const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
	ASSERT_EQ(glyphs.size(), 2u);
	EXPECT_EQ(glyphs[1].position, glyphs[0].position);
	EXPECT_EQ(glyphs[1].font_size, 14);
	EXPECT_EQ(glyphs[1].color, color_of(scheme().background));
}

TEST_F(Repaint, AWideCharacterIsDrawnOnceFromItsFirstCellAndItsSecondHalfHasOnlyABackground) {
	start();
	state->pixel_size = 12; // the face fits its two 8-pixel cells as it is
	feed("\x1b[?25l\x1b[41m\xf0\x9f\x98\x80\x1b[0m\r\n"); // U+1F600 on red
	paint();
	// Both cells are red: one rectangle.
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_EQ(fills[0].rect, cell_rect(0, 0, 2));
	const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
	ASSERT_EQ(glyphs.size(), 1u);
	EXPECT_EQ(glyphs[0].position, (standin::Vector2{ 4, 17 }));
	EXPECT_EQ(glyphs[0].font_size, 12);
	EXPECT_EQ(engine.font_record().shaped_strings, std::vector<std::string>{ "\xf0\x9f\x98\x80" });
	// The wide cell takes the colour emoji font.
	EXPECT_EQ(glyphs[0].font.id, font_rid(state->font_set->fonts[corvane::FONT_NOTO_COLOR_EMOJI]));
}

// Random bytes, as `cat` of a binary file gives, leave the screen full of control pictures,
// replacement characters, marks on odd bases and characters no font has: every one of them is
// drawn with a font or not at all.
TEST_F(Repaint, RandomBytesDrawNothingWithoutAFont) {
	start();
	engine.set_system_font_lookup([](const std::string &, const std::string &) { return std::vector<std::string>{}; });
	std::mt19937 random(20240611);
	std::uniform_int_distribution<int> byte(0, 255);
	for (int screen = 0; screen < 8; ++screen) {
		std::string bytes(16384, '\0');
		for (char &b : bytes) {
			b = static_cast<char>(byte(random));
		}
		feed(bytes);
		feed("\x1b[0m\x1b[?1049l"); // back to the main screen, whatever the bytes asked for
		paint();
		paint(); // after the searches the repaint settled
		SCOPED_TRACE(screen);
		EXPECT_THAT(binding.error_lines(), ::testing::IsEmpty());
		EXPECT_FALSE(of_kind(texts(), "glyph").empty());
	}
}

// A wide character's attributes cover both its cells, as xterm draws them: its inverse video,
// underlines of every style and colour, strikethrough and overline are those of two narrow
// characters with the same attributes, in the background and on top of the text alike.
TEST_F(Repaint, AWideCharactersAttributesAreThoseOfTwoNarrowCells) {
	const char *const attributes[] = {
		"7", // inverse
		"7;31;42", // inverse of colours
		"41", // a background colour
		"4", // single underline
		"4:2", // double
		"4:3", // curly
		"4:4", // dotted
		"4:5", // dashed
		"4;58;2;200;100;50", // an underline of its own colour
		"4:3;58;5;3", // a curly underline in a palette colour
		"9", // strikethrough
		"53", // overline
		"2;7;4;9;53", // faint, inverse and every line at once
		"8;7", // invisible: the inverse background only
	};
	const char *const wide_characters[] = {
		"\xe6\x97\xa5", // U+65E5, an ideograph
		"\xf0\x9f\x98\x80", // U+1F600, an emoji
		"\xef\xbc\xa1", // U+FF21, a fullwidth letter
	};
	for (const char *wide : wide_characters) {
		for (const char *sgr : attributes) {
			SCOPED_TRACE(testing::Message() << wide << " with SGR " << sgr);
			start();
			const std::string on = std::string("\x1b[") + sgr + "m";
			feed("\x1b[?25l" + on + wide + "\x1b[0m\r\n" + on + "AB\x1b[0m\r\n");
			paint();
			const std::vector<std::string> narrow_back = shapes_in_row(backgrounds(), 1);
			const std::vector<std::string> narrow_top = shapes_in_row(texts(), 1);
			ASSERT_FALSE(narrow_back.empty() && narrow_top.empty());
			EXPECT_EQ(shapes_in_row(backgrounds(), 0), narrow_back) << "backgrounds";
			EXPECT_EQ(shapes_in_row(texts(), 0), narrow_top) << "decorations";
			state.reset();
		}
	}
}

// A selection that takes either half of a wide character selects all of it (selected and
// inverse together look ordinary, and fill both cells).
TEST_F(Repaint, ASelectionOfEitherHalfOfAWideCharacterTakesBothCells) {
	struct Case {
		const char *what;
		const char *sgr;
		uint16_t from;
		uint16_t to;
		bool inverse;
	};
	const Case cases[] = {
		{ "the left half", "0", 1, 1, false },
		{ "the right half", "0", 2, 2, false },
		{ "the right half and the cell after", "0", 2, 3, false },
		{ "the left half, inverse", "7", 1, 1, true },
		{ "the right half, inverse", "7", 2, 2, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		// "a", U+65E5 in columns 1 and 2, "b".
		feed(std::string("\x1b[?25la\x1b[") + c.sgr + "m\xe6\x97\xa5\x1b[0mb\r\n");
		select(0, c.from, c.to);
		paint();
		const standin::Color fill = c.inverse ? color_of(scheme().background) : color_of(scheme().foreground);
		const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
		ASSERT_FALSE(fills.empty());
		EXPECT_EQ(fills[0].rect, cell_rect(1, 0, c.to == 3 ? 3 : 2));
		EXPECT_EQ(fills[0].color, fill);
		EXPECT_EQ(fills.size(), 1u);
		state.reset();
	}
}

TEST_F(Repaint, LineArtIsDrawnAsShapesInTheCell) {
	start();
	feed("\x1b[?25l\xe2\x94\x80\xe2\x96\x88\r\n"); // U+2500, U+2588
	paint();
	EXPECT_THAT(text_of(texts()), ::testing::IsEmpty());
	const std::vector<DrawCommand> shapes = of_kind(texts(), "rect");
	ASSERT_EQ(shapes.size(), 3u);
	// The light line's right and left arms meet in the middle and reach both edges.
	EXPECT_EQ(shapes[0].rect, (standin::Rect2{ { 4 + 3, 4 + 7 }, { 5, 1 } }));
	EXPECT_EQ(shapes[1].rect, (standin::Rect2{ { 4, 4 + 7 }, { 4, 1 } }));
	EXPECT_EQ(shapes[2].rect, cell_rect(1, 0)) << "the full block";
	for (const DrawCommand &shape : shapes) {
		EXPECT_EQ(shape.color, color_of(scheme().foreground));
	}
}

TEST_F(Repaint, RunsBreakAtColourStyleAndTheCursorAndAreShapedOncePerScreen) {
	start();
	// Every break falls inside a pair that would join: "->" across a change to bold, "==" across
	// a change of colour, "->" around the cursor (a block on the hyphen, drawn on its own and
	// again over the block). Uppercase letters beside a sign are shaped with it: the stretches
	// show where the runs ended ("A->B", "==C" and "X->Y" would be one run each).
	feed("A-\x1b[1m>B\x1b[0m=\x1b[32m=C\x1b[0m X->Y\x1b[1;10H");
	paint();
	EXPECT_EQ(engine.font_record().shaped_strings, (std::vector<std::string>{ "A-", ">B", "=", "=C", "X", "-", ">Y" }));
	const std::vector<DrawCommand> drawn = text_of(texts());
	for (const DrawCommand &command : drawn) {
		EXPECT_EQ(command.kind, "glyph");
	}
	EXPECT_THAT(text_xs(texts()), ::testing::ElementsAre(4, 12, 20, 28, 36, 44, 52, 68, 76, 84, 92, 76));
	ASSERT_EQ(drawn.size(), 12u);
	EXPECT_EQ(drawn[2].font.id, font_rid(state->font_set->fonts[corvane::FONT_BOLD])) << "> is bold";
	EXPECT_EQ(drawn[5].color, color_of(scheme().palette[2])) << "the second = is green";
	// An unchanged screen shapes nothing more.
	paint();
	EXPECT_EQ(engine.font_record().shaped_strings.size(), 7u);
	EXPECT_EQ(text_of(texts()).size(), 12u);
}

TEST_F(Repaint, WithoutLigaturesEveryCharacterIsDrawnAlone) {
	start();
	state->ligatures_on = false;
	feed("\x1b[?25la->b\r\n");
	paint();
	// Each character shaped alone, never a pair: the hyphen and the sign keep their own glyphs.
	EXPECT_EQ(engine.font_record().shaped_strings, (std::vector<std::string>{ "a", "-", ">", "b" }));
	const std::vector<DrawCommand> glyphs = of_kind(texts(), "glyph");
	ASSERT_EQ(glyphs.size(), 4u);
	EXPECT_THAT(text_xs(texts()), ::testing::ElementsAre(4, 12, 20, 28));
	const godot::Ref server = godot::text_server_primary();
	const godot::Array rids = godot::font_get_rids(state->font_set->fonts[corvane::FONT_REGULAR]);
	EXPECT_EQ(glyphs[1].glyph_index, corvane::shape_text(server, "-", rids, 14).at(0).index);
	EXPECT_NE(glyphs[1].glyph_index, corvane::shape_text(server, "->", rids, 14).at(0).index);
}

struct CursorCase {
	const char *what;
	const char *bytes; // the screen, the cursor style and the cursor's place
	std::vector<standin::Rect2> rects;
	bool redrawn; // the character under a block drawn again in the background colour
};

TEST_F(Repaint, CursorShapesFollowTheStyleTheShellAsksFor) {
	const CursorCase cases[] = {
		{ "bar", "A\r\x1b[5 q", { { { 3, 4 }, { 1, 16 } } }, false },
		{ "steady bar", "A\r\x1b[6 q", { { { 3, 4 }, { 1, 16 } } }, false },
		{ "block", "A\r\x1b[2 q", { cell_rect(0, 0) }, true },
		{ "blinking block", "A\r\x1b[1 q", { cell_rect(0, 0) }, true },
		{ "underline", "A\r\x1b[4 q", { { { 4, 19 }, { 8, 1 } } }, false },
		{ "block on an empty cell", "\x1b[2 q", { cell_rect(0, 0) }, false },
		{ "block on an invisible cell", "\x1b[8mA\x1b[0m\r\x1b[2 q", { cell_rect(0, 0) }, false },
		{ "block on a wide character", "\xf0\x9f\x98\x80\r\x1b[2 q", { cell_rect(0, 0, 2) }, true },
		{ "block on a wide character's right half", "\xf0\x9f\x98\x80\x1b[2G\x1b[2 q", { cell_rect(0, 0, 2) }, true },
		{ "underline on a wide character", "\xf0\x9f\x98\x80\r\x1b[4 q", { { { 4, 19 }, { 16, 1 } } }, false },
		{ "bar on the third row", "\r\n\r\n\x1b[5 q", { { { 3, 36 }, { 1, 16 } } }, false },
	};
	for (const CursorCase &c : cases) {
		SCOPED_TRACE(c.what);
		start();
		feed(c.bytes);
		paint();
		const standin::Color cursor = color_of(scheme().cursor);
		std::vector<standin::Rect2> rects;
		size_t first = texts().size();
		for (size_t i = 0; i < texts().size(); ++i) {
			if (texts()[i].kind == "rect" && texts()[i].color == cursor) {
				first = std::min(first, i);
				rects.push_back(texts()[i].rect);
			}
		}
		EXPECT_EQ(rects, c.rects);
		// What comes after the cursor: the character again, as the cell drew it, in the background
		// colour.
		const std::vector<DrawCommand> after(
				texts().begin() + static_cast<long>(std::min(first + c.rects.size(), texts().size())), texts().end());
		if (c.redrawn) {
			ASSERT_EQ(after.size(), 1u);
			const DrawCommand own = text_of(texts()).front();
			EXPECT_EQ(after[0].kind, "glyph");
			EXPECT_EQ(after[0].glyph_index, own.glyph_index);
			EXPECT_EQ(after[0].font, own.font);
			EXPECT_EQ(after[0].font_size, own.font_size);
			EXPECT_EQ(after[0].position, own.position);
			EXPECT_GE(after[0].position.x, 4.0f);
			EXPECT_EQ(after[0].color, color_of(scheme().background));
		} else {
			EXPECT_THAT(after, ::testing::IsEmpty());
		}
		state.reset();
	}
}

TEST_F(Repaint, WithoutFocusOfTheControlOrItsWindowTheCursorIsAHollowBlock) {
	struct Case {
		bool control;
		bool window;
		size_t rects;
	};
	const Case cases[] = { { true, true, 1 }, { false, true, 4 }, { true, false, 4 }, { false, false, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "control " << c.control << " window " << c.window);
		start();
		feed("A\r\x1b[2 q");
		state->has_focus = c.control;
		state->window_focused = c.window;
		paint();
		const std::vector<DrawCommand> rects = of_kind(texts(), "rect");
		ASSERT_EQ(rects.size(), c.rects);
		if (c.rects == 4) {
			EXPECT_EQ(rects[0].rect, (standin::Rect2{ { 4, 4 }, { 8, 1 } }));
			EXPECT_EQ(rects[1].rect, (standin::Rect2{ { 4, 19 }, { 8, 1 } }));
			EXPECT_EQ(rects[2].rect, (standin::Rect2{ { 4, 5 }, { 1, 14 } }));
			EXPECT_EQ(rects[3].rect, (standin::Rect2{ { 11, 5 }, { 1, 14 } }));
			// The character is not drawn again: it shows through the frame.
			EXPECT_EQ(text_of(texts()).size(), 1u);
		}
		state.reset();
	}
}

TEST_F(Repaint, AHollowCursorOnAWideCharacterFramesBothCells) {
	start();
	feed("\xf0\x9f\x98\x80\r");
	state->window_focused = false;
	paint();
	const std::vector<DrawCommand> rects = of_kind(texts(), "rect");
	ASSERT_EQ(rects.size(), 4u);
	EXPECT_EQ(rects[0].rect, (standin::Rect2{ { 4, 4 }, { 16, 1 } }));
	EXPECT_EQ(rects[3].rect, (standin::Rect2{ { 19, 5 }, { 1, 14 } }));
}

TEST_F(Repaint, AHiddenCursorOrOneScrolledOutOfViewIsNotDrawn) {
	start();
	feed("A\x1b[?25l\x1b[2 q");
	paint();
	EXPECT_THAT(of_kind(texts(), "rect"), ::testing::IsEmpty());
	feed("\x1b[?25h");
	for (int i = 0; i < 40; ++i) {
		feed("line\r\n");
	}
	GhosttyTerminalScrollViewport up{};
	up.tag = GHOSTTY_SCROLL_VIEWPORT_DELTA;
	up.value.delta = -30;
	ghostty_terminal_scroll_viewport(state->emulator.get(), up);
	paint();
	EXPECT_THAT(of_kind(texts(), "rect"), ::testing::IsEmpty());
}

TEST_F(Repaint, AfterTheExitTheCursorIsGoneAndAVeilCarriesTheCentredNotice) {
	start("printf 'done'; exit 0");
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!state->child_exited && std::chrono::steady_clock::now() < deadline) {
		corvane::FrameInput input;
		input.size = SIZE;
		input.delta = 0.02;
		corvane::run_frame(*state, input);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	ASSERT_TRUE(state->child_exited);
	paint();
	const std::vector<DrawCommand> &drawn = texts();
	ASSERT_GE(drawn.size(), 2u);
	// "done" as one run, then the veil and the notice last; no cursor.
	EXPECT_THAT(of_kind(drawn, "glyph").size(), 4u);
	const DrawCommand &veil = drawn[drawn.size() - 2];
	EXPECT_EQ(veil.kind, "rect");
	EXPECT_EQ(veil.rect, (standin::Rect2{ { 0, 0 }, { 808, 408 } }));
	EXPECT_EQ(veil.color, (standin::Color{ 0, 0, 0, 0.55f }));
	EXPECT_EQ(of_kind(drawn, "rect").size(), 1u);
	const DrawCommand &notice = drawn.back();
	EXPECT_EQ(notice.kind, "string");
	EXPECT_EQ(notice.text, "[process exited]");
	EXPECT_EQ(notice.font_size, 14);
	EXPECT_EQ(notice.color, (standin::Color{ 1, 1, 1, 1 }));
	EXPECT_EQ(notice.font_object,
			godot::gdi().object_get_instance_id(state->font_set->fonts[corvane::FONT_REGULAR].get()));
	const godot::Vector2 text_size =
			godot::font_get_string_size(state->font_set->fonts[corvane::FONT_REGULAR], "[process exited]", 14);
	ASSERT_GT(text_size.x, 50.0f);
	EXPECT_FLOAT_EQ(notice.position.x, (808.0f - text_size.x) / 2.0f);
	EXPECT_EQ(notice.position.y, 204.0f);
}

TEST_F(Repaint, AChangedDefaultBackgroundIsReportedOnce) {
	start();
	const godot::Color before = state->background_color;
	EXPECT_FALSE(paint()) << "the start-up scheme is what the emulator has";
	feed("\x1b]11;rgb:10/20/30\x1b\\");
	EXPECT_TRUE(paint());
	EXPECT_EQ(state->background_color.r, 0x10 / 255.0f);
	EXPECT_EQ(state->background_color.g, 0x20 / 255.0f);
	EXPECT_EQ(state->background_color.b, 0x30 / 255.0f);
	EXPECT_EQ(state->background_color.a, 1.0f);
	EXPECT_NE(state->background_color.r, before.r);
	EXPECT_FALSE(paint());
}

TEST_F(Repaint, AFailedRepaintKeepsTheBackgroundChangeForTheNextOne) {
	start();
	feed("\x1b]11;rgb:10/20/30\x1b\\A");
	const godot::Color before = state->background_color;
	corvane::RowCellsHandle cells = std::move(state->row_cells); // the rows cannot be read
	corvane::VtResult<bool> failed = corvane::repaint(*state, SIZE);
	ASSERT_FALSE(failed);
	EXPECT_EQ(failed.error().text(), "invalid value");
	EXPECT_EQ(state->background_color.r, before.r);
	state->row_cells = std::move(cells);
	EXPECT_TRUE(paint());
	EXPECT_EQ(state->background_color.r, 0x10 / 255.0f);
}

} // namespace
} // namespace corvane_test
