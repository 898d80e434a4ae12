// bench_text_runs [LINES]
//
// Text runs through the stand-in engine's text server (HarfBuzz on the built-in fonts), as a
// repaint draws them: a 200-column line of mixed text (code with ligature pairs, words,
// numbers and colour and style changes) goes cell by cell through the run rules and is drawn.
//   first time: every line distinct, so what it shapes is shaped unless an earlier line had
//               it: only stretches that can form ligatures are, and characters once per style
//               (ns per cell);
//   cached:     the same line every repaint, drawn from the caches (ns per cell);
//   memory:     a 50-row screen scrolling through LINES distinct lines (default 10,000), one
//               line per repaint: what the stretch caches hold at the end, with and without the
//               sweep (which evicts only above CACHE_LIMIT entries).
// The stand-in records every glyph drawn, so the numbers include its bookkeeping; the canvas
// item is cleared each repaint as the terminal does.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "font/font_set.h"
#include "godot/rendering_server.h"
#include "run/text_run.h"
#include "standin_binding.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t COLUMNS = 200;
constexpr size_t SCREEN_ROWS = 50;
constexpr int32_t PIXEL_SIZE = 14;

// A line of mixed terminal text, distinct for each number.
std::string mixed_line(size_t p_number) {
	static const char *const PIECES[] = { "if (x != y && a->b >= 0) ", "return value; ", "# comment with words ",
		"0x1f3a + 42 * 7 ", "=> ", "<= ", "|| ", "www.example.org ", "[ok] ", "--> ", "fn main() { ", "} " };
	std::string line = "line " + std::to_string(p_number) + ": ";
	for (size_t i = p_number; line.size() < COLUMNS; ++i) {
		line += PIECES[i % (sizeof(PIECES) / sizeof(PIECES[0]))];
	}
	line.resize(COLUMNS);
	return line;
}

// The cells of a line: every 37th column starts a red stretch of 5, every 53rd a bold one.
std::vector<corvane::RunCell> cells_of(const std::string &p_line, float p_cell_width) {
	std::vector<corvane::RunCell> cells(p_line.size());
	for (size_t i = 0; i < p_line.size(); ++i) {
		corvane::RunCell &c = cells[i];
		c.code_point_count = 1;
		c.first_code_point = static_cast<unsigned char>(p_line[i]);
		c.color = i % 37 < 5 ? godot::Color{ 1, 0.3f, 0.3f, 1 } : godot::Color{ 0.9f, 0.9f, 0.9f, 1 };
		c.style_slot = i % 53 < 4 ? 1 : 0;
		c.x = 4 + p_cell_width * static_cast<float>(i);
	}
	return cells;
}

void draw_line(const std::vector<corvane::RunCell> &p_cells, float p_row_top, const corvane::RunTarget &p_target) {
	corvane::EngineRunDrawer drawer(p_target);
	std::optional<corvane::PendingRun> slot;
	for (const corvane::RunCell &cell : p_cells) {
		corvane::offer_cell(slot, cell, true, p_row_top + p_target.ascent, drawer);
	}
	corvane::flush_run(slot, p_row_top, p_target);
}

size_t cache_bytes(const corvane::RunCaches &p_caches, size_t *r_entries) {
	size_t bytes = sizeof(p_caches);
	size_t entries = 0;
	for (const corvane::RunCache &cache : p_caches.maps) {
		bytes += cache.bucket_count() * sizeof(void *);
		for (const auto &[text, entry] : cache) {
			++entries;
			// A node holds the pair and the next pointer; the string and the glyphs own heap beyond it.
			bytes += sizeof(void *) + sizeof(std::pair<const std::string, corvane::RunCacheEntry>) + sizeof(size_t);
			bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
			bytes += entry.glyphs.capacity() * sizeof(corvane::ShapedGlyph);
		}
	}
	*r_entries = entries;
	return bytes;
}

double ns_per_cell(Clock::duration p_elapsed, size_t p_cells) {
	return std::chrono::duration<double, std::nano>(p_elapsed).count() / static_cast<double>(p_cells);
}

} // namespace

int main(int p_argc, char **p_argv) {
	const size_t lines = p_argc > 1 ? static_cast<size_t>(std::atol(p_argv[1])) : 10000;
	corvane_bench::StandinBinding binding;
	if (!binding.ok()) {
		return 1;
	}
	auto built = corvane::shared_font_set();
	if (!built) {
		std::fprintf(stderr, "%s\n", built.error().c_str());
		return 1;
	}
	const std::shared_ptr<corvane::FontSet> set = *built;
	auto metrics = corvane::cell_metrics(*set, PIXEL_SIZE);
	if (!metrics) {
		return 1;
	}
	const godot::RID item = godot::canvas_item_create();

	{
		// First time: distinct lines, one per repaint.
		corvane::RunCaches caches = corvane::new_run_caches();
		const corvane::RunTarget target{ caches, item, *set, PIXEL_SIZE, metrics->ascent, metrics->cell_width };
		const size_t count = 2000;
		std::vector<std::vector<corvane::RunCell>> rows;
		for (size_t i = 0; i < count; ++i) {
			rows.push_back(cells_of(mixed_line(i), metrics->cell_width));
		}
		const auto start = Clock::now();
		for (size_t i = 0; i < count; ++i) {
			godot::canvas_item_clear(item);
			draw_line(rows[i], 4, target);
			corvane::sweep_run_caches(caches);
		}
		const auto elapsed = Clock::now() - start;
		const size_t shaped = binding.engine().font_record().shaped_strings.size();
		std::printf("first time: %.0f ns per cell (%zu lines of %zu columns, %.1f texts shaped per line)\n",
				ns_per_cell(elapsed, count * COLUMNS), count, COLUMNS, double(shaped) / double(count));
	}
	{
		// Cached: the same line, repaint after repaint.
		corvane::RunCaches caches = corvane::new_run_caches();
		const corvane::RunTarget target{ caches, item, *set, PIXEL_SIZE, metrics->ascent, metrics->cell_width };
		const std::vector<corvane::RunCell> row = cells_of(mixed_line(7), metrics->cell_width);
		draw_line(row, 4, target);
		corvane::sweep_run_caches(caches);
		binding.engine().clear_font_record();
		const size_t count = 20000;
		const auto start = Clock::now();
		for (size_t i = 0; i < count; ++i) {
			godot::canvas_item_clear(item);
			draw_line(row, 4, target);
			corvane::sweep_run_caches(caches);
		}
		const auto elapsed = Clock::now() - start;
		std::printf("cached:     %.0f ns per cell (%zu repaints, %zu texts shaped meanwhile)\n",
				ns_per_cell(elapsed, count * COLUMNS), count, binding.engine().font_record().shaped_strings.size());
	}
	{
		// One screen drawn first, so that the stand-in's record of a screen's glyphs has grown
		// to its size before the heap is measured.
		corvane::RunCaches caches = corvane::new_run_caches();
		const corvane::RunTarget target{ caches, item, *set, PIXEL_SIZE, metrics->ascent, metrics->cell_width };
		godot::canvas_item_clear(item);
		for (size_t row = 0; row < SCREEN_ROWS; ++row) {
			draw_line(cells_of(mixed_line(lines + row), metrics->cell_width), 4, target);
		}
	}
	for (bool sweep : { true, false }) {
		// A screen scrolling one line per repaint through `lines` distinct lines.
		corvane::RunCaches caches = corvane::new_run_caches();
		const corvane::RunTarget target{ caches, item, *set, PIXEL_SIZE, metrics->ascent, metrics->cell_width };
		binding.engine().clear_font_record();
		malloc_trim(0);
		const size_t heap_before = mallinfo2().uordblks;
		const auto start = Clock::now();
		for (size_t first = 0; first + SCREEN_ROWS <= lines; ++first) {
			godot::canvas_item_clear(item);
			for (size_t row = 0; row < SCREEN_ROWS; ++row) {
				draw_line(cells_of(mixed_line(first + row), metrics->cell_width),
						4 + metrics->cell_height * static_cast<float>(row), target);
			}
			if (sweep) {
				corvane::sweep_run_caches(caches);
			}
		}
		const auto elapsed = Clock::now() - start;
		// The stand-in's own record of every string shaped is not the caches' memory.
		godot::canvas_item_clear(item);
		binding.engine().clear_font_record();
		malloc_trim(0);
		const size_t heap_after = mallinfo2().uordblks;
		size_t entries = 0;
		const size_t bytes = cache_bytes(caches, &entries);
		std::printf("memory %s: %zu entries, %.1f KiB counted in the caches, heap grew %.1f KiB"
					" (%zu lines, %zu repaints, %.2f s)\n",
				sweep ? "with the sweep   " : "without the sweep", entries, bytes / 1024.0,
				(double(heap_after) - double(heap_before)) / 1024.0, lines, lines - SCREEN_ROWS + 1,
				std::chrono::duration<double>(elapsed).count());
	}
	godot::rendering_server_free_rid(item);
	return 0;
}
