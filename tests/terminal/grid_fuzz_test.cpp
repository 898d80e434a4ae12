// The grids libghostty-vt survives. Random streams with resizes between their parts are
// replayed against the real library as a Terminal drives it (its scrollback limit, its resize,
// its hyperlink filter), each in a child process whose end tells whether the library crashed:
// every stream survives grids from the grid's lower bound up, and every grid a tiny control
// gets; a recorded stream crashes the library on a one-row grid and not once the grid's bounds
// apply.
//
// Why two rows at least: with its scrollback bounded by lines, as the add-on once set it, the
// library crashes on one-row grids (in about one stream in ten); with the byte limit a
// Terminal now sets, no stream in thousands has crashed it on one row, but two rows cost a
// Terminal nothing it can show in a control that small, and keep it off that path. At any size,
// the library's own resize crashed about one stream in two thousand (widening while autowrap
// is off; widen_test.cpp) and its writes about one in twenty-five thousand (scrolling under
// hyperlinked text; hyperlink_filter_test.cpp); as a Terminal drives it, none in 100,000.
//
// The seeds are fixed, so a run is the same every time. CORVANE_GRID_FUZZ_SEEDS=N replays N
// streams per case instead of the default 40 (a longer search, minutes for thousands), and
// then also searches for the smallest grid the streams survive.

#include "terminal/grid.h"
#include "vt_fuzz.h"
#include "vt_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::test {
namespace {

constexpr int PARTS = 150;
// The largest grid of the streams: a small terminal a user shrinks and grows.
constexpr GridSize FUZZ_LARGEST{ 35, 20 };
// The cells of the replays, as replay_in_child gives them to the library.
constexpr float CELL_WIDTH = 8;
constexpr float CELL_HEIGHT = 16;

int seed_count() {
	const char *text = std::getenv("CORVANE_GRID_FUZZ_SEEDS");
	const int count = text != nullptr ? std::atoi(text) : 0;
	return count > 0 ? count : 40;
}

bool long_search() {
	return std::getenv("CORVANE_GRID_FUZZ_SEEDS") != nullptr;
}

// Grids from p_smallest up to FUZZ_LARGEST, each axis at its smallest two times in five: the
// library breaks near the bound, if anywhere.
GridChooser grids_from(GridSize p_smallest) {
	return [p_smallest](FuzzRandom &p_random) {
		const auto axis = [&p_random](uint16_t p_low, uint16_t p_high) {
			return static_cast<uint16_t>(p_random.chance(40) ? p_low : p_random.between(p_low, p_high));
		};
		const uint16_t cols = axis(p_smallest.cols, FUZZ_LARGEST.cols);
		return GridSize{ cols, axis(p_smallest.rows, FUZZ_LARGEST.rows) };
	};
}

// The grid a Terminal gives a control from nothing to a little above FUZZ_LARGEST; on each
// axis half of the controls are too small for one cell and the margins.
GridChooser grids_of_controls() {
	return [](FuzzRandom &p_random) {
		const auto extent = [&p_random](float p_cell, uint16_t p_cells) {
			const float most = 2 * GRID_MARGIN + p_cell * static_cast<float>(p_random.chance(50) ? 1 : p_cells + 1);
			return static_cast<float>(p_random.below(static_cast<uint32_t>(most) + 1));
		};
		const float width = extent(CELL_WIDTH, FUZZ_LARGEST.cols);
		return grid_for(width, extent(CELL_HEIGHT, FUZZ_LARGEST.rows), CELL_WIDTH, CELL_HEIGHT);
	};
}

// A crash, with what it takes to replay it.
struct Crash {
	uint64_t seed = 0;
	VtScript script;
	ReplayEnd end;

	// Where a failing test keeps the script, for a person to replay or make a fixture of.
	std::string kept(const std::string &p_name) const {
		const std::string path = testing::TempDir() + p_name + "_seed_" + std::to_string(seed) + ".vt";
		std::ofstream(path) << format_vt_script(script);
		return path;
	}
	std::string describe() const { return "seed " + std::to_string(seed) + ": " + describe_end(script, end); }
};

// Children replaying at once: half the processors, at most four.
int parallel_replays() {
	return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

// The first of the seeds whose replay does not survive.
std::optional<Crash> first_crash(uint64_t p_first_seed, const GridChooser &p_grids, const ReplayMode &p_mode = {}) {
	const int count = seed_count();
	// In batches, so that a long run stops soon after its first crash.
	constexpr int BATCH = 32;
	for (int batch = 0; batch < count; batch += BATCH) {
		std::vector<VtScript> scripts;
		for (int i = batch; i < std::min(count, batch + BATCH); ++i) {
			scripts.push_back(random_vt_script(p_first_seed + static_cast<uint64_t>(i), PARTS, p_grids));
		}
		const std::vector<ReplayEnd> ends = replay_in_children(scripts, parallel_replays(), p_mode);
		for (size_t i = 0; i < ends.size(); ++i) {
			if (!ends[i].survived()) {
				return Crash{ p_first_seed + static_cast<uint64_t>(batch) + i, std::move(scripts[i]), ends[i] };
			}
		}
	}
	return std::nullopt;
}

TEST(GridFuzz, EveryStreamSurvivesGridsFromTheLowerBoundUp) {
	const GridSize bound{ GRID_MIN_COLS, GRID_MIN_ROWS };
	const std::optional<Crash> crash = first_crash(1, grids_from(bound));
	EXPECT_FALSE(crash) << crash->describe() << ", script in " << crash->kept("at_bound");
}

TEST(GridFuzz, OneRowGridsCrashTheLibraryWhenItsScrollbackIsBoundedByLines) {
	// What the lower bound keeps a Terminal away from.
	const std::optional<Crash> crash =
			first_crash(1, grids_from(GridSize{ 1, 1 }), ReplayMode{ ScrollbackLimit::LINES, false, true });
	ASSERT_TRUE(crash) << "every stream survived one-row grids";
	EXPECT_LT(grid_at(crash->script, crash->end.step).rows, GRID_MIN_ROWS) << crash->describe();
}

TEST(GridFuzz, TheSmallestGridEveryStreamSurvives) {
	if (!long_search()) {
		GTEST_SKIP() << "a search of minutes; set CORVANE_GRID_FUZZ_SEEDS to run it";
	}
	// Rows first, with any number of columns; then columns with enough rows. Printed for a
	// person to hold against the bound.
	const auto crash_from = [](GridSize p_smallest) {
		const std::optional<Crash> crash = first_crash(1, grids_from(p_smallest));
		std::printf("grids from %u x %u: %s\n", p_smallest.cols, p_smallest.rows,
				crash ? crash->describe().c_str() : "every stream survived");
		return crash.has_value();
	};
	uint16_t rows = 1;
	while (rows < FUZZ_LARGEST.rows && crash_from(GridSize{ 1, rows })) {
		++rows;
	}
	uint16_t cols = 1;
	while (cols < FUZZ_LARGEST.cols && crash_from(GridSize{ cols, rows })) {
		++cols;
	}
	EXPECT_LE(cols, GRID_MIN_COLS);
	EXPECT_LE(rows, GRID_MIN_ROWS);
}

TEST(GridFuzz, EveryGridATinyControlGetsSurvives) {
	const std::optional<Crash> crash = first_crash(1000000, grids_of_controls());
	EXPECT_FALSE(crash) << crash->describe() << ", script in " << crash->kept("tiny_control");
}

TEST(GridFuzz, RecordedStreamCrashesOneRowAndNotWithinTheBounds) {
	const VtScript recorded = read_fixture("one_row_hyperlink_rep.vt");
	const ReplayEnd as_recorded = replay_in_child(recorded, ReplayMode{ ScrollbackLimit::LINES, false, true });
	EXPECT_EQ(as_recorded.signal, SIGSEGV) << describe_end(recorded, as_recorded);
	ASSERT_LT(as_recorded.step, recorded.size());
	EXPECT_LT(grid_at(recorded, as_recorded.step).rows, GRID_MIN_ROWS) << describe_end(recorded, as_recorded);

	// The same stream in a Terminal whose control fits each recorded grid: the grids come
	// from grid_for and so stay within the bounds.
	VtScript bounded = recorded;
	for (VtStep &step : bounded) {
		if (step.kind == VtStep::GRID) {
			const GridSize grid = grid_for(2 * GRID_MARGIN + CELL_WIDTH * step.cols,
					2 * GRID_MARGIN + CELL_HEIGHT * step.rows, CELL_WIDTH, CELL_HEIGHT);
			step = VtStep::grid(grid.cols, grid.rows);
		}
	}
	for (const ScrollbackLimit limit : { ScrollbackLimit::LINES, ScrollbackLimit::BYTES }) {
		const ReplayEnd through_bounds = replay_in_child(bounded, ReplayMode{ limit, false, true });
		EXPECT_TRUE(through_bounds.survived()) << describe_end(bounded, through_bounds);
	}
}

TEST(VtScript, FormatsAndParsesEveryByte) {
	std::string every_byte;
	for (int c = 0; c < 256; ++c) {
		every_byte += static_cast<char>(c);
	}
	const VtScript script{ VtStep::grid(1, 2), VtStep::write(every_byte), VtStep::grid(65535, 3),
		VtStep::write("ends in a space "), VtStep::write("\x1b]8;;x\x1b\\") };
	const std::string text = format_vt_script(script);
	EXPECT_NE(text.find("write \\e]8;;x\\e\\\\\n"), std::string::npos) << text;
	EXPECT_NE(text.find("ends in a space\\x20\n"), std::string::npos) << text;
	const std::optional<VtScript> parsed = parse_vt_script("# a comment\n\n" + text);
	ASSERT_TRUE(parsed);
	ASSERT_EQ(parsed->size(), script.size());
	for (size_t i = 0; i < script.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ((*parsed)[i].kind, script[i].kind);
		EXPECT_EQ((*parsed)[i].cols, script[i].cols);
		EXPECT_EQ((*parsed)[i].rows, script[i].rows);
		EXPECT_EQ((*parsed)[i].bytes, script[i].bytes);
	}
}

TEST(VtScript, RefusesWhatIsNotAScript) {
	const char *const texts[] = {
		"write x\n", // no grid first
		"grid 0 5\n",
		"grid 5 65536\n",
		"grid 5\n",
		"grid 5 5 5\n",
		"grid 5 5\nwrite \\q\n",
		"grid 5 5\nwrite \\x4\n",
		"grid 5 5\nwrite ends in \\\n",
		"grid 5 5\nresize 3 3\n",
		"",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		std::string error;
		EXPECT_FALSE(parse_vt_script(text, &error));
		EXPECT_FALSE(error.empty());
	}
}

} // namespace
} // namespace corvane::test
