// Random streams for the emulator, with resizes between their parts, and their replay
// against the real libghostty-vt in a child process, so that a crash of the library ends
// the child and not the test. The grid fuzz test uses them to find the grids the library
// survives. Forks: call from the test's only thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/grid.h"
#include "vt/ghostty_vt.h"
#include "vt_script.h"

namespace corvane::test {

// splitmix64: the same numbers from a seed with every compiler and standard library.
class FuzzRandom {
public:
	explicit FuzzRandom(uint64_t p_seed) : state(p_seed) {}

	uint64_t next();
	// 0 .. p_bound - 1 (p_bound at least 1).
	uint32_t below(uint32_t p_bound);
	// p_low .. p_high.
	uint32_t between(uint32_t p_low, uint32_t p_high) { return p_low + below(p_high - p_low + 1); }
	bool chance(uint32_t p_percent) { return below(100) < p_percent; }

private:
	uint64_t state;
};

// The grid of the start and of each resize of a random script.
using GridChooser = std::function<GridSize(FuzzRandom &)>;

// A script from the seed: a grid, then p_parts parts, one in ten a resize and the others
// writes of one to eight pieces of a terminal's usual traffic: text that wraps, wide and
// combining characters, control characters, cursor moves and positions, REP, scroll regions
// (top and bottom, left and right), inserted and deleted lines and characters, erases,
// scrolls, tabs, modes (alternate screen, autowrap, insert, origin, margins), screen
// alignment, double-width lines, hyperlinks, titles, resets and random bytes. Counts run from
// none to 32 digits.
VtScript random_vt_script(uint64_t p_seed, int p_parts, const GridChooser &p_grids);

// How a replay ended.
struct ReplayEnd {
	int signal = 0; // the signal that ended the child (SIGALRM: it hung), 0 when it exited
	int exit_status = 0; // its exit status when it exited
	size_t step = 0; // the script step it was in when it ended

	bool survived() const { return signal == 0 && exit_status == 0; }
};

// How the replay's terminal bounds its scrollback of 1,000 lines.
enum class ScrollbackLimit {
	BYTES, // as a Terminal does: bytes worked out from the lines, set again on every resize
	LINES, // the library's line limit and no byte limit, as the add-on once did: one-row
		   // grids crash the library in it
};

// How a replay drives the library: as a Terminal does by default, or, piece by piece, as the
// add-on once did.
struct ReplayMode {
	ScrollbackLimit limit = ScrollbackLimit::BYTES;
	// The library's resize alone instead of resize_terminal: widening a grid then crashes the
	// library now and then.
	bool library_resize = false;
	// Every byte fed to the library, hyperlinks too, instead of through a HyperlinkFilter:
	// deleting lines under hyperlinked text then crashes it now and then.
	bool library_links = false;
};

// Plays the script in a forked child: a terminal of the first step's grid with the default
// scrollback of a Terminal (1,000 lines) bounded as p_mode says, every GRID step a resize
// (cells of 8 x 16 pixels) as p_mode says, every WRITE step fed and followed by a
// render-state update, as a frame's repaint reads it. A child that runs longer than 30
// seconds is ended with SIGALRM.
ReplayEnd replay_in_child(const VtScript &p_script, const ReplayMode &p_mode = {});

// Plays each script as replay_in_child does, in a child of its own, up to p_parallel children
// at a time. The ends in the order of the scripts.
std::vector<ReplayEnd> replay_in_children(
		const std::vector<VtScript> &p_scripts, int p_parallel, const ReplayMode &p_mode = {});

// What a child wrote on its way, and how it ended.
struct ChildRun {
	ReplayEnd end; // its step is always 0
	std::string output;
};

// Runs p_body in a forked child (with the replays' 30 seconds) and collects what it returns:
// a test reads the library's state after a crash would have ended the child.
ChildRun run_in_child(const std::function<std::string()> &p_body);

// Plays the script's steps after the first on the terminal, as replay_in_child does, telling
// p_entering (when given) the number of each step before it.
void play_steps(GhosttyTerminal p_terminal, GhosttyRenderState p_render_state, const VtScript &p_script,
		const ReplayMode &p_mode = {}, const std::function<void(size_t)> &p_entering = nullptr);

// "SIGSEGV", "exit status 2" or "survived".
std::string describe_end(const ReplayEnd &p_end);

// "SIGSEGV in step 12 (write on a 1 x 1 grid)" or "survived".
std::string describe_end(const VtScript &p_script, const ReplayEnd &p_end);

// What a terminal shows after a replay.
struct ScreenSeen {
	uint16_t x = 0; // the cursor
	uint16_t y = 0;
	bool autowrap = false;
	bool origin = false;
	std::vector<std::string> lines; // screen_text, one a row, scrollback first
};

// Plays the script as replay_in_child does, in a child, and looks at the terminal at the end;
// none when the child did not live to tell (r_end says how it ended).
std::optional<ScreenSeen> look_after_replay(const VtScript &p_script, const ReplayMode &p_mode, ReplayEnd *r_end);

// How often the character stands in the lines.
size_t count_of(const std::vector<std::string> &p_lines, char p_c);

// An 80-column program's long history (48,000 characters, 600 rows), then a row and a half of
// characters (120) in colours of their own, the cursor home and autowrap off, as full-screen
// programs leave it: the library alone crashes when it adds columns to the screen.
std::string history_then_colours();

// The script of tests/terminal/fixtures/<p_name>; a failed expectation when it cannot be read.
VtScript read_fixture(const std::string &p_name);

// The grid the terminal has at the step: that of the last GRID step up to it.
GridSize grid_at(const VtScript &p_script, size_t p_step);

} // namespace corvane::test
