// bench_feed_cost [seconds per case]
//
// The bounds the drain slices the shell's output by (src/vt/feed_cost.h) held against
// what the pinned libghostty-vt really takes, and what slicing costs.
//
// 1. Bounds: for each grid (from the smallest a control gets to the largest) and each kind of
//    output (text, line feeds, wide and combining characters, colours, hyperlinks, and the
//    sequences whose work grows with the grid or a count: repeats, full resets, screen
//    alignment, erasing the screen, scrolling, the alternate screen, 80/132 columns), a
//    terminal that holds a mebibyte of text and its scrollback is fed the output in 1 KiB
//    slices for a while. Printed: the library's ns per byte, the tallies' bound per byte,
//    and their ratio, which must stay below 1 (the bound is the most a slice may take); the
//    largest ratio of each grid is printed last.
// 2. Tallying (which the drain does on the main thread, ahead of feeding): the time to tally
//    plain text and coloured text, against the time the library takes to parse them.
//
// The library alone, no engine. Timings vary with the machine; the ratios are what count.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vt/feed_cost.h"
#include "vt/ghostty_vt.h"
#include "vt/vt_handle.h"

namespace {

using corvane::FeedCosts;
using corvane::FeedTallier;
using corvane::FeedTally;

double seconds_now() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string repeated(const std::string &p_unit, size_t p_bytes) {
	std::string out;
	while (out.size() < p_bytes) {
		out += p_unit;
	}
	return out;
}

struct Kind {
	const char *name;
	std::string unit;
};

std::vector<Kind> kinds() {
	return {
		{ "text", repeated("a", 199) + "\r\n" },
		{ "y", "y\n" },
		{ "lf", "\n" },
		{ "wide", "\xe6\x97\xa5" },
		{ "combining", "\xcc\x81" },
		{ "invalid", "\xff" },
		{ "zwj", "\xf0\x9f\x91\xa8\xe2\x80\x8d" },
		{ "tab", "\t" },
		{ "sgr", "\x1b[38;5;123mab\x1b[0m" },
		{ "truecolor", "\x1b[38;2;1;2;3;48;2;4;5;6mab" },
		{ "el", "\x1b[K" },
		{ "ich", "\x1b[999@" },
		{ "cup", "\x1b[5;7Hx" },
		{ "osc8", "\x1b]8;;http://x/\x1b\\ab\x1b]8;;\x1b\\" },
		{ "title", "\x1b]2;a title\x07" },
		{ "ris",
				"\x1b"
				"c" },
		{ "rep", "x\x1b[65535b" },
		{ "decaln", "\x1b#8" },
		{ "ed", "\x1b[2J" },
		{ "ed3", "\x1b[3J" },
		{ "il", "\x1b[H\x1b[999L" },
		{ "su", "\x1b[999S" },
		{ "ri", "\x1b[H\x1bM" },
		{ "altscreen", "\x1b[?1049h\x1b[?1049l" },
		{ "deccolm", "\x1b[?40h\x1b[?3h\x1b[?3l" },
		{ "decstr", "\x1b[!p" },
		{ "decfra", "\x1b[65;1;1;999;999$x" },
		{ "margins", "\x1b[?69h\x1b[2;5s\x1b[2;5r\x1bM\x1b[r\x1b[?69l" },
	};
}

// A terminal holding a mebibyte of text, as a shell's would after a while.
corvane::TerminalHandle warm_terminal(uint16_t p_cols, uint16_t p_rows) {
	auto made = corvane::make_terminal(p_cols, p_rows, 1000);
	if (!made) {
		std::fprintf(stderr, "bench_feed_cost: no terminal: %s\n", made.error().text().c_str());
		std::exit(1);
	}
	const std::string warm = repeated(repeated("a", 199) + "\r\n", 1u << 20);
	ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(warm.data()), warm.size());
	return std::move(*made);
}

// Feeds p_data in 1 KiB slices for up to p_seconds; answers ns per byte of the library and
// of the bound.
std::pair<double, double> measure(uint16_t p_cols, uint16_t p_rows, const std::string &p_data, double p_seconds) {
	corvane::TerminalHandle terminal = warm_terminal(p_cols, p_rows);
	const FeedCosts costs = FeedCosts::for_grid(p_cols, p_rows);
	FeedTallier tallier;
	std::vector<FeedTally> tallies(FeedTallier::most_tallies(1024));
	double bound = 0;
	size_t fed = 0;
	const double start = seconds_now();
	while (fed < p_data.size() && seconds_now() - start < p_seconds) {
		const size_t count = std::min<size_t>(1024, p_data.size() - fed);
		const std::span<const uint8_t> slice(reinterpret_cast<const uint8_t *>(p_data.data()) + fed, count);
		const size_t made = tallier.count(slice, tallies);
		for (size_t i = 0; i < made; ++i) {
			bound += tallies[i].cost(costs);
		}
		ghostty_terminal_vt_write(terminal.get(), slice.data(), slice.size());
		fed += count;
	}
	const double took = (seconds_now() - start) * 1e9;
	return { took / static_cast<double>(fed), bound / static_cast<double>(fed) };
}

void bounds(double p_seconds) {
	struct Grid {
		uint16_t cols, rows;
	};
	const Grid grids[] = { { 1, 2 }, { 4, 2 }, { 34, 9 }, { 80, 24 }, { 200, 60 }, { 1024, 512 } };
	std::printf("%-10s %-10s %14s %14s %8s\n", "grid", "output", "library ns/B", "bound ns/B", "ratio");
	for (const Grid &grid : grids) {
		double worst = 0;
		const char *worst_kind = "";
		for (const Kind &kind : kinds()) {
			const auto [library, bound] = measure(grid.cols, grid.rows, repeated(kind.unit, 1u << 20), p_seconds);
			const double ratio = library / bound;
			std::printf("%4ux%-5u %-10s %14.1f %14.1f %8.3f\n", grid.cols, grid.rows, kind.name, library, bound, ratio);
			if (ratio > worst) {
				worst = ratio;
				worst_kind = kind.name;
			}
		}
		std::printf("%4ux%-5u largest ratio %.3f (%s)\n\n", grid.cols, grid.rows, worst, worst_kind);
	}
}

void tallying() {
	for (const Kind &kind : { kinds()[0], kinds()[8] }) {
		const std::string data = repeated(kind.unit, 8u << 20);
		const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(data.data()), data.size());
		FeedTallier tallier;
		std::vector<FeedTally> tallies(FeedTallier::most_tallies(16384));
		const double start = seconds_now();
		for (size_t at = 0; at < bytes.size(); at += 16384) {
			tallier.count(bytes.subspan(at, std::min<size_t>(16384, bytes.size() - at)), tallies);
		}
		const double tally = (seconds_now() - start) * 1e9 / static_cast<double>(bytes.size());
		const auto [library, bound] = measure(200, 60, data, 5.0);
		std::printf("tallying %-5s %.3f ns/B, the library %.3f ns/B: %.1f%% on top\n", kind.name, tally, library,
				100.0 * tally / library);
		(void)bound;
	}
}

} // namespace

int main(int p_argc, char **p_argv) {
	const double seconds = p_argc > 1 ? std::atof(p_argv[1]) : 0.3;
	bounds(seconds > 0 ? seconds : 0.3);
	tallying();
	return 0;
}
