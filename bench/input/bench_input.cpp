// bench_input [events]
//
// The cost of one input event on the real emulator, without an engine: each handler runs
// `events` times (default 200000) on an 80 x 24 terminal and the median of five runs is
// printed as nanoseconds per event, with the heap allocations per event (counted by
// replacing operator new). The design asks that a key, a mouse report and a wheel step reuse
// the terminal's input objects and scratch buffer, so after the first event they should
// allocate nothing.
//
//   key 'a'            encode_key of a printable key with its text
//   key Up             encode_key of a cursor key (cursor-key mode on)
//   key Ctrl+C         encode_key of a control key
//   mouse motion       encode_mouse_motion with a held button, SGR reports on
//   selection drag     selection_drag across the grid
//   paste 1 MiB        encode_paste of one mebibyte, bracketed (per paste, in MiB/s)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "heap_count.h"
#include "spread.h"
#include "terminal/clipboard.h"
#include "terminal/input_state.h"
#include "terminal/key_input.h"
#include "terminal/key_table.h"
#include "terminal/mouse_input.h"
#include "terminal/selection.h"
#include "vt/vt_handle.h"

namespace {

using namespace corvane;

struct Measure {
	double ns_per_event = 0;
	double allocations_per_event = 0;
};

Measure measure(long p_events, const std::function<void(long)> &p_event) {
	std::vector<double> times;
	double allocations = 0;
	for (int run = 0; run < 5; ++run) {
		p_event(-1); // warm up: the scratch buffer reaches its size
		const uint64_t before = corvane::test::heap_allocations();
		const auto start = std::chrono::steady_clock::now();
		for (long i = 0; i < p_events; ++i) {
			p_event(i);
		}
		const auto end = std::chrono::steady_clock::now();
		allocations = double(corvane::test::heap_allocations() - before) / double(p_events);
		times.push_back(std::chrono::duration<double, std::nano>(end - start).count() / double(p_events));
	}
	return { corvane::bench::median_of(times), allocations };
}

void print(const char *p_name, const Measure &p_measure) {
	std::printf("%-16s %9.1f ns/event  %5.2f allocations/event\n", p_name, p_measure.ns_per_event,
			p_measure.allocations_per_event);
}

KeyInput key(int64_t p_keycode, int64_t p_unicode, GhosttyMods p_mods = 0) {
	KeyInput input;
	input.keycode = p_keycode;
	input.unicode = p_unicode;
	input.mods = p_mods;
	input.pressed = true;
	return input;
}

} // namespace

int main(int p_argc, char **p_argv) {
	const long events = p_argc > 1 ? std::atol(p_argv[1]) : 200000;
	auto terminal = make_terminal(80, 24, 1000);
	auto input = new_input_state();
	if (!terminal || !input) {
		std::fprintf(stderr, "emulator objects could not be made\n");
		return 1;
	}
	const GhosttyTerminal t = terminal->get();
	ghostty_terminal_resize(t, 80, 24, 9, 18);
	const std::string setup = "\x1b[?1h\x1b[?1002h\x1b[?1006h";
	ghostty_terminal_vt_write(t, reinterpret_cast<const uint8_t *>(setup.data()), setup.size());
	for (int i = 0; i < 24; ++i) {
		const std::string line = "some text on line " + std::to_string(i) + "\r\n";
		ghostty_terminal_vt_write(t, reinterpret_cast<const uint8_t *>(line.data()), line.size());
	}
	size_t sink = 0;

	std::printf("%ld events per run, median of 5 runs\n", events);
	const KeyInput letter = key('A', 'a');
	print("key 'a'", measure(events, [&](long) { sink += encode_key(*input, t, letter).size(); }));
	const KeyInput up = key(KEY_UP, 0);
	print("key Up", measure(events, [&](long) { sink += encode_key(*input, t, up).size(); }));
	const KeyInput ctrl_c = key('C', 'c', GHOSTTY_MODS_CTRL);
	print("key Ctrl+C", measure(events, [&](long) { sink += encode_key(*input, t, ctrl_c).size(); }));

	const MouseGeometry geometry{ 728, 440, 9, 18, 4 };
	print("mouse motion", measure(events, [&](long p_i) {
		const Pointer at{ 4 + float(p_i % 700), 4 + float(p_i % 400) };
		sink += encode_mouse_motion(*input, t, 1, 0, geometry, at).size();
	}));
	selection_press(*input, t, geometry, Pointer{ 10, 10 });
	print("selection drag", measure(events, [&](long p_i) {
		selection_drag(*input, t, false, geometry, Pointer{ 4 + float(p_i % 700), 4 + float(p_i % 400) });
	}));

	const std::string mebibyte(1 << 20, 'x');
	const long pastes = 50;
	const Measure paste = measure(pastes, [&](long) { sink += encode_paste(mebibyte, true)->size(); });
	std::printf("%-16s %9.1f MiB/s\n", "paste 1 MiB", 1e9 / paste.ns_per_event);
	std::printf("(%zu bytes produced)\n", sink);
	return 0;
}
