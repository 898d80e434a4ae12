// What a running Terminal of the real add-on draws in the stand-in engine: a real shell's
// output on the text item, the control's own background redrawn once when the shell changes
// the default background, and the veil once the shell has exited.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "terminal_fixture.h"

namespace corvane_test {
namespace {

using standin::DrawCommand;
using standin::ObjectId;

bool shaped(standin::Engine &p_engine, const std::string &p_text) {
	const std::vector<std::string> &texts = p_engine.font_record().shaped_strings;
	return std::find(texts.begin(), texts.end(), p_text) != texts.end();
}

// The glyphs the last repaint drew on the text item.
size_t glyphs_drawn(TerminalWorld &p_world, ObjectId p_terminal) {
	const auto text = p_world.text_item(p_terminal);
	if (!text) {
		return 0;
	}
	return static_cast<size_t>(std::count_if(text->commands.begin(), text->commands.end(),
			[](const DrawCommand &p_command) { return p_command.kind == "glyph"; }));
}

const standin::CanvasItemRecord &own_item(standin::Engine &p_engine, ObjectId p_control) {
	return p_engine.canvas_items().at(p_engine.canvas_item_of(p_control).id);
}

// The colour `_draw` filled the control with last; black when it drew nothing.
standin::Color drawn_background(standin::Engine &p_engine, ObjectId p_control) {
	const standin::CanvasItemRecord &item = own_item(p_engine, p_control);
	return item.commands.empty() ? standin::Color{ 0, 0, 0, 0 } : item.commands.back().color;
}

TEST(TerminalRepaint, ANewDefaultBackgroundRedrawsTheControlOnce) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const std::string go = world.scratch().path() + "/go";
	const ObjectId terminal = world.make_terminal(world.scratch().script("shell",
			"printf 'hello'\nwhile [ ! -e '" + go +
					"' ]; do sleep 0.01; done\nprintf '\\033]11;rgb:10/20/30\\033\\\\'\n"
					"for c in a b c; do sleep 0.05; printf $c; done\nexec sleep 30"));
	world.start(terminal);
	ASSERT_TRUE(world.step_until([&] { return glyphs_drawn(world, terminal) == 5; })) << "hello";
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02);
	}
	const standin::Color before = drawn_background(engine, terminal);
	const size_t redraws = world.emissions_of(terminal, "draw").size();
	ASSERT_EQ(own_item(engine, terminal).commands.size(), 1u);
	EXPECT_EQ(own_item(engine, terminal).commands[0].rect, (standin::Rect2{ { 0, 0 }, { 808, 408 } }));

	std::ofstream(go).put('\n');
	const standin::Color wanted{ 0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f };
	ASSERT_TRUE(world.step_until([&] { return drawn_background(engine, terminal) == wanted; }, 0.02));
	// Later repaints that leave the background as it is redraw nothing of the control.
	ASSERT_TRUE(world.step_until([&] { return glyphs_drawn(world, terminal) == 8; }, 0.02)) << "helloabc";
	for (int i = 0; i < 10; ++i) {
		engine.step_frame(0.02);
	}
	EXPECT_NE(before, wanted);
	EXPECT_EQ(world.emissions_of(terminal, "draw").size(), redraws + 1);
	EXPECT_THAT(world.errors(), ::testing::IsEmpty());
}

TEST(TerminalRepaint, TheShellsOutputIsDrawnOnTheTextItemAboveTheBackgroundItem) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(
			world.scratch().script("shell", "printf 'plain-\\033[41m>red\\033[0m \\342\\224\\200'\nexec sleep 30"));
	world.start(terminal);
	// A background does not split a run: the arrow across it is shaped as one stretch.
	ASSERT_TRUE(world.step_until([&] { return shaped(engine, "->"); }));
	EXPECT_FALSE(shaped(engine, "-"));
	const auto background = world.background_item(terminal);
	const auto text = world.text_item(terminal);
	ASSERT_TRUE(background && text);
	EXPECT_EQ(text->parent, background->rid);
	EXPECT_EQ(background->parent, engine.canvas_item_of(terminal));
	// ">red" on a red background: one rectangle over the seventh to tenth cells after the margin.
	ASSERT_EQ(background->commands.size(), 1u);
	const standin::Rect2 red = background->commands[0].rect;
	const float width = red.size.x / 4;
	EXPECT_GT(width, 4.0f);
	EXPECT_EQ(red.position.x, 4 + 6 * width);
	EXPECT_EQ(red.position.y, 4);
	// The line drawing character is a shape, not a glyph.
	size_t shapes = 0;
	for (const DrawCommand &command : text->commands) {
		shapes += command.kind == "rect" ? 1 : 0;
	}
	EXPECT_GE(shapes, 2u);
	EXPECT_EQ(glyphs_drawn(world, terminal), 10u) << "plain->red";
}

TEST(TerminalRepaint, AfterTheShellExitsAVeilSaysSo) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.scratch().script("shell", "exit 0"));
	world.start(terminal);
	ASSERT_TRUE(world.step_until([&] { return !world.emissions_of(terminal, "exited").empty(); }));
	engine.step_frame(0.02);
	const auto text = world.text_item(terminal);
	ASSERT_TRUE(text);
	ASSERT_GE(text->commands.size(), 2u);
	EXPECT_EQ(text->commands[text->commands.size() - 2].rect, (standin::Rect2{ { 0, 0 }, { 808, 408 } }));
	EXPECT_EQ(text->commands.back().kind, "string");
	EXPECT_EQ(text->commands.back().text, "[process exited]");
}

} // namespace
} // namespace corvane_test
