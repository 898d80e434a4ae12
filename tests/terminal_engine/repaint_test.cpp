// The repaint of a real State (a real shell on a real pseudo-terminal, the real emulator fed
// escape sequences, the built-in fonts in the stand-in's text server) read back from the canvas
// commands the stand-in records: cell colours with selection and inverse, faint, invisible and
// decorated cells, runs and single glyphs, the cursor shapes and the exit veil.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "godot/font_classes.h"
#include "godot/interface.h"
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
constexpr uint32_t GRINNING_FACE = 0x1F600; // wide; the colour emoji font has it
constexpr uint32_t COMBINING_ACUTE = 0x301;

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

class Repaint : public ::testing::Test {
protected:
	void SetUp() override { g_metrics = METRICS; }

	void TearDown() override {
		state.reset(); // the fonts go before the engine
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
		int text; // the same
	};
	// SGR 31 red foreground (palette 1), 42 green background (palette 2).
	const Case cases[] = {
		{ "plain", "\x1b[31mA", false, std::nullopt, 1 },
		{ "selected", "\x1b[31mA", true, 1, -1 },
		{ "selected on a background", "\x1b[31;42mA", true, 1, 2 },
		{ "inverse", "\x1b[7;31;42mA", false, 1, 2 },
		{ "inverse and selected look ordinary", "\x1b[7;31;42mA", true, 2, 1 },
		{ "inverse and selected without a background fill the default", "\x1b[7;31mA", true, -1, 1 },
		{ "an inverse space is a foreground block", "\x1b[7;31m ", false, 1, -1 },
	};
	auto resolve = [this](int p_index) {
		return p_index == -1  ? color_of(scheme().background) :
				p_index == -2 ? color_of(scheme().foreground) :
								color_of(scheme().palette[p_index]);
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
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(drawn[0].position, (standin::Vector2{ 4, 17 }));
		EXPECT_EQ(drawn[0].color, resolve(c.text));
		state.reset();
	}
}

TEST_F(Repaint, ASelectedEmptyCellIsFilledWithTheDefaultForeground) {
	start();
	feed("ab\r\n");
	select(0, 1, 3); // "b" and two empty cells
	paint();
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 3u);
	EXPECT_EQ(fills[0].rect, cell_rect(1, 0));
	EXPECT_EQ(fills[0].color, color_of(scheme().foreground));
	EXPECT_EQ(fills[1].rect, cell_rect(2, 0));
	EXPECT_EQ(fills[1].color, color_of(scheme().foreground));
	EXPECT_EQ(fills[2].rect, cell_rect(3, 0));
	// "a" as it is, "b" in the default background.
	const std::vector<DrawCommand> drawn = text_of(texts());
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].color, color_of(scheme().foreground));
	EXPECT_EQ(drawn[1].color, color_of(scheme().background));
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
	feed("\x1b[?25lab\x1b[8;4;9;53;41mc\x1b[0mde\r\n");
	paint();
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_EQ(fills[0].rect, cell_rect(2, 0));
	EXPECT_EQ(fills[0].color, color_of(scheme().palette[1]));
	// "ab" and "de" are two runs; nothing is drawn over the third cell, and no decoration.
	EXPECT_THAT(of_kind(texts(), "rect"), ::testing::IsEmpty());
	EXPECT_THAT(text_xs(texts()), ::testing::ElementsAre(4, 12, 28, 36));
	EXPECT_EQ(engine.font_record().shaped_strings, (std::vector<std::string>{ "ab", "de" }));
}

TEST_F(Repaint, ClustersDrawTheirFirstEightCodePointsAtOneOrigin) {
	struct Case {
		size_t marks;
		size_t drawn;
	};
	for (const Case c : { Case{ 1, 2 }, Case{ 9, 8 } }) {
		SCOPED_TRACE(c.marks);
		start();
		std::string bytes = "\x1b[?25le";
		for (size_t i = 0; i < c.marks; ++i) {
			bytes += "\xcc\x81"; // U+0301
		}
		feed(bytes + "\r\n");
		paint();
		const std::vector<DrawCommand> chars = of_kind(texts(), "char");
		ASSERT_EQ(chars.size(), c.drawn);
		EXPECT_EQ(chars[0].code_point, static_cast<uint32_t>('e'));
		for (const DrawCommand &drawn : chars) {
			EXPECT_EQ(drawn.position, (standin::Vector2{ 4, 17 }));
		}
		EXPECT_EQ(chars[1].code_point, COMBINING_ACUTE);
		state.reset();
	}
}

TEST_F(Repaint, AWideCharacterIsDrawnOnceFromItsFirstCellAndItsSecondHalfHasOnlyABackground) {
	start();
	feed("\x1b[?25l\x1b[41m\xf0\x9f\x98\x80\x1b[0m\r\n"); // U+1F600 on red
	paint();
	const std::vector<DrawCommand> fills = of_kind(backgrounds(), "rect");
	ASSERT_EQ(fills.size(), 2u);
	EXPECT_EQ(fills[0].rect, cell_rect(0, 0));
	EXPECT_EQ(fills[1].rect, cell_rect(1, 0));
	const std::vector<DrawCommand> chars = of_kind(texts(), "char");
	ASSERT_EQ(chars.size(), 1u);
	EXPECT_EQ(chars[0].code_point, GRINNING_FACE);
	EXPECT_EQ(chars[0].position, (standin::Vector2{ 4, 17 }));
	// The wide cell takes the colour emoji font.
	EXPECT_EQ(engine.class_of(chars[0].font_object), "FontFile");
	EXPECT_EQ(chars[0].font_object,
			godot::gdi().object_get_instance_id(state->font_set->fonts[corvane::FONT_NOTO_COLOR_EMOJI].get()));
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
	feed("abc\x1b[1mdef\x1b[0mghi\x1b[32mjk\x1b[0m\x1b[1;5H");
	// The cursor (a block) stands on "e": "d" and "f" are single characters around it, and
	// "e" is drawn again over the block.
	paint();
	EXPECT_EQ(engine.font_record().shaped_strings, (std::vector<std::string>{ "abc", "ghi", "jk" }));
	std::vector<std::string> kinds;
	for (const DrawCommand &command : text_of(texts())) {
		kinds.push_back(command.kind);
	}
	EXPECT_THAT(kinds,
			::testing::ElementsAre("glyph", "glyph", "glyph", "char", "char", "char", "glyph", "glyph", "glyph",
					"glyph", "glyph", "char"));
	EXPECT_THAT(text_xs(texts()), ::testing::ElementsAre(4, 12, 20, 28, 36, 44, 52, 60, 68, 76, 84, 36));
	// An unchanged screen shapes nothing more.
	paint();
	EXPECT_EQ(engine.font_record().shaped_strings.size(), 3u);
	EXPECT_EQ(text_of(texts()).size(), 12u);
}

TEST_F(Repaint, WithoutLigaturesEveryCharacterIsDrawnAlone) {
	start();
	state->ligatures_on = false;
	feed("\x1b[?25la->b\r\n");
	paint();
	EXPECT_THAT(engine.font_record().shaped_strings, ::testing::IsEmpty());
	const std::vector<DrawCommand> chars = of_kind(texts(), "char");
	ASSERT_EQ(chars.size(), 4u);
	EXPECT_EQ(chars[1].code_point, static_cast<uint32_t>('-'));
	EXPECT_EQ(chars[1].position, (standin::Vector2{ 12, 17 }));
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
		// What comes after the cursor: the character again, in the background colour.
		const std::vector<DrawCommand> after(
				texts().begin() + static_cast<long>(std::min(first + c.rects.size(), texts().size())), texts().end());
		if (c.redrawn) {
			ASSERT_EQ(after.size(), 1u);
			EXPECT_EQ(after[0].kind, "char");
			EXPECT_EQ(after[0].position, (standin::Vector2{ 4, 17 }));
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
