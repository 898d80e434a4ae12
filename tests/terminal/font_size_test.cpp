// Font-size steps on a running terminal's State with the real emulator: the limits, steps
// that round to the same pixel size, and what the program's size queries answer afterwards.

#include "terminal/font_size.h"

#include <gtest/gtest.h>

#include <string>

#include "input_test_support.h"
#include "terminal/startup.h"
#include "vt_fuzz.h"

namespace corvane {
namespace {

using test::InputTerminal;
using test::visible;

// Cell metrics of the stand-in fonts: cells of 0.6 x 1.25 of the pixel size, rounded up.
int g_metric_calls = 0;
CellMetricsResult proportional_metrics(const FontSet &, int32_t p_pixel_size) {
	++g_metric_calls;
	CellMetrics metrics;
	metrics.cell_width = static_cast<float>((p_pixel_size * 6 + 9) / 10);
	metrics.cell_height = static_cast<float>((p_pixel_size * 5 + 3) / 4);
	metrics.ascent = static_cast<float>(p_pixel_size);
	return metrics;
}

// A terminal at the given size as start-up would leave it, on a control of 808 x 408.
class FontSize : public ::testing::Test {
protected:
	void start_at(int32_t p_font_pt, float p_content_scale = 1.0f) {
		State &s = terminal.state();
		s.font_set = std::make_shared<FontSet>();
		s.content_scale = p_content_scale;
		s.font_pt = p_font_pt;
		s.default_pt = p_font_pt;
		s.pixel_size = pixel_size_for(p_font_pt, p_content_scale);
		s.metrics = *proportional_metrics(*s.font_set, s.pixel_size);
		s.applied_size = godot::Vector2{ 808, 408 };
		s.dirty = false;
		g_metric_calls = 0;
	}

	std::string answer(std::string_view p_query) {
		terminal.written();
		terminal.feed(p_query);
		return visible(terminal.written());
	}

	InputTerminal terminal{ 80, 24 };
};

TEST(FontPtAfterStep, StepsWithinSixToSeventyTwoAndResetsToTheStartSize) {
	struct Case {
		int32_t font_pt;
		int32_t default_pt;
		int32_t delta;
		int32_t expected;
	};
	const Case cases[] = {
		{ 14, 14, 1, 15 },
		{ 14, 14, -1, 13 },
		{ 72, 14, 1, 72 },
		{ 6, 14, -1, 6 },
		{ 20, 14, 0, 14 },
		{ 14, 14, 0, 14 },
		{ 7, 12, 0, 12 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(font_pt_after_step(c.font_pt, c.default_pt, c.delta), c.expected)
				<< c.font_pt << " " << c.default_pt << " " << c.delta;
	}
}

TEST_F(FontSize, AtTheLimitsAndResettingAtTheStartSizeNothingChanges) {
	struct Case {
		int32_t font_pt;
		int32_t delta;
	};
	for (const Case &c : { Case{ 72, 1 }, Case{ 6, -1 }, Case{ 14, 0 } }) {
		start_at(c.font_pt);
		const CellMetrics before = terminal.state().metrics;
		adjust_font_pt(terminal.state(), c.delta, &proportional_metrics);
		EXPECT_EQ(terminal.state().font_pt, c.font_pt);
		EXPECT_EQ(g_metric_calls, 0);
		EXPECT_EQ(terminal.state().metrics, before);
		EXPECT_FALSE(terminal.state().dirty);
	}
}

TEST_F(FontSize, AStepThatRoundsToTheSamePixelSizeChangesOnlyThePointSize) {
	start_at(7, 0.5f);
	terminal.state().run_caches.maps[0]["kept"] = RunCacheEntry{};
	ASSERT_EQ(terminal.state().pixel_size, 4); // 3.5 rounds away from zero
	const uint16_t cols = terminal.state().cols;
	adjust_font_pt(terminal.state(), 1, &proportional_metrics);
	EXPECT_EQ(terminal.state().font_pt, 8);
	EXPECT_EQ(terminal.state().pixel_size, 4);
	EXPECT_EQ(g_metric_calls, 0);
	EXPECT_EQ(terminal.state().cols, cols);
	EXPECT_FALSE(terminal.state().dirty);
	EXPECT_EQ(terminal.state().run_caches.maps[0].count("kept"), 1u);
	EXPECT_EQ(terminal.written(), "");
}

TEST_F(FontSize, AfterAStepTheProgramsSizeQueriesAnswerTheNewCellsAndGrid) {
	start_at(14);
	terminal.state().run_caches.maps[2]["shaped at 14"] = RunCacheEntry{};
	terminal.state().run_caches.generation = 9;
	adjust_font_pt(terminal.state(), 1, &proportional_metrics);
	State &s = terminal.state();
	// The runs shaped at the old size are gone.
	for (const RunCache &map : s.run_caches.maps) {
		EXPECT_TRUE(map.empty());
	}
	EXPECT_EQ(s.run_caches.generation, 0u);
	EXPECT_EQ(s.font_pt, 15);
	EXPECT_EQ(s.pixel_size, 15);
	EXPECT_EQ(g_metric_calls, 1);
	// Cells of 9 x 19 on 800 x 400 pixels of grid: 88 columns, 21 rows.
	EXPECT_EQ(s.metrics.cell_width, 9.0f);
	EXPECT_EQ(s.metrics.cell_height, 19.0f);
	EXPECT_EQ(s.cols, 88);
	EXPECT_EQ(s.rows, 21);
	EXPECT_TRUE(s.dirty);
	EXPECT_EQ(s.shared_size->cell_width_px, 9u);
	EXPECT_EQ(s.shared_size->cell_height_px, 19u);
	EXPECT_EQ(s.shared_size->cols, 88);
	EXPECT_EQ(s.shared_size->rows, 21);
	EXPECT_EQ(answer("\x1b[16t"), visible("\x1b[6;19;9t"));
	EXPECT_EQ(answer("\x1b[18t"), visible("\x1b[8;21;88t"));
	EXPECT_EQ(answer("\x1b[14t"), visible("\x1b[4;399;792t"));
	uint16_t cols = 0;
	ghostty_terminal_get(terminal.emulator(), GHOSTTY_TERMINAL_DATA_COLS, &cols);
	EXPECT_EQ(cols, 88);

	// And a reset goes back to the start size.
	adjust_font_pt(terminal.state(), 0, &proportional_metrics);
	EXPECT_EQ(s.font_pt, 14);
	EXPECT_EQ(answer("\x1b[18t"), visible("\x1b[8;22;88t"));
}

TEST_F(FontSize, TheGridFollowsTheSizeLastFittedNotOneStillSettling) {
	start_at(14);
	terminal.state().pending_size = godot::Vector2{ 2000, 2000 };
	adjust_font_pt(terminal.state(), -1, &proportional_metrics);
	// 13 px: cells of 8 x 17 on 800 x 400.
	EXPECT_EQ(terminal.state().cols, 100);
	EXPECT_EQ(terminal.state().rows, 23);
	EXPECT_TRUE(terminal.state().pending_size.has_value());
}

TEST_F(FontSize, ASmallerFontWidensTheGridOfAProgramWithAutowrapOff) {
	start_at(14);
	terminal.feed(test::history_then_colours());
	// In a child: the library, widening the screen without reflowing it, would crash the test.
	const test::ChildRun run = test::run_in_child([this] {
		adjust_font_pt(terminal.state(), -1, &proportional_metrics);
		uint16_t cols = 0;
		ghostty_terminal_get(terminal.emulator(), GHOSTTY_TERMINAL_DATA_COLS, &cols);
		// 13 px: cells of 8 x 17 on 800 x 400; the coloured characters rejoined at 100 columns.
		return std::to_string(cols) + "|" + terminal.row_text(21) + "|" + terminal.row_text(22);
	});
	ASSERT_TRUE(run.end.survived()) << test::describe_end(run.end);
	EXPECT_EQ(run.output, "100|" + std::string(100, 'x') + "|" + std::string(20, 'x'));
}

} // namespace
} // namespace corvane
