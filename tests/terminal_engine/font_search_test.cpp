// Characters that no font of the set has, through the frame loop and the real repaint of a
// real State (a real shell, the real emulator, the built-in fonts, the stand-in's fontconfig for
// the system's fonts): each repaint asks the system at most its bound of questions, the terminal
// stays dirty until every put-off character is settled, and a character that a system font file
// has is drawn once its search is done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "font/font_set.h"
#include "terminal/frame_loop.h"
#include "terminal/state.h"
#include "terminal_state_support.h"
#include "utf8.h"

namespace corvane_test {
namespace {

constexpr godot::Vector2 SIZE{ 808, 408 }; // 100 x 25 cells of 8 x 16
constexpr uint32_t FIRST_UNCOVERED = 0xF2000; // past the Nerd Fonts icons: no font has these
constexpr uint32_t UNCOVERED_COUNT = 2000;
constexpr uint32_t ARROW_WITH_STROKE = 0x2900; // only DejaVu Serif of Debian's fonts-dejavu-core
constexpr size_t ARROW_AT = 1000; // the cell (0, 10)
constexpr size_t QUESTIONS_PER_REPAINT = 4;

class FontSearchFrames : public ::testing::Test {
protected:
	void SetUp() override { g_metrics = { 8, 16, 13, 1, 15 }; }
	void TearDown() override { state.reset(); }

	corvane::State &start() {
		corvane::StartupOps ops;
		ops.metrics = &fixed_metrics;
		auto started = corvane::start_state(request_for(engine, scripts.script("shell", "exec sleep 30"), SIZE), ops);
		EXPECT_TRUE(started) << (started ? "" : started.error());
		state = started ? std::move(*started) : nullptr;
		return *state;
	}

	void feed(const std::string &p_bytes) {
		ghostty_terminal_vt_write(
				state->emulator.get(), reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
		state->dirty = true;
	}

	corvane::FrameReport frame() {
		corvane::FrameInput input;
		input.size = SIZE;
		input.delta = 0.02; // every frame may repaint
		return corvane::run_frame(*state, input, corvane::FrameHooks());
	}

	// The glyphs drawn (from a font's glyph, or one character of a font).
	std::vector<standin::DrawCommand> chars_drawn() {
		std::vector<standin::DrawCommand> out;
		for (const standin::DrawCommand &command : engine.canvas_items().at(state->text_item.id).commands) {
			if (command.kind == "glyph" || command.kind == "char") {
				out.push_back(command);
			}
		}
		return out;
	}

	size_t questions() { return engine.font_record().system_font_queries.size(); }

	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine = binding.engine();
	ScriptDir scripts;
	std::unique_ptr<corvane::State> state;
};

TEST_F(FontSearchFrames, ManyCharactersWithoutAFontCostABoundedSearchPerRepaintAndACoveredOneIsDrawn) {
	start();
	ASSERT_TRUE(state);
	corvane::SearchLimits &limits = state->font_set->search_limits;
	limits.batch_size = 64;
	limits.queries = QUESTIONS_PER_REPAINT;
	limits.time = std::chrono::minutes(1); // the count is the bound here
	std::string text = "\x1b[?25l";
	for (uint32_t i = 0; i < UNCOVERED_COUNT; ++i) {
		corvane::append_utf8(text, i == ARROW_AT ? ARROW_WITH_STROKE : FIRST_UNCOVERED + i);
	}
	feed(text);

	std::vector<size_t> asked; // questions of each repaint
	std::vector<size_t> arrows_drawn; // glyphs of the arrow drawn in each repaint
	for (int i = 0; i < 200 && state->dirty; ++i) {
		const size_t before = questions();
		if (!frame().repainted) {
			continue;
		}
		asked.push_back(questions() - before);
		size_t arrows = 0;
		// No font draws the others: whatever is drawn is the arrow, in its cell.
		for (const standin::DrawCommand &command : chars_drawn()) {
			// In its cell (a glyph too wide for it is drawn smaller, centred): column 0 of row 10.
			EXPECT_GE(command.position.x, 4.0f);
			EXPECT_LT(command.position.x, 4.0f + 8.0f);
			EXPECT_GT(command.position.y, 4.0f + 10 * 16);
			EXPECT_LE(command.position.y, 4.0f + 11 * 16);
			++arrows;
		}
		arrows_drawn.push_back(arrows);
	}
	EXPECT_FALSE(state->dirty) << "every put-off character was settled";
	ASSERT_GE(asked.size(), 3u) << "the search is spread over repaints";
	for (size_t n : asked) {
		EXPECT_LE(n, QUESTIONS_PER_REPAINT);
	}
	// 2,000 characters in batches of 64: one question per batch, one more for the batch whose
	// answer found the arrow's file.
	size_t total = 0;
	for (size_t n : asked) {
		total += n;
	}
	EXPECT_LE(total, UNCOVERED_COUNT / 64 + 3);
	EXPECT_EQ(arrows_drawn.front(), 0u) << "put off, not drawn yet";
	EXPECT_EQ(arrows_drawn.back(), 1u) << "drawn from the system's file once found";

	// Settled: the next frames neither repaint nor ask.
	const size_t settled = questions();
	EXPECT_FALSE(frame().repainted);
	feed(""); // something else changed: a repaint that asks nothing
	EXPECT_TRUE(frame().repainted);
	EXPECT_FALSE(state->dirty);
	EXPECT_EQ(questions(), settled);
	EXPECT_EQ(chars_drawn().size(), 1u);
}

} // namespace
} // namespace corvane_test
