// bench_grid_bounds [runs]
//
// What a very large grid costs, the measure for the largest grid a control gets
// (GRID_MAX_COLS and GRID_MAX_ROWS in src/terminal/grid.h).
//
// 1. Emulator resize: a libghostty-vt terminal of C columns x 50 rows (or 200 columns x R
//    rows) whose screen and 1,000 lines of scrollback hold full-width text is narrowed by
//    one column (every row is re-wrapped) and widened back, or made one row shorter and
//    taller again. Printed: the slower of the two calls. The library alone, no bound applies.
// 2. Refit frame: a Terminal of the real add-on in the stand-in engine, whose shell has
//    written lines wider than any grid here, is resized from 808 x 408 pixels to a control
//    that would fit the grid (cells of 9 x 20 pixels at the default 14 points); frames of
//    1/60 s are stepped until the debounce has passed and the new grid has been painted.
//    Printed: the slowest of those frames (the refit: emulator and pseudo-terminal resize,
//    then the repaint of the whole grid) and the grid the control got.
//
// Each is the median of `runs` (default 3) runs, at the bounds, around them and at 65535,
// which a control could ask for without them. The stand-in's drawing costs are of the same
// kind as the real engine's, not the same size.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "addon_engine.h"
#include "spread.h"
#include "standin/engine.h"
#include "terminal/grid.h"
#include "vt/vt_handle.h"

namespace {

namespace fs = std::filesystem;
using corvane::bench::addon_engine;
using corvane::bench::median_of;
using corvane::bench::rang;
using corvane::bench::write_script;
using standin::ObjectId;
using standin::Value;

constexpr size_t SCROLLBACK = 1000;
// The stand-in's cell at 14 px (build/bench/font/cell_metrics_table).
constexpr float CELL_WIDTH = 9;
constexpr float CELL_HEIGHT = 20;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point p_start) {
	return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
}

double timed_resize(GhosttyTerminal p_terminal, uint16_t p_cols, uint16_t p_rows) {
	const Clock::time_point start = Clock::now();
	ghostty_terminal_resize(p_terminal, p_cols, p_rows, 9, 20);
	return ms_since(start);
}

// A terminal of the grid whose screen and scrollback are full of full-width lines.
corvane::TerminalHandle full_terminal(uint16_t p_cols, uint16_t p_rows) {
	auto terminal = corvane::make_terminal(p_cols, p_rows, SCROLLBACK);
	if (!terminal) {
		std::fprintf(stderr, "cannot make a %u x %u terminal\n", p_cols, p_rows);
		std::exit(1);
	}
	std::string line;
	for (uint16_t i = 0; i < p_cols; ++i) {
		line += static_cast<char>('a' + i % 26);
	}
	line += "\r\n";
	for (size_t i = 0; i < SCROLLBACK + p_rows; ++i) {
		ghostty_terminal_vt_write(terminal->get(), reinterpret_cast<const uint8_t *>(line.data()), line.size());
	}
	return std::move(*terminal);
}

double emulator_cols_resize(uint16_t p_cols, uint16_t p_rows) {
	corvane::TerminalHandle terminal = full_terminal(p_cols, p_rows);
	const double narrower = timed_resize(terminal.get(), static_cast<uint16_t>(p_cols - 1), p_rows);
	const double back = timed_resize(terminal.get(), p_cols, p_rows);
	return std::max(narrower, back);
}

double emulator_rows_resize(uint16_t p_cols, uint16_t p_rows) {
	corvane::TerminalHandle terminal = full_terminal(p_cols, p_rows);
	const double shorter = timed_resize(terminal.get(), p_cols, static_cast<uint16_t>(p_rows - 1));
	const double back = timed_resize(terminal.get(), p_cols, p_rows);
	return std::max(shorter, back);
}

// The slowest frame between a resize of the control and the repaint of the new grid.
double refit_frame(const std::string &p_shell, uint16_t p_cols, uint16_t p_rows) {
	const std::unique_ptr<standin::Engine> owned = addon_engine(CORVANE_ADDON_FILE);
	standin::Engine &engine = *owned;
	const ObjectId terminal = engine.instantiate("Terminal");
	engine.call(terminal, "set_shell", { Value(p_shell) });
	engine.call(terminal, "set_login_shell", { Value(false) });
	// Enough scrollback for the rows of the tallest grid to come back filled.
	engine.call(terminal, "set_scrollback", { Value(int64_t(100000)) });
	engine.set_control_size(terminal, { 808, 408 });
	engine.add_to_tree(terminal);
	while (!rang(engine, terminal)) {
		engine.step_frame(1.0 / 60.0);
		usleep(1000);
	}
	engine.step_frame(1.0 / 60.0);
	engine.set_control_size(terminal,
			{ 2 * corvane::GRID_MARGIN + CELL_WIDTH * p_cols, 2 * corvane::GRID_MARGIN + CELL_HEIGHT * p_rows });
	double slowest = 0;
	// The debounce takes 0.1 s (six or seven frames); a few more frames repaint what the shell
	// may send after the size change.
	for (int frame = 0; frame < 12; ++frame) {
		const Clock::time_point start = Clock::now();
		engine.step_frame(1.0 / 60.0);
		slowest = std::max(slowest, ms_since(start));
	}
	engine.free(terminal);
	return slowest;
}

struct Grid {
	uint16_t cols;
	uint16_t rows;
};

} // namespace

int main(int argc, char **argv) {
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
	const fs::path dir = fs::temp_directory_path() / ("corvane-bench-grid-" + std::to_string(getpid()));
	fs::create_directories(dir);
	// Lines wider than every grid below: after any widening the screen is full.
	const std::string shell = write_script(dir, "wide.sh",
			"i=0; while [ $i -lt 40 ]; do head -c 70000 /dev/zero | tr '\\0' x; echo; i=$((i+1)); done; "
			"printf '\\007'; exec sleep 3600");

	std::printf("largest grid a control gets: %u x %u cells\n", corvane::GRID_MAX_COLS, corvane::GRID_MAX_ROWS);
	const Grid by_cols[] = { { 512, 50 }, { 1024, 50 }, { 2048, 50 }, { 4096, 50 }, { 8192, 50 }, { 65535, 50 } };
	for (const Grid grid : by_cols) {
		std::vector<double> samples;
		for (int run = 0; run < runs; ++run) {
			samples.push_back(emulator_cols_resize(grid.cols, grid.rows));
		}
		std::printf("emulator resize %5u x %u, one column narrower or wider: %8.1f ms\n", grid.cols, grid.rows,
				median_of(samples));
	}
	const Grid by_rows[] = { { 200, 512 }, { 200, 2048 }, { 200, 65535 } };
	for (const Grid grid : by_rows) {
		std::vector<double> samples;
		for (int run = 0; run < runs; ++run) {
			samples.push_back(emulator_rows_resize(grid.cols, grid.rows));
		}
		std::printf("emulator resize %u x %5u, one row shorter or taller:    %8.1f ms\n", grid.cols, grid.rows,
				median_of(samples));
	}
	const Grid frames[] = { { 1024, 20 }, { 2048, 20 }, { 4096, 20 }, { 65535, 20 }, { 88, 512 }, { 88, 1024 },
		{ 88, 2048 }, { 512, 256 }, { 1024, 512 } };
	for (const Grid grid : frames) {
		std::vector<double> samples;
		for (int run = 0; run < runs; ++run) {
			samples.push_back(refit_frame(shell, grid.cols, grid.rows));
		}
		const float width = 2 * corvane::GRID_MARGIN + CELL_WIDTH * grid.cols;
		const float height = 2 * corvane::GRID_MARGIN + CELL_HEIGHT * grid.rows;
		const corvane::GridSize got = corvane::grid_for(width, height, CELL_WIDTH, CELL_HEIGHT);
		std::printf("refit frame, control of %.0f x %.0f px for %u x %u cells (grid %u x %u): slowest frame %8.1f ms\n",
				width, height, grid.cols, grid.rows, got.cols, got.rows, median_of(samples));
	}
	fs::remove_all(dir);
	return 0;
}
