// bench_pty_write [MiB]
//
// Writes the same bytes (default 256 MiB, in 64 KiB pieces) two ways and prints the
// throughput of each and their ratio:
//   pty:  write_pty into a child that discards its input (`cat > /dev/null` with the tty
//         raw and without echo), with flush_pending whenever input is pending, waiting
//         for the master with poll() as the frame loop would wait for the next frame;
//   pipe: plain blocking write() into a pipe read by `cat > /dev/null`;
// and, for reference, plain blocking write() on a master with the same discarding child,
// which shows how much of the gap to the pipe is the terminal layer itself.

#include "pty/unix/pty_session.h"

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
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t CHUNK = 64 * 1024;

std::vector<std::uint8_t> pattern(std::size_t p_size) {
	std::vector<std::uint8_t> bytes(p_size);
	for (std::size_t i = 0; i < p_size; i++) {
		bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
	}
	return bytes;
}

double megabytes_per_second(std::size_t p_bytes, Clock::duration p_elapsed) {
	return double(p_bytes) / 1e6 / std::chrono::duration<double>(p_elapsed).count();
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
	const std::string path = (std::filesystem::temp_directory_path() / "corvane-bench-discard.sh").string();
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

// Returns the elapsed time, or a negative duration when the child could not start.
Clock::duration bench_pty(std::size_t p_total, const std::vector<std::uint8_t> &p_chunk) {
	std::optional<corvane::PtySession> session = start_discarding_child();
	if (!session) {
		return Clock::duration(-1);
	}
	const corvane::PtyWriter writer = session->make_writer();
	const auto start = Clock::now();
	std::size_t sent = 0;
	while (sent < p_total || writer.pending_size() > 0) {
		if (writer.pending_size() == 0 && sent < p_total) {
			// With nothing pending a 64 KiB piece is taken whole (written or kept).
			corvane::write_pty(writer, std::span<const std::uint8_t>(p_chunk));
			sent += p_chunk.size();
			continue;
		}
		pollfd pfd{ writer.get_fd(), POLLOUT, 0 };
		poll(&pfd, 1, 100);
		corvane::flush_pending(writer);
	}
	return Clock::now() - start;
}

// The kernel's own pace: plain blocking write() on the same kind of master.
Clock::duration bench_pty_blocking(std::size_t p_total, const std::vector<std::uint8_t> &p_chunk) {
	std::optional<corvane::PtySession> session = start_discarding_child();
	if (!session) {
		return Clock::duration(-1);
	}
	const int fd = session->get_fd();
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	const auto start = Clock::now();
	for (std::size_t sent = 0; sent < p_total; sent += p_chunk.size()) {
		if (!write_all_blocking(fd, p_chunk)) {
			return Clock::duration(-1);
		}
	}
	return Clock::now() - start;
}

Clock::duration bench_pipe(std::size_t p_total, const std::vector<std::uint8_t> &p_chunk) {
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		return Clock::duration(-1);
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
		return Clock::duration(-1);
	}
	const auto start = Clock::now();
	for (std::size_t sent = 0; sent < p_total; sent += p_chunk.size()) {
		if (!write_all_blocking(fds[1], p_chunk)) {
			break;
		}
	}
	close(fds[1]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return Clock::now() - start;
}

} // namespace

int main(int argc, char **argv) {
	const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
	const std::size_t total = (mebibytes > 0 ? mebibytes : 256) * 1024 * 1024;
	const std::vector<std::uint8_t> chunk = pattern(CHUNK);

	const Clock::duration pty = bench_pty(total, chunk);
	const Clock::duration pty_blocking = bench_pty_blocking(total, chunk);
	const Clock::duration pipe = bench_pipe(total, chunk);
	if (pty.count() < 0 || pty_blocking.count() < 0 || pipe.count() < 0) {
		std::fprintf(stderr, "bench_pty_write: could not start a child\n");
		return 1;
	}
	const double pty_rate = megabytes_per_second(total, pty);
	const double pty_blocking_rate = megabytes_per_second(total, pty_blocking);
	const double pipe_rate = megabytes_per_second(total, pipe);
	std::printf("bytes         %zu (%zu MiB in %zu KiB pieces)\n", total, total >> 20, CHUNK >> 10);
	std::printf("pty write     %9.1f MB/s  (write_pty + flush_pending, non-blocking)\n", pty_rate);
	std::printf("pty blocking  %9.1f MB/s  (plain blocking write to the master, for reference)\n", pty_blocking_rate);
	std::printf("pipe write    %9.1f MB/s  (blocking write to a pipe)\n", pipe_rate);
	std::printf("ratio pty/pipe %8.3f\n", pty_rate / pipe_rate);
	std::printf("ratio pty/pty blocking %8.3f\n", pty_rate / pty_blocking_rate);
	return 0;
}
