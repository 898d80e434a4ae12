// bench_repaint [runs]
//
// CPU time of the repaint of a full 200 x 60 screen of mixed text: log lines, source code in
// syntax colours, a table of box-drawing characters (drawn as shapes) with backgrounds, prose
// with accented and Greek letters and arrows (drawn one by one from a font), bold, faint and
// italic runs, ligature pairs. The State is a real one (a shell on a pseudo-terminal, the real
// emulator, the built-in fonts), bound in-process to the stand-in engine; the screen is fed to
// the emulator directly.
//
//   first      a repaint whose run caches are empty: everything the screen shapes is shaped;
//   unchanged  the next repaint of the same screen: everything comes from the caches;
//   changing   a repaint of a screen never shown before, of the same kinds of text (other
//              numbers and names), after repaints of others, as when output streams by: what
//              the caches kept from earlier screens is drawn from them, the rest is shaped;
//   dense      the same with screens of random printable ASCII in the default colours (as
//              base64 or minified code looks): punctuation everywhere, little for the caches.
//
// Before the runs one repaint warms the font set (which font has which character), which a
// running terminal keeps for its life. Each run (default 15) measures one first and one
// unchanged repaint, then as many changing ones, with the thread's CPU clock; printed are the
// medians in nanoseconds per cell, the ratio of changing to unchanged (text never seen before
// should cost little more than text drawn from the caches), the texts shaped and the drawing
// commands one repaint issues.
//
// The stand-in records every drawing command as a value and shapes with HarfBuzz; its costs
// are of the same kind as the real engine's, not the same size. The real engine's own
// measure is realengine_repaint.gd beside this file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "godot/engine_method.h"
#include "godot/interface.h"
#include "spread.h"
#include "standin/engine.h"
#include "terminal/repaint.h"
#include "terminal/startup.h"

namespace {

namespace fs = std::filesystem;
using corvane::bench::median_of;

constexpr int COLS = 200;
constexpr int ROWS = 60;
// Screens the changing case shows before it measures.
constexpr uint32_t WARMING_SCREENS = 8;

double thread_cpu_ns() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Cuts or pads the row to exactly COLS cells; every character of `p_row` outside escape
// sequences takes one cell (the caller uses narrow characters only).
class Row {
public:
	void add(const std::string &p_sgr, const std::string &p_text, int p_cells) {
		if (cells + p_cells > COLS) {
			return;
		}
		text += "\x1b[0" + p_sgr + "m" + p_text;
		cells += p_cells;
	}
	void add(const std::string &p_sgr, const std::string &p_ascii) {
		add(p_sgr, p_ascii, static_cast<int>(p_ascii.size()));
	}
	std::string finish() { return text + "\x1b[0m" + std::string(static_cast<size_t>(COLS - cells), ' '); }

private:
	std::string text;
	int cells = 0;
};

// A deterministic screen of the kinds of text a terminal shows: log lines, source code with
// syntax colours, a table drawn with box characters, prose with accented letters; numbers and
// names vary from row to row as they do in real output.
// A screen of random printable ASCII, one run per row.
std::string dense_screen(uint32_t p_seed) {
	uint32_t seed = p_seed;
	std::string out = "\x1b[?25l\x1b[0m";
	for (int row = 0; row < ROWS; ++row) {
		out += "\x1b[" + std::to_string(row + 1) + ";1H";
		for (int col = 0; col < COLS; ++col) {
			seed = seed * 1103515245u + 12345u;
			out.push_back(static_cast<char>(0x20 + (seed >> 16) % 95));
		}
	}
	return out;
}

std::string mixed_screen(uint32_t p_seed) {
	static const char *const LEVELS[] = { ";32", ";33", ";31", ";36" };
	static const char *const LEVEL_NAMES[] = { "INFO ", "WARN ", "ERROR", "DEBUG" };
	static const char *const NAMES[] = { "render_state", "row_cells", "canvas_item", "glyph_cache", "pending_run",
		"font_set", "cursor", "selection", "scrollback", "palette" };
	uint32_t seed = p_seed;
	auto next = [&seed](uint32_t p_range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % p_range;
	};
	auto number = [&next](uint32_t p_range) { return std::to_string(next(p_range)); };
	std::string out = "\x1b[?25l";
	for (int row_index = 0; row_index < ROWS; ++row_index) {
		Row row;
		const int kind = row_index % 6;
		if (kind == 0 || kind == 3) {
			const uint32_t level = next(4);
			row.add(";2", "2024-05-" + number(28) + " 12:" + number(60) + ":" + number(60) + "." + number(1000) + " ");
			row.add(std::string(LEVELS[level]) + ";1", LEVEL_NAMES[level]);
			row.add(";35", " [worker-" + number(64) + "] ");
			row.add("", "request /api/" + std::string(NAMES[next(10)]) + "/" + number(100000) + " took ");
			row.add(";1", number(900) + " ms");
			row.add("",
					" -> status " + number(600) + ", bytes=" + number(1 << 20) + " cache=" + NAMES[next(10)] +
							" retries=" + number(4) + " user=u" + number(9999) + " region=eu-" + number(9) +
							" trace=" + number(1 << 30) + number(1 << 30));
		} else if (kind == 1 || kind == 4) {
			row.add(";34;1", "    if ");
			row.add("", "(" + std::string(NAMES[next(10)]) + "." + NAMES[next(10)] + " != ");
			row.add(";33", std::to_string(next(4096)));
			row.add("", " && ");
			row.add(";36", "count_" + number(100));
			row.add("", " >= limit) { ");
			row.add(";32", "\"row " + number(1000) + " of " + number(1000) + "\"");
			row.add("", "; } ");
			row.add(";2;3",
					"// " + std::string(NAMES[next(10)]) + " => keeps the " + NAMES[next(10)] + " until frame " +
							number(100000) + " (see note " + number(100) + ")");
		} else if (kind == 2) {
			for (int cell = 0; cell < 8; ++cell) {
				row.add(";90", "\xe2\x94\x82", 1); // │
				row.add(cell % 2 ? ";44" : "", " " + std::string(NAMES[next(10)]).substr(0, 10) + " ");
				row.add(";90", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80", 3); // ───
				row.add(";33", " " + number(100000) + " ");
			}
			row.add(";90", "\xe2\x94\x82", 1);
		} else {
			row.add("", "Caf\xc3\xa9 cr\xc3\xa8me, na\xc3\xafve r\xc3\xa9sum\xc3\xa9 ", 25); // narrow accents
			row.add(";3", "\xce\xbb x \xe2\x86\x92 x + " + number(10) + " ", 11 + 1); // λ x → x + n
			row.add(";1;31", "warning: ");
			row.add("",
					"line " + number(10000) + " column " + number(200) + ": unused variable `" + NAMES[next(10)] +
							"` in function `" + NAMES[next(10)] + "_" + number(100) + "`");
		}
		out += "\x1b[" + std::to_string(row_index + 1) + ";1H" + row.finish();
	}
	return out;
}

struct Binding {
	Binding() {
		standin::EngineConfig config;
		config.echo_log = false;
		engine = std::make_unique<standin::Engine>(config);
		godot::BindingSetupError error;
		if (!godot::initialize_binding(standin::Engine::interface_lookup(), engine->library_token(), &error)) {
			std::fprintf(stderr, "binding: %s\n", error.message.c_str());
			std::exit(1);
		}
		for (godot::Level level : { godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE }) {
			godot::resolve_engine_methods(level);
		}
	}
	~Binding() {
		godot::release_engine_methods();
		godot::shutdown_binding();
	}
	std::unique_ptr<standin::Engine> engine;
};

size_t commands_of(standin::Engine &p_engine, const corvane::State &p_state) {
	size_t count = 0;
	for (godot::RID item : { p_state.bg_item, p_state.text_item }) {
		count += p_engine.canvas_items().at(item.id).commands.size();
	}
	return count;
}

} // namespace

int main(int p_argc, char **p_argv) {
	const int runs = p_argc > 1 ? std::max(1, std::atoi(p_argv[1])) : 15;
	Binding binding;
	standin::Engine &engine = *binding.engine;

	auto fonts = corvane::shared_font_set();
	if (!fonts) {
		std::fprintf(stderr, "fonts: %s\n", fonts.error().c_str());
		return 1;
	}
	auto metrics = corvane::cell_metrics(**fonts, 14);
	if (!metrics) {
		std::fprintf(stderr, "metrics: %s\n", metrics.error().c_str());
		return 1;
	}
	const fs::path script = fs::temp_directory_path() / ("bench_repaint_" + std::to_string(getpid()) + ".sh");
	std::ofstream(script) << "#!/bin/sh\nexec sleep 3600\n";
	fs::permissions(script, fs::perms::owner_all);

	corvane::StartRequest request;
	// Half a cell of slack on each axis, so that the grid is exactly COLS x ROWS.
	request.size = { 8 + (COLS + 0.5f) * metrics->cell_width, 8 + (ROWS + 0.5f) * metrics->cell_height };
	request.parent = godot::RID{ engine.canvas_item_of(engine.instantiate("Control")).id };
	request.shell = script.string();
	request.cwd = fs::temp_directory_path().string();
	request.login = false;
	request.scheme = corvane::build_palette(corvane::BUILTIN_DARK_PAIR.background,
			corvane::BUILTIN_DARK_PAIR.foreground, std::nullopt, corvane::BUILTIN_HUES);
	auto started = corvane::start_state(request);
	fs::remove(script);
	if (!started) {
		std::fprintf(stderr, "start: %s\n", started.error().c_str());
		return 1;
	}
	corvane::State &state = **started;
	if (state.cols != COLS || state.rows != ROWS) {
		std::fprintf(stderr, "grid is %u x %u, not %d x %d\n", state.cols, state.rows, COLS, ROWS);
		return 1;
	}
	auto show = [&state](const std::string &p_screen) {
		ghostty_terminal_vt_write(
				state.emulator.get(), reinterpret_cast<const uint8_t *>(p_screen.data()), p_screen.size());
	};
	const std::string screen = mixed_screen(12345);
	std::vector<std::string> others;
	for (uint32_t i = 0; i < WARMING_SCREENS + static_cast<uint32_t>(runs); ++i) {
		others.push_back(mixed_screen(777 + i));
	}
	show(screen);

	auto paint = [&]() {
		const double before = thread_cpu_ns();
		corvane::VtResult<bool> painted = corvane::repaint(state, request.size);
		const double spent = thread_cpu_ns() - before;
		if (!painted) {
			std::fprintf(stderr, "repaint: %s\n", painted.error().text().c_str());
			std::exit(1);
		}
		return spent;
	};
	paint(); // warms the font set's caches

	std::vector<double> first;
	std::vector<double> unchanged;
	size_t shaped_first = 0;
	size_t shaped_unchanged = 0;
	for (int run = 0; run < runs; ++run) {
		state.run_caches = corvane::new_run_caches();
		const size_t shaped_before = engine.font_record().shaped_strings.size();
		first.push_back(paint());
		const size_t shaped_between = engine.font_record().shaped_strings.size();
		unchanged.push_back(paint());
		shaped_first = shaped_between - shaped_before;
		shaped_unchanged = engine.font_record().shaped_strings.size() - shaped_between;
	}
	const size_t commands = commands_of(engine, state);
	// New screens, each shown once: the first few warm the caches as streaming output would,
	// the rest are measured.
	std::vector<double> changing;
	size_t shaped_changing = 0;
	for (size_t i = 0; i < others.size(); ++i) {
		show(others[i]);
		const size_t shaped_before = engine.font_record().shaped_strings.size();
		const double spent = paint();
		if (i >= WARMING_SCREENS) {
			changing.push_back(spent);
			shaped_changing += engine.font_record().shaped_strings.size() - shaped_before;
		}
	}
	std::vector<double> dense;
	size_t shaped_dense = 0;
	for (size_t i = 0; i < WARMING_SCREENS + static_cast<size_t>(runs); ++i) {
		show(dense_screen(4242 + static_cast<uint32_t>(i)));
		const size_t shaped_before = engine.font_record().shaped_strings.size();
		const double spent = paint();
		if (i >= WARMING_SCREENS) {
			dense.push_back(spent);
			shaped_dense += engine.font_record().shaped_strings.size() - shaped_before;
		}
	}
	const double cells = COLS * ROWS;
	const double first_ns = median_of(first) / cells;
	const double unchanged_ns = median_of(unchanged) / cells;
	std::printf("repaint of %d x %d cells of mixed text, %d runs, thread CPU time (medians)\n", COLS, ROWS, runs);
	std::printf("  first:     %8.1f ns per cell  (%6.2f ms, %zu texts shaped)\n", first_ns, median_of(first) / 1e6,
			shaped_first);
	std::printf("  unchanged: %8.1f ns per cell  (%6.2f ms, %zu texts shaped)\n", unchanged_ns,
			median_of(unchanged) / 1e6, shaped_unchanged);
	std::printf("  changing:  %8.1f ns per cell  (%6.2f ms, %.1f texts shaped on average)\n",
			median_of(changing) / cells, median_of(changing) / 1e6,
			static_cast<double>(shaped_changing) / static_cast<double>(runs));
	std::printf("  dense:     %8.1f ns per cell  (%6.2f ms, %.1f texts shaped on average)\n", median_of(dense) / cells,
			median_of(dense) / 1e6, static_cast<double>(shaped_dense) / static_cast<double>(runs));
	std::printf("  changing / unchanged: %.2f\n", median_of(changing) / median_of(unchanged));
	std::printf("  drawing commands per repaint of the mixed screen: %zu\n", commands);
	started->reset();
	fonts->reset();
	return 0;
}
