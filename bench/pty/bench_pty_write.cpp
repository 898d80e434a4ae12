// bench_pty_write [runs] [MiB]
//
// What writing to the shell costs, each figure the median of several runs with the
// fastest and slowest run beside it. All pseudo-terminal cases share one child that
// discards its input (`cat > /dev/null`, the tty raw and without echo):
//   blocking:  plain blocking write() of MiB (default 64) in 64 KiB pieces to the master,
//              the kernel's own pace and the ceiling for anything the writer does;
//   pipe:      the same into a pipe read by `cat > /dev/null`, the kernel without its
//              terminal layer, for reference;
//   paste:     the terminal's own case: one write_pty of 4 MiB (what the master does not
//              take waits in the pending buffer), then one flush_pending per 60 Hz frame
//              until the buffer is empty; frames and wall time, and the time spent inside
//              each flush, which is what the main thread pays per frame.

#include "pty/unix/pty_session.h"
#include "spread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using corvane::bench::Spread;
using corvane::bench::spread_of;
constexpr std::size_t CHUNK = 64 * 1024;
constexpr std::size_t PASTE = 4 * 1024 * 1024;
constexpr auto FRAME = std::chrono::microseconds(16667);

void print(const char *p_label, const Spread &p_spread, const char *p_unit) {
	std::printf("%-26s median %10.3f %-5s  min %10.3f  max %10.3f\n", p_label, p_spread.median, p_unit, p_spread.min,
			p_spread.max);
}

std::vector<std::uint8_t> pattern(std::size_t p_size) {
	std::vector<std::uint8_t> bytes(p_size);
	for (std::size_t i = 0; i < p_size; i++) {
		bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
	}
	return bytes;
}

double seconds(Clock::duration p_elapsed) {
	return std::chrono::duration<double>(p_elapsed).count();
}

bool wait_for_ready(const corvane::PtySession &p_session) {
	std::string seen;
	std::uint8_t buffer[4096];
	const auto deadline = Clock::now() + std::chrono::seconds(10);
	while (seen.find("READY") == std::string::npos && Clock::now() < deadline) {
		pollfd pfd{ p_session.get_fd(), POLLIN, 0 };
		poll(&pfd, 1, 100);
		const corvane::PtyRead r = corvane::read_pty(p_session, buffer);
		if (r.kind == corvane::PtyRead::Kind::DATA) {
			seen.append(reinterpret_cast<const char *>(buffer), r.count);
		} else if (r.kind == corvane::PtyRead::Kind::CLOSED) {
			return false;
		}
	}
	return seen.find("READY") != std::string::npos;
}

std::string write_discard_script() {
	const std::string path =
			(std::filesystem::temp_directory_path() / ("corvane-bench-discard-" + std::to_string(getpid()) + ".sh"))
					.string();
	std::ofstream(path) << "#!/bin/sh\nstty raw -echo -iexten\necho READY\nexec cat > /dev/null\n";
	chmod(path.c_str(), 0755);
	return path;
}

// A child that discards its input, in raw mode without echo, ready to read.
std::optional<corvane::PtySession> start_discarding_child() {
	const std::string script = write_discard_script();
	corvane::SpawnOptions options;
	options.cwd = "/";
	options.shell = script;
	options.login = false;
	corvane::IoResult<corvane::PtySession> session = corvane::spawn(options);
	if (!session) {
		std::filesystem::remove(script);
		std::fprintf(stderr, "pty: %s\n", session.error().message.c_str());
		return std::nullopt;
	}
	const bool ready = wait_for_ready(*session);
	std::filesystem::remove(script); // the shell has read it once it said READY
	if (!ready) {
		std::fprintf(stderr, "pty: the discarding child did not start\n");
		return std::nullopt;
	}
	return std::move(*session);
}

bool write_all_blocking(int p_fd, const std::vector<std::uint8_t> &p_chunk) {
	std::size_t done = 0;
	while (done < p_chunk.size()) {
		const ssize_t n = write(p_fd, p_chunk.data() + done, p_chunk.size() - done);
		if (n > 0) {
			done += static_cast<std::size_t>(n);
		} else if (errno != EINTR) {
			return false;
		}
	}
	return true;
}

// MB/s of plain blocking writes on the session's own master, switched to blocking mode
// for the run.
std::optional<double> run_blocking(
		const corvane::PtySession &p_session, std::size_t p_total, const std::vector<std::uint8_t> &p_chunk) {
	const int fd = p_session.get_fd();
	const int flags = fcntl(fd, F_GETFL);
	fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	const auto start = Clock::now();
	bool ok = true;
	for (std::size_t sent = 0; sent < p_total && ok; sent += p_chunk.size()) {
		ok = write_all_blocking(fd, p_chunk);
	}
	const auto elapsed = Clock::now() - start;
	fcntl(fd, F_SETFL, flags);
	if (!ok) {
		return std::nullopt;
	}
	return double(p_total) / 1e6 / seconds(elapsed);
}

std::optional<double> run_pipe(std::size_t p_total, const std::vector<std::uint8_t> &p_chunk) {
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		return std::nullopt;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	char cat[] = "cat";
	char *argv[] = { cat, nullptr };
	pid_t pid = -1;
	const int err = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(fds[0]);
	if (err != 0) {
		close(fds[1]);
		return std::nullopt;
	}
	const auto start = Clock::now();
	bool ok = true;
	for (std::size_t sent = 0; sent < p_total && ok; sent += p_chunk.size()) {
		ok = write_all_blocking(fds[1], p_chunk);
	}
	close(fds[1]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	const auto elapsed = Clock::now() - start;
	if (!ok) {
		return std::nullopt;
	}
	return double(p_total) / 1e6 / seconds(elapsed);
}

struct PasteRun {
	int frames = 0; // frames until the pending buffer was empty, the first write's included
	double wall_ms = 0;
	std::vector<double> flush_us; // time inside each flush_pending
};

// The terminal's paste: one write_pty, then one flush per frame, the rest of each frame
// spent asleep as the engine would spend it drawing.
std::optional<PasteRun> run_paste(const corvane::PtySession &p_session, const std::vector<std::uint8_t> &p_paste) {
	const corvane::PtyWriter writer = p_session.make_writer();
	PasteRun run;
	const auto start = Clock::now();
	corvane::write_pty(writer, std::span<const std::uint8_t>(p_paste));
	auto frame_start = start;
	run.frames = 1;
	while (writer.pending_size() > 0) {
		frame_start += FRAME;
		std::this_thread::sleep_until(frame_start);
		const auto flush_start = Clock::now();
		corvane::flush_pending(writer);
		run.flush_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - flush_start).count());
		run.frames++;
		if (run.frames > 100000) {
			return std::nullopt;
		}
	}
	run.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
	return run;
}

} // namespace

int main(int argc, char **argv) {
	const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
	const std::size_t mebibytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
	const std::size_t total = (mebibytes > 0 ? mebibytes : 64) * 1024 * 1024;
	const std::vector<std::uint8_t> chunk = pattern(CHUNK);
	const std::vector<std::uint8_t> paste = pattern(PASTE);

	std::optional<corvane::PtySession> session = start_discarding_child();
	if (!session) {
		return 1;
	}
	std::vector<double> blocking, piped, frames, wall, flush_median, flush_max;
	for (int run = 0; run < runs; run++) {
		const std::optional<double> b = run_blocking(*session, total, chunk);
		const std::optional<double> p = run_pipe(total, chunk);
		const std::optional<PasteRun> paste_run = run_paste(*session, paste);
		if (!b || !p || !paste_run) {
			std::fprintf(stderr, "bench_pty_write: a run failed\n");
			return 1;
		}
		blocking.push_back(*b);
		piped.push_back(*p);
		frames.push_back(paste_run->frames);
		wall.push_back(paste_run->wall_ms);
		const Spread flushes = spread_of(paste_run->flush_us);
		flush_median.push_back(flushes.median);
		flush_max.push_back(flushes.max);
	}
	std::printf("runs %d; stream %zu MiB in %zu KiB pieces; paste %zu MiB at one flush per %.3f ms frame\n", runs,
			total >> 20, CHUNK >> 10, PASTE >> 20, std::chrono::duration<double, std::milli>(FRAME).count());
	print("blocking write, master", spread_of(blocking), "MB/s");
	print("blocking write, pipe", spread_of(piped), "MB/s");
	print("paste: frames", spread_of(frames), "");
	print("paste: wall time", spread_of(wall), "ms");
	print("paste: flush, median", spread_of(flush_median), "us");
	print("paste: flush, slowest", spread_of(flush_max), "us");
	return 0;
}
