#include "vt_fuzz.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vt/hyperlink_filter.h"
#include "vt/vt_handle.h"
#include "vt/vt_modes.h"
#include "vt/vt_resize.h"
#include "vt_text.h"

namespace corvane::test {

namespace {

constexpr size_t SCROLLBACK_LINES = 1000;
constexpr unsigned REPLAY_SECONDS = 30;

// A count parameter: none, small, around a screen, the 16-bit edge or beyond any integer.
std::string count(FuzzRandom &p_random) {
	// Each of the large counts costs a REP tens of milliseconds: one count in eight is one.
	switch (p_random.below(16)) {
		case 0:
		case 1:
			return "";
		case 2:
		case 3:
			return "0";
		case 4:
		case 5:
		case 6:
			return std::to_string(p_random.between(1, 3));
		case 7:
		case 8:
		case 9:
			return std::to_string(p_random.between(1, 80));
		case 10:
			return "65535";
		case 11:
			return "4294967296";
		case 12:
			return std::string(32, '9');
		default:
			return std::to_string(p_random.below(300));
	}
}

std::string letters(FuzzRandom &p_random, uint32_t p_most, char p_first) {
	std::string text;
	const uint32_t length = p_random.between(1, p_most);
	for (uint32_t i = 0; i < length; ++i) {
		text += static_cast<char>(p_first + p_random.below(26));
	}
	return text;
}

template <size_t N>
std::string_view pick(FuzzRandom &p_random, const std::string_view (&p_choices)[N]) {
	return p_choices[p_random.below(N)];
}

std::string piece(FuzzRandom &p_random) {
	static constexpr std::string_view CONTROLS[] = { "\r", "\n", "\b", "\t", "\v", "\f", "\n\n\n\n\n" };
	static constexpr std::string_view MOVES[] = { "A", "B", "C", "D", "E", "F", "G", "H", "d", "f", "I", "Z", "`", "a",
		"e" };
	static constexpr std::string_view EDITS[] = { "L", "M", "@", "P", "X", "S", "T" };
	static constexpr std::string_view ERASES[] = { "J", "K" };
	// Octal, because a hexadecimal escape would swallow the letters after it.
	static constexpr std::string_view ESCAPES[] = { "\033D", "\033M", "\033E", "\0337", "\0338", "\033H", "\033#8",
		"\033#6", "\033#3", "\033c" };
	static constexpr std::string_view MODES[] = { "?1049", "?47", "?1047", "?7", "4", "?6", "?69", "?2027", "?45" };
	static constexpr std::string_view WIDE[] = { "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "e\xcc\x81", "\xef\xbc\xa1" };
	const std::string csi = "\x1b[";
	switch (p_random.below(24)) {
		case 0:
		case 1:
			return letters(p_random, 20, 'a');
		case 2:
			return letters(p_random, 200, 'A'); // wraps
		case 3:
			return std::string(pick(p_random, WIDE));
		case 4:
			return std::string(pick(p_random, CONTROLS));
		case 5:
		case 6:
			return csi + count(p_random) + std::string(pick(p_random, MOVES));
		case 7:
			return csi + count(p_random) + ";" + count(p_random) + "H";
		case 8:
		case 9:
			return "x" + csi + count(p_random) + "b"; // REP
		case 10:
			return csi + count(p_random) + ";" + count(p_random) + "r";
		case 11:
			return csi + "?69h" + csi + count(p_random) + ";" + count(p_random) + "s";
		case 12:
			return csi + count(p_random) + std::string(pick(p_random, EDITS));
		case 13:
			return csi + std::to_string(p_random.below(4)) + std::string(pick(p_random, ERASES));
		case 14:
			return std::string(pick(p_random, ESCAPES));
		case 15:
			return csi + std::string(pick(p_random, MODES)) + (p_random.chance(50) ? "h" : "l");
		case 16:
			return csi + count(p_random) + "g";
		case 17:
			return csi + std::to_string(p_random.below(108)) + "m";
		case 18:
			return "\x1b]8;;https://example.com/" + std::to_string(p_random.below(1000)) + "\x1b\\";
		case 19:
			return "\x1b]8;;\x1b\\";
		case 20:
			return csi + count(p_random) + (p_random.chance(50) ? "'}" : "'~");
		case 21:
			return csi + "!p";
		case 22:
			return "\x1b]2;" + letters(p_random, 10, 'a') + "\a";
		default: {
			std::string bytes;
			const uint32_t length = p_random.between(1, 16);
			for (uint32_t i = 0; i < length; ++i) {
				bytes += static_cast<char>(p_random.below(256));
			}
			return bytes;
		}
	}
}

// The step each replaying child is in, in memory the children share with the test.
class SharedSteps {
public:
	explicit SharedSteps(size_t p_count) : count(p_count) {
		void *memory = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (memory != MAP_FAILED) {
			steps = static_cast<std::atomic<size_t> *>(memory);
			for (size_t i = 0; i < count; ++i) {
				new (&steps[i]) std::atomic<size_t>(0);
			}
		}
	}
	~SharedSteps() {
		if (steps != nullptr) {
			munmap(steps, bytes());
		}
	}
	SharedSteps(const SharedSteps &) = delete;
	SharedSteps &operator=(const SharedSteps &) = delete;

	void set(size_t p_child, size_t p_step) {
		if (steps != nullptr) {
			steps[p_child].store(p_step, std::memory_order_relaxed);
		}
	}
	size_t get(size_t p_child) const { return steps != nullptr ? steps[p_child].load(std::memory_order_relaxed) : 0; }

private:
	size_t bytes() const { return std::max<size_t>(1, count) * sizeof(std::atomic<size_t>); }

	size_t count;
	std::atomic<size_t> *steps = nullptr;
};

// In a child: a crash ends it with its own signal, also where a sanitizer would catch it,
// print a report and exit instead; a hang ends it with SIGALRM.
void prepare_child() {
	for (const int crash : { SIGSEGV, SIGBUS, SIGFPE, SIGILL }) {
		std::signal(crash, SIG_DFL);
	}
	alarm(REPLAY_SECONDS);
}

// The terminal of the script's first grid, its scrollback bounded as p_mode says.
VtResult<TerminalHandle> make_replay_terminal(const VtScript &p_script, const ReplayMode &p_mode) {
	auto terminal = make_terminal(p_script[0].cols, p_script[0].rows, SCROLLBACK_LINES);
	if (terminal && p_mode.limit == ScrollbackLimit::LINES) {
		ghostty_terminal_set(terminal->get(), GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_BYTES, nullptr);
		ghostty_terminal_set(terminal->get(), GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_LINES, &SCROLLBACK_LINES);
	}
	return terminal;
}

[[noreturn]] void replay_here(
		const VtScript &p_script, const ReplayMode &p_mode, SharedSteps &p_steps, size_t p_child) {
	prepare_child();
	auto terminal = make_replay_terminal(p_script, p_mode);
	auto render_state = make_render_state();
	if (!terminal || !render_state) {
		_exit(2);
	}
	play_steps(terminal->get(), render_state->get(), p_script, p_mode,
			[&p_steps, p_child](size_t p_step) { p_steps.set(p_child, p_step); });
	// Past the last step: the end of the replay, not any step of it.
	p_steps.set(p_child, p_script.size());
	_exit(0);
}

// How the child ended, from its wait status.
ReplayEnd end_of(int p_status) {
	ReplayEnd end;
	if (WIFSIGNALED(p_status)) {
		end.signal = WTERMSIG(p_status);
	} else {
		end.exit_status = WEXITSTATUS(p_status);
	}
	return end;
}

// The cursor, two modes and the screen's text, as lines for the test to read back.
std::string describe_screen(GhosttyTerminal p_terminal) {
	uint16_t x = 0;
	uint16_t y = 0;
	ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_X, &x);
	ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_Y, &y);
	const VtResult<bool> autowrap = query_mode(p_terminal, dec_private_mode(7));
	const VtResult<bool> origin = query_mode(p_terminal, dec_private_mode(6));
	return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(autowrap && *autowrap) + " " +
			std::to_string(origin && *origin) + "\n" + screen_text(p_terminal);
}

std::optional<ScreenSeen> parse_screen(const std::string &p_output) {
	std::istringstream in(p_output);
	ScreenSeen seen;
	int autowrap = 0;
	int origin = 0;
	if (!(in >> seen.x >> seen.y >> autowrap >> origin)) {
		return std::nullopt;
	}
	seen.autowrap = autowrap != 0;
	seen.origin = origin != 0;
	std::string line;
	std::getline(in, line); // the rest of the first line
	while (std::getline(in, line)) {
		seen.lines.push_back(line);
	}
	return seen;
}

} // namespace

uint64_t FuzzRandom::next() {
	uint64_t z = (state += 0x9e3779b97f4a7c15ull);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
	return z ^ (z >> 31);
}

uint32_t FuzzRandom::below(uint32_t p_bound) {
	return static_cast<uint32_t>(next() % p_bound);
}

VtScript random_vt_script(uint64_t p_seed, int p_parts, const GridChooser &p_grids) {
	FuzzRandom random(p_seed);
	VtScript script;
	const GridSize start = p_grids(random);
	script.push_back(VtStep::grid(start.cols, start.rows));
	for (int part = 0; part < p_parts; ++part) {
		if (random.chance(10)) {
			const GridSize grid = p_grids(random);
			script.push_back(VtStep::grid(grid.cols, grid.rows));
			continue;
		}
		std::string bytes;
		const uint32_t pieces = random.between(1, 8);
		for (uint32_t i = 0; i < pieces; ++i) {
			bytes += piece(random);
		}
		script.push_back(VtStep::write(std::move(bytes)));
	}
	return script;
}

void play_steps(GhosttyTerminal p_terminal, GhosttyRenderState p_render_state, const VtScript &p_script,
		const ReplayMode &p_mode, const std::function<void(size_t)> &p_entering) {
	HyperlinkFilter hyperlinks;
	for (size_t i = 1; i < p_script.size(); ++i) {
		if (p_entering) {
			p_entering(i);
		}
		const VtStep &step = p_script[i];
		const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(step.bytes.data()), step.bytes.size());
		if (step.kind == VtStep::GRID) {
			if (p_mode.library_resize) {
				ghostty_terminal_resize(p_terminal, step.cols, step.rows, 8, 16);
			} else {
				(void)resize_terminal(p_terminal, step.cols, step.rows, 8, 16);
			}
			// As a Terminal does on every grid change: the scrollback's bytes follow the width.
			if (p_mode.limit == ScrollbackLimit::BYTES) {
				(void)limit_scrollback(p_terminal, SCROLLBACK_LINES, step.cols, step.rows);
			}
			continue;
		}
		if (p_mode.library_links) {
			ghostty_terminal_vt_write(p_terminal, bytes.data(), bytes.size());
		} else {
			hyperlinks.feed(p_terminal, bytes);
		}
		ghostty_render_state_update(p_render_state, p_terminal);
	}
}

std::vector<ReplayEnd> replay_in_children(
		const std::vector<VtScript> &p_scripts, int p_parallel, const ReplayMode &p_mode) {
	std::vector<ReplayEnd> ends(p_scripts.size());
	SharedSteps steps(p_scripts.size());
	std::map<pid_t, size_t> running;
	size_t next = 0;
	while (next < p_scripts.size() || !running.empty()) {
		while (next < p_scripts.size() && running.size() < static_cast<size_t>(std::max(1, p_parallel))) {
			const pid_t child = fork();
			if (child == 0) {
				replay_here(p_scripts[next], p_mode, steps, next);
			}
			if (child < 0) {
				ends[next].exit_status = -1;
			} else {
				running.emplace(child, next);
			}
			++next;
		}
		// Only our own children are waited for: others of the process are not ours to reap.
		bool any_ended = false;
		for (auto child = running.begin(); child != running.end();) {
			int status = 0;
			const pid_t ended = waitpid(child->first, &status, WNOHANG);
			if (ended == 0 || (ended < 0 && errno == EINTR)) {
				++child;
				continue;
			}
			ReplayEnd &end = ends[child->second];
			if (ended < 0) {
				end.exit_status = -1;
			} else {
				end = end_of(status);
				end.step = steps.get(child->second);
			}
			child = running.erase(child);
			any_ended = true;
		}
		if (!any_ended) {
			usleep(1000);
		}
	}
	return ends;
}

ReplayEnd replay_in_child(const VtScript &p_script, const ReplayMode &p_mode) {
	return replay_in_children({ p_script }, 1, p_mode).front();
}

ChildRun run_in_child(const std::function<std::string()> &p_body) {
	ChildRun run;
	int pipe_ends[2];
	if (pipe(pipe_ends) != 0) {
		run.end.exit_status = -1;
		return run;
	}
	const pid_t child = fork();
	if (child == 0) {
		close(pipe_ends[0]);
		prepare_child();
		const std::string output = p_body();
		for (size_t done = 0; done < output.size();) {
			const ssize_t n = write(pipe_ends[1], output.data() + done, output.size() - done);
			if (n <= 0 && errno != EINTR) {
				_exit(3);
			}
			done += n > 0 ? static_cast<size_t>(n) : 0;
		}
		_exit(0);
	}
	close(pipe_ends[1]);
	if (child < 0) {
		close(pipe_ends[0]);
		run.end.exit_status = -1;
		return run;
	}
	char buffer[4096];
	for (;;) {
		const ssize_t n = read(pipe_ends[0], buffer, sizeof(buffer));
		if (n > 0) {
			run.output.append(buffer, static_cast<size_t>(n));
		} else if (n == 0 || errno != EINTR) {
			break;
		}
	}
	close(pipe_ends[0]);
	int status = 0;
	while (waitpid(child, &status, 0) < 0) {
		if (errno != EINTR) {
			run.end.exit_status = -1;
			return run;
		}
	}
	run.end = end_of(status);
	return run;
}

std::optional<ScreenSeen> look_after_replay(const VtScript &p_script, const ReplayMode &p_mode, ReplayEnd *r_end) {
	const ChildRun run = run_in_child([&] {
		auto terminal = make_replay_terminal(p_script, p_mode);
		auto render_state = make_render_state();
		if (!terminal || !render_state) {
			return std::string();
		}
		play_steps(terminal->get(), render_state->get(), p_script, p_mode);
		return describe_screen(terminal->get());
	});
	*r_end = run.end;
	if (!run.end.survived()) {
		return std::nullopt;
	}
	return parse_screen(run.output);
}

size_t count_of(const std::vector<std::string> &p_lines, char p_c) {
	size_t count = 0;
	for (const std::string &line : p_lines) {
		count += static_cast<size_t>(std::count(line.begin(), line.end(), p_c));
	}
	return count;
}

std::string history_then_colours() {
	std::string bytes = "x\x1b[47999b\r\n";
	for (int colour = 0; colour < 120; ++colour) {
		bytes += "\x1b[38;2;255;" + std::to_string(2 * colour) + ";" + std::to_string(255 - 2 * colour) + "mx";
	}
	return bytes + "\x1b[m\x1b[H\x1b[?7l";
}

VtScript read_fixture(const std::string &p_name) {
	std::string error;
	std::optional<VtScript> script = read_vt_script(std::string(CORVANE_TERMINAL_FIXTURES) + "/" + p_name, &error);
	EXPECT_TRUE(script) << p_name << ": " << error;
	return script.value_or(VtScript{ VtStep::grid(1, 1) });
}

GridSize grid_at(const VtScript &p_script, size_t p_step) {
	GridSize grid;
	for (size_t i = 0; i < p_script.size() && i <= p_step; ++i) {
		if (p_script[i].kind == VtStep::GRID) {
			grid = GridSize{ p_script[i].cols, p_script[i].rows };
		}
	}
	return grid;
}

std::string describe_end(const ReplayEnd &p_end) {
	if (p_end.survived()) {
		return "survived";
	}
	if (p_end.signal != 0) {
		const char *name = sigabbrev_np(p_end.signal);
		return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(p_end.signal);
	}
	return "exit status " + std::to_string(p_end.exit_status);
}

std::string describe_end(const VtScript &p_script, const ReplayEnd &p_end) {
	const std::string text = describe_end(p_end);
	if (p_end.survived()) {
		return text;
	}
	if (p_end.step >= p_script.size()) {
		return text + " after the last step";
	}
	const GridSize grid = grid_at(p_script, p_end.step);
	const bool resizing = p_script[p_end.step].kind == VtStep::GRID;
	return text + " in step " + std::to_string(p_end.step) + " (" + (resizing ? "resize to " : "write on ") + "a " +
			std::to_string(grid.cols) + " x " + std::to_string(grid.rows) + " grid)";
}

} // namespace corvane::test
