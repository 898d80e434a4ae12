// Input pieces of a real State (real shell, real emulator) that reach the engine: the error
// lines of a failed font-size change, and the frame loop driving the selection autoscroll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/clipboard.h"
#include "terminal/font_size.h"
#include "terminal/frame_loop.h"
#include "terminal/mouse_geometry.h"
#include "terminal/selection.h"
#include "terminal/state.h"
#include "terminal_state_support.h"

namespace corvane_test {
namespace {

using namespace corvane;

CellMetricsResult no_cells(const FontSet &, int32_t) {
	return std::string("font produced zero cell size");
}

class InputEngine : public ::testing::Test {
protected:
	void SetUp() override { g_metrics = CellMetrics{ 8, 16, 13, 1, 15 }; }

	std::unique_ptr<State> start(const std::string &p_body) {
		auto started = start_state(request_for(engine, scripts.script("shell", p_body)), fixed_metric_ops());
		EXPECT_TRUE(started) << started.error();
		return started ? std::move(*started) : nullptr;
	}

	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine = binding.engine();
	ScriptDir scripts;
};

TEST_F(InputEngine, AFontSizeChangeWithoutCellsIsLoggedAndChangesNothing) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	state->dirty = false;
	const int32_t pixel_size = state->pixel_size;
	const uint16_t cols = state->cols;
	adjust_font_pt(*state, 1, &no_cells);
	EXPECT_THAT(binding.error_lines(),
			::testing::ElementsAre("[corvane] font size change failed: font produced zero cell size"));
	EXPECT_EQ(state->font_pt, 14);
	EXPECT_EQ(state->pixel_size, pixel_size);
	EXPECT_EQ(state->cols, cols);
	EXPECT_EQ(state->metrics, g_metrics);
	EXPECT_FALSE(state->dirty);
}

TEST_F(InputEngine, AFiftyMillisecondFrameRunsThreeAutoscrollStepsAndCarriesFive) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	// 60 numbered lines on a grid of 25 rows (808 x 408 with cells of 8 x 16): line 36 on top.
	std::string lines;
	for (int i = 1; i <= 60; ++i) {
		lines += "line " + std::to_string(i) + (i < 60 ? "\r\n" : "");
	}
	ghostty_terminal_vt_write(state->emulator.get(), reinterpret_cast<const uint8_t *>(lines.data()), lines.size());
	const MouseGeometry geometry = mouse_geometry(*state);
	const Pointer above{ 2, -20 };
	selection_press(*state->input, state->emulator.get(), geometry, Pointer{ 4 + 3.9f * 8, 4 + 24.5f * 16 });
	selection_drag(*state->input, state->emulator.get(), false, geometry, above);
	state->selecting = true;

	FrameInput input;
	input.size = { 808, 408 };
	input.pointer = { above.x, above.y };
	input.delta = 0.05;
	run_frame(*state, input);
	EXPECT_NEAR(state->autoscroll_timer, 0.005, 1e-9);
	const std::string selected = selection_text(state->emulator.get()).value_or("");
	EXPECT_EQ(selected.substr(0, selected.find('\n')), "line 33") << selected;
	EXPECT_EQ(selected.substr(selected.rfind('\n') + 1), "line");

	// 5 ms carried plus 10 ms is one more step.
	input.delta = 0.01;
	run_frame(*state, input);
	EXPECT_NEAR(state->autoscroll_timer, 0.0, 1e-9);
	const std::string more = selection_text(state->emulator.get()).value_or("");
	EXPECT_EQ(more.substr(0, more.find('\n')), "line 32") << more;

	// Without a selection in progress the frame does not scroll.
	state->selecting = false;
	input.delta = 0.05;
	run_frame(*state, input);
	const std::string after = selection_text(state->emulator.get()).value_or("");
	EXPECT_EQ(after.substr(0, after.find('\n')), "line 32");
}

} // namespace
} // namespace corvane_test
