// bench_terminal [MiB] [runs]
//
// 1. Drain: a Terminal of the real add-on in the stand-in engine runs a shell that `cat`s a
//    file of MiB (default 64) mebibytes of log-like text lines; frames of 1/60 s are stepped
//    until the terminal has read it all (the script rings the bell after the file). Printed:
//    the frames it took and the CPU time of this process from the first frame to the bell,
//    with the part spent in the kernel (reading the pseudo-terminal) shown apart.
//    The same bytes are then fed straight into ghostty_terminal_vt_write in 64 KiB pieces,
//    and that CPU time is printed too. The figure is the ratio emulator / terminal (1.0: the
//    terminal adds nothing to the emulator's own cost). A third case reads the same `cat`
//    from a bare pseudo-terminal in a blocking loop straight into the emulator, with no
//    engine and none of our code: what any reader of a pseudo-terminal pays, the kernel's
//    reads included, so that ratio shows the terminal's own share. Each is the median of
//    `runs` (default 5) runs.
// 2. Memory: the resident set of one idle terminal whose 10,000 lines of scrollback are
//    filled, measured as the growth of this process's resident set when a second terminal
//    starts and fills its scrollback beside a first, idle one (which holds the shared font
//    set); the growth from nothing to the first terminal is printed as well.
//
// The repaint the frames run is the current one (clears, render state update, colours).

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "addon_engine.h"
#include "cpu_time.h"
#include "spread.h"
#include "standin/engine.h"
#include "vt/vt_handle.h"

namespace {

namespace fs = std::filesystem;
using corvane::bench::addon_engine;
using corvane::bench::Cpu;
using corvane::bench::cpu_now;
using corvane::bench::median_of;
using corvane::bench::write_script;
using standin::ObjectId;
using standin::Value;

long resident_kib() {
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.starts_with("VmRSS:")) {
			return std::strtol(line.c_str() + 6, nullptr, 10);
		}
	}
	return -1;
}

// Lines of 40 to 119 printable characters ending in CR LF, like a build log.
std::string log_text(size_t p_bytes) {
	std::string text;
	text.reserve(p_bytes);
	uint32_t seed = 12345;
	while (text.size() < p_bytes) {
		seed = seed * 1103515245u + 12345u;
		const size_t length = 40 + (seed >> 16) % 80;
		for (size_t i = 0; i < length && text.size() < p_bytes; ++i) {
			text += static_cast<char>(' ' + (seed + i * 7) % 95);
		}
		text += "\r\n";
	}
	text.resize(p_bytes);
	return text;
}

// The stand-in prints the add-on's log lines as they come.
standin::EngineConfig echoing_log() {
	standin::EngineConfig config;
	config.echo_log = true;
	return config;
}

struct World {
	World() : engine(addon_engine(CORVANE_ADDON_FILE, echoing_log())) {}
	ObjectId terminal(const std::string &p_shell, int64_t p_scrollback = 1000) {
		const ObjectId id = engine->instantiate("Terminal");
		engine->call(id, "set_shell", { Value(p_shell) });
		engine->call(id, "set_login_shell", { Value(false) });
		engine->call(id, "set_scrollback", { Value(p_scrollback) });
		engine->set_control_size(id, { 1268, 808 }); // 140 x 40 cells of 9 x 20 (14 px)
		engine->add_to_tree(id);
		return id;
	}
	bool rang(ObjectId p_terminal) const { return corvane::bench::rang(*engine, p_terminal); }
	std::unique_ptr<standin::Engine> engine;
};

struct DrainRun {
	int frames = 0;
	Cpu cpu;
};

DrainRun drain_through_terminal(const fs::path &p_dir, const fs::path &p_file) {
	World world;
	// Raw output: the emulator gets the file's bytes exactly.
	const std::string shell = write_script(
			p_dir, "drain.sh", "stty raw -echo; cat '" + p_file.string() + "'; printf '\\007'; exec sleep 3600");
	DrainRun run;
	// The first terminal of a process loads the fonts: not part of draining.
	const ObjectId warm = world.terminal(write_script(p_dir, "idle.sh", "exec sleep 3600"));
	// Spawning is not draining: the clock starts once the shell runs.
	const ObjectId terminal = world.terminal(shell);
	const Cpu start = cpu_now();
	// Frames at the engine's pace: one every 1/60 s of wall time.
	auto next_frame = std::chrono::steady_clock::now();
	while (!world.rang(terminal)) {
		world.engine->step_frame(1.0 / 60.0);
		++run.frames;
		next_frame += std::chrono::microseconds(16667);
		std::this_thread::sleep_until(next_frame);
	}
	run.cpu = cpu_now() - start;
	world.engine->free(terminal);
	world.engine->free(warm);
	return run;
}

Cpu feed_emulator(const std::string &p_text) {
	auto terminal = corvane::make_terminal(140, 40, 1000);
	if (!terminal) {
		std::fprintf(stderr, "cannot make a terminal\n");
		std::exit(1);
	}
	const Cpu start = cpu_now();
	for (size_t at = 0; at < p_text.size(); at += 65536) {
		const size_t count = std::min<size_t>(65536, p_text.size() - at);
		ghostty_terminal_vt_write(terminal->get(), reinterpret_cast<const uint8_t *>(p_text.data() + at), count);
	}
	return cpu_now() - start;
}

// `cat` of the file on a raw pseudo-terminal, read in a blocking loop into an emulator.
Cpu read_pty_into_emulator(const fs::path &p_file) {
	auto terminal = corvane::make_terminal(140, 40, 1000);
	if (!terminal) {
		std::fprintf(stderr, "cannot make a terminal\n");
		std::exit(1);
	}
	termios raw{};
	cfmakeraw(&raw);
	winsize size{ 40, 140, 0, 0 };
	int master = -1;
	const pid_t child = forkpty(&master, nullptr, &raw, &size);
	if (child < 0) {
		std::perror("forkpty");
		std::exit(1);
	}
	if (child == 0) {
		execlp("cat", "cat", p_file.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	const Cpu start = cpu_now();
	std::vector<uint8_t> buffer(65536);
	for (;;) {
		const ssize_t n = read(master, buffer.data(), buffer.size());
		if (n > 0) {
			ghostty_terminal_vt_write(terminal->get(), buffer.data(), static_cast<size_t>(n));
		} else if (n == 0 || errno != EINTR) {
			break; // EIO once `cat` has ended and closed the other side
		}
	}
	const Cpu used = cpu_now() - start;
	close(master);
	waitpid(child, nullptr, 0);
	return used;
}

void measure_memory(const fs::path &p_dir) {
	World world;
	const long empty = resident_kib();
	const ObjectId first = world.terminal(write_script(p_dir, "idle.sh", "exec sleep 3600"));
	for (int i = 0; i < 10; ++i) {
		world.engine->step_frame(1.0 / 60.0);
	}
	const long with_first = resident_kib();
	// 10,000 lines into the scrollback plus a screenful, then idle.
	const std::string filler = write_script(p_dir, "fill.sh",
			"i=0; while [ $i -lt 10100 ]; do echo \"line $i of the scrollback, some text to fill a typical width\"; "
			"i=$((i+1)); done; printf '\\007'; exec sleep 3600");
	const ObjectId second = world.terminal(filler, 10000);
	while (!world.rang(second)) {
		world.engine->step_frame(1.0 / 60.0);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	for (int i = 0; i < 10; ++i) {
		world.engine->step_frame(1.0 / 60.0);
	}
	const long with_second = resident_kib();
	std::printf("memory: resident %ld KiB before; first idle terminal (and the font set) +%ld KiB; "
				"a terminal with 10,000 lines of scrollback +%ld KiB\n",
			empty, with_first - empty, with_second - with_first);
	world.engine->free(second);
	world.engine->free(first);
}

} // namespace

int main(int argc, char **argv) {
	const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
	const fs::path dir = fs::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()));
	fs::create_directories(dir);
	const std::string text = log_text(mib << 20);
	const fs::path file = dir / "log.txt";
	std::ofstream(file, std::ios::binary) << text;

	std::vector<double> terminal_cpu, terminal_system, emulator_cpu, emulator_system, bare_cpu, bare_system, frames;
	for (int run = 0; run < runs; ++run) {
		const DrainRun drained = drain_through_terminal(dir, file);
		terminal_cpu.push_back(drained.cpu.total());
		terminal_system.push_back(drained.cpu.system);
		frames.push_back(drained.frames);
		const Cpu fed = feed_emulator(text);
		emulator_cpu.push_back(fed.total());
		emulator_system.push_back(fed.system);
		const Cpu bare = read_pty_into_emulator(file);
		bare_cpu.push_back(bare.total());
		bare_system.push_back(bare.system);
		std::printf(
				"run %d: terminal %d frames, %.3f s CPU (%.3f s of it in the kernel); emulator alone %.3f s CPU "
				"(%.3f s in the kernel); bare pseudo-terminal into the emulator %.3f s CPU (%.3f s in the kernel)\n",
				run + 1, drained.frames, drained.cpu.total(), drained.cpu.system, fed.total(), fed.system, bare.total(),
				bare.system);
	}
	const double t = median_of(terminal_cpu);
	const double e = median_of(emulator_cpu);
	const double mb = static_cast<double>(mib << 20) / 1e6;
	std::printf("drain %zu MiB (median of %d): terminal %.0f frames, %.3f s CPU (%.0f MB/s; %.3f s in the kernel); "
				"emulator alone %.3f s CPU (%.0f MB/s; %.3f s in the kernel); ratio emulator/terminal %.2f "
				"(goal >= 0.8)\n",
			mib, runs, median_of(frames), t, mb / t, median_of(terminal_system), e, mb / e, median_of(emulator_system),
			e / t);
	const double b = median_of(bare_cpu);
	std::printf("bare pseudo-terminal read into the emulator: %.3f s CPU (%.3f s in the kernel); ratio bare/terminal "
				"%.2f (the terminal's own share of its cost: %.0f%%)\n",
			b, median_of(bare_system), b / t, 100.0 * (t - b) / t);

	measure_memory(dir);
	fs::remove_all(dir);
	return 0;
}
