// The rules that gather a row's cells into text runs, driven cell by cell as the repaint does,
// with a recorder in place of the engine; and which stretches of a run are shaped together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_grouping.h"

namespace corvane {
namespace {

constexpr godot::Color WHITE = { 1, 1, 1, 1 };
constexpr godot::Color RED = { 1, 0, 0, 1 };
constexpr godot::Color FAINT_WHITE = { 1, 1, 1, 0.6f };
constexpr float CELL_WIDTH = 9;
constexpr float BASELINE = 19;

struct DrawnRun {
	std::string text;
	float x_origin;
	uint8_t style_slot;
	godot::Color color;
	float baseline;
};

class Recorder : public RunDrawer {
public:
	std::vector<DrawnRun> runs;
	void draw_run(PendingRun p_run, float p_baseline_y) override {
		runs.push_back({ p_run.text, p_run.x_origin, p_run.style_slot, p_run.color, p_baseline_y });
	}
	std::vector<std::string> texts() const {
		std::vector<std::string> out;
		for (const DrawnRun &r : runs) {
			out.push_back(r.text);
		}
		return out;
	}
};

// A row of plain white cells from text; the test then changes single cells.
std::vector<RunCell> row_of(const std::u32string &p_text) {
	std::vector<RunCell> cells;
	for (size_t i = 0; i < p_text.size(); ++i) {
		RunCell cell;
		cell.code_point_count = 1;
		cell.first_code_point = static_cast<uint32_t>(p_text[i]);
		cell.color = WHITE;
		cell.x = 4 + CELL_WIDTH * static_cast<float>(i);
		cells.push_back(cell);
	}
	return cells;
}

struct RowResult {
	std::vector<DrawnRun> runs;
	std::vector<size_t> own_text; // cells whose text the caller draws itself
};

// Offers every cell in order and ends the row, as the repaint does.
RowResult walk(const std::vector<RunCell> &p_cells, bool p_ligatures = true) {
	Recorder recorder;
	std::optional<PendingRun> slot;
	RowResult result;
	for (size_t i = 0; i < p_cells.size(); ++i) {
		if (!offer_cell(slot, p_cells[i], p_ligatures, BASELINE, recorder)) {
			result.own_text.push_back(i);
		}
	}
	end_run(slot, BASELINE, recorder);
	EXPECT_FALSE(slot) << "the row's end leaves no run pending";
	result.runs = recorder.runs;
	return result;
}

std::vector<std::string> texts(const RowResult &p_result) {
	std::vector<std::string> out;
	for (const DrawnRun &r : p_result.runs) {
		out.push_back(r.text);
	}
	return out;
}

TEST(RunGrouping, PlainTextIsOneRunFromItsFirstCell) {
	const RowResult row = walk(row_of(U"a->b c"));
	ASSERT_EQ(row.runs.size(), 1u);
	EXPECT_EQ(row.runs[0].text, "a->b c");
	EXPECT_EQ(row.runs[0].x_origin, 4);
	EXPECT_EQ(row.runs[0].baseline, BASELINE);
	EXPECT_TRUE(row.own_text.empty());
}

TEST(RunGrouping, ColourAndStyleChangesSplitRuns) {
	struct Case {
		const char *what;
		void (*change)(std::vector<RunCell> &);
		std::vector<std::string> runs;
		std::vector<float> origins;
	};
	const Case cases[] = {
		{ "a colour change in the middle of a word",
				[](std::vector<RunCell> &p_cells) {
					for (size_t i = 2; i < p_cells.size(); ++i) {
						p_cells[i].color = RED;
					}
				},
				{ "he", "llo" }, { 4, 22 } },
		{ "regular to bold", [](std::vector<RunCell> &p_cells) { p_cells[3].style_slot = 1; }, { "hel", "l", "o" },
				{ 4, 31, 40 } },
		{ "a faint cell differs in alpha", [](std::vector<RunCell> &p_cells) { p_cells[0].color = FAINT_WHITE; },
				{ "h", "ello" }, { 4, 13 } },
		{ "italic then back", [](std::vector<RunCell> &p_cells) { p_cells[1].style_slot = 2; }, { "h", "e", "llo" },
				{ 4, 13, 22 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<RunCell> cells = row_of(U"hello");
		c.change(cells);
		const RowResult row = walk(cells);
		EXPECT_EQ(texts(row), c.runs);
		std::vector<float> origins;
		for (const DrawnRun &r : row.runs) {
			origins.push_back(r.x_origin);
		}
		EXPECT_EQ(origins, c.origins);
		EXPECT_TRUE(row.own_text.empty());
	}
}

TEST(RunGrouping, CellsThatCannotJoinEndTheRunBeforeTheirOwnText) {
	struct Case {
		const char *what;
		void (*change)(RunCell &);
	};
	const Case cases[] = {
		{ "the cursor cell", [](RunCell &p_cell) { p_cell.cursor = true; } },
		{ "a cell without text", [](RunCell &p_cell) { p_cell.code_point_count = 0; } },
		{ "an invisible cell", [](RunCell &p_cell) { p_cell.invisible = true; } },
		{ "a cluster of a base and a combining character", [](RunCell &p_cell) { p_cell.code_point_count = 2; } },
		{ "a character past ASCII", [](RunCell &p_cell) { p_cell.first_code_point = 0xE9; } },
		{ "DEL", [](RunCell &p_cell) { p_cell.first_code_point = 0x7F; } },
		{ "a control character", [](RunCell &p_cell) { p_cell.first_code_point = 0x1F; } },
		{ "a box-drawing character", [](RunCell &p_cell) { p_cell.first_code_point = 0x2500; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<RunCell> cells = row_of(U"abcdef");
		c.change(cells[3]);
		const RowResult row = walk(cells);
		EXPECT_EQ(texts(row), (std::vector<std::string>{ "abc", "ef" }));
		EXPECT_EQ(row.own_text, std::vector<size_t>{ 3 });
		ASSERT_EQ(row.runs.size(), 2u);
		EXPECT_EQ(row.runs[1].x_origin, 4 + 4 * CELL_WIDTH);
	}
}

TEST(RunGrouping, TheEdgesOfPrintableAsciiJoin) {
	const RowResult row = walk(row_of(U" ~ "));
	EXPECT_EQ(texts(row), std::vector<std::string>{ " ~ " });
}

TEST(RunGrouping, ASingleCharacterBetweenOthersIsARunOfOne) {
	std::vector<RunCell> cells = row_of(U"ab c");
	cells[1].cursor = true;
	cells[2].code_point_count = 0;
	const RowResult row = walk(cells);
	EXPECT_EQ(texts(row), (std::vector<std::string>{ "a", "c" }));
	EXPECT_EQ(row.own_text, (std::vector<size_t>{ 1, 2 }));
}

TEST(RunGrouping, WithoutLigaturesNoRunIsBuilt) {
	const RowResult row = walk(row_of(U"a->b"), false);
	EXPECT_TRUE(row.runs.empty());
	EXPECT_EQ(row.own_text, (std::vector<size_t>{ 0, 1, 2, 3 }));
}

TEST(RunGrouping, EndingAnEmptySlotDrawsNothing) {
	Recorder recorder;
	std::optional<PendingRun> slot;
	end_run(slot, BASELINE, recorder);
	EXPECT_TRUE(recorder.runs.empty());
}

TEST(ShapingSpans, OnlyCharactersThatMayJoinAndNeighboursThatDecideTheirFormAreShapedTogether) {
	struct Case {
		const char *text;
		std::vector<TextSpan> spans;
	};
	const Case cases[] = {
		{ "", {} },
		{ "hello World 42", {} },
		{ "->", { { 0, 2 } } },
		{ "!", { { 0, 1 } } },
		// Lowercase letters and spaces never decide a form: the arrow alone.
		{ "a->b", { { 1, 3 } } },
		{ "x -> y", { { 2, 4 } } },
		{ "render_state", { { 6, 7 } } },
		{ "a-b-c", { { 1, 2 }, { 3, 4 } } },
		// Uppercase letters (a backtick after one) and digits (an arrow before one) do.
		{ "A`", { { 0, 2 } } },
		{ "x<-9", { { 1, 4 } } },
		{ "3.14 (x) Q`z", { { 0, 3 }, { 5, 6 }, { 7, 8 }, { 9, 11 } } },
		// Neighbourhoods that overlap or touch make one stretch.
		{ "1-2-3", { { 0, 5 } } },
		{ "A-BC-D", { { 0, 6 } } },
		{ "A-BCD-E", { { 0, 3 }, { 4, 7 } } },
		{ "- -", { { 0, 1 }, { 2, 3 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<TextSpan> spans = { { 9, 9 } }; // cleared first
		shaping_spans(c.text, spans);
		EXPECT_EQ(spans, c.spans);
	}
}

TEST(ShapingSpans, EveryPrintableCharacterButLettersDigitsAndTheSpaceMayJoin) {
	std::string joining;
	for (char c = 0x20; c < 0x7F; ++c) {
		if (may_join_glyphs(c)) {
			joining.push_back(c);
		}
	}
	EXPECT_EQ(joining, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
}

} // namespace
} // namespace corvane
