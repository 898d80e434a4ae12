// bench_pty_spawn [repeats]
//
// What starting and stopping a shell costs the editor's main thread:
//   spawn: spawn() of /bin/sh on a fresh pseudo-terminal, with the process holding no
//          extra memory, 10 MiB and 1 GiB of touched (resident) anonymous memory, as an
//          editor holds its scenes and resources;
//   close: dropping the session of an idle interactive /bin/sh that has printed its
//          prompt (hang-up, checks, reap).
// Each figure is the median of the repeats with the fastest and slowest run beside it.

#include "pty/unix/pty_session.h"
#include "spread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using corvane::bench::Spread;
using corvane::bench::spread_of;

double ms_since(Clock::time_point p_start) {
	return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
}

long resident_mib() {
	long pages_total = 0;
	long pages_resident = 0;
	std::ifstream statm("/proc/self/statm");
	statm >> pages_total >> pages_resident;
	return pages_resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

corvane::SpawnOptions shell_options() {
	corvane::SpawnOptions options;
	options.cwd = "/";
	options.shell = "/bin/sh";
	options.login = false;
	options.cell_width = 8;
	options.cell_height = 16;
	return options;
}

bool has_prompt(const std::string &p_seen) {
	return p_seen.find_first_of("$#") != std::string::npos;
}

// Reads until the shell has printed its prompt, "$ " or "# " (or gives up after two seconds).
bool wait_for_prompt(const corvane::PtySession &p_session) {
	std::string seen;
	std::uint8_t buffer[4096];
	const auto deadline = Clock::now() + std::chrono::seconds(2);
	while (!has_prompt(seen) && Clock::now() < deadline) {
		pollfd pfd{ p_session.get_fd(), POLLIN, 0 };
		poll(&pfd, 1, 50);
		const corvane::PtyRead r = corvane::read_pty(p_session, buffer);
		if (r.kind == corvane::PtyRead::Kind::DATA) {
			seen.append(reinterpret_cast<const char *>(buffer), r.count);
		} else if (r.kind == corvane::PtyRead::Kind::CLOSED) {
			return false;
		}
	}
	return has_prompt(seen);
}

// Anonymous memory with every page written, so that it is resident like an editor's heap.
class Ballast {
public:
	explicit Ballast(std::size_t p_bytes) : size(p_bytes) {
		if (size > 0) {
			void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
			memory = mapped == MAP_FAILED ? nullptr : mapped;
			if (memory != nullptr) {
				std::memset(memory, 0x5a, size);
			}
		}
	}
	~Ballast() {
		if (memory != nullptr) {
			munmap(memory, size);
		}
	}
	Ballast(const Ballast &) = delete;
	Ballast &operator=(const Ballast &) = delete;
	bool ok() const { return size == 0 || memory != nullptr; }

private:
	std::size_t size = 0;
	void *memory = nullptr;
};

std::optional<Spread> bench_spawn(int p_repeats) {
	std::vector<double> samples;
	for (int i = 0; i < p_repeats; i++) {
		const auto start = Clock::now();
		corvane::IoResult<corvane::PtySession> session = corvane::spawn(shell_options());
		const double elapsed = ms_since(start);
		if (!session) {
			std::fprintf(stderr, "spawn: %s\n", session.error().message.c_str());
			return std::nullopt;
		}
		samples.push_back(elapsed);
	}
	return spread_of(samples);
}

std::optional<Spread> bench_close(int p_repeats, int &r_checks) {
	std::vector<double> samples;
	r_checks = 0;
	for (int i = 0; i < p_repeats; i++) {
		corvane::IoResult<corvane::PtySession> session = corvane::spawn(shell_options());
		if (!session || !wait_for_prompt(*session)) {
			std::fprintf(stderr, "close: the shell did not start\n");
			return std::nullopt;
		}
		const auto start = Clock::now();
		const corvane::ReapReport report = corvane::kill_and_reap(*session);
		samples.push_back(ms_since(start));
		r_checks = std::max(r_checks, report.checks);
	}
	return spread_of(samples);
}

void print(const char *p_label, const Spread &p_spread) {
	std::printf(
			"%-28s median %8.3f ms   min %8.3f   max %8.3f\n", p_label, p_spread.median, p_spread.min, p_spread.max);
}

} // namespace

int main(int argc, char **argv) {
	const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
	std::printf("repeats %d\n", repeats);
	struct Size {
		const char *label;
		std::size_t bytes;
	};
	const Size sizes[] = {
		{ "spawn, no ballast", 0 },
		{ "spawn, 10 MiB touched", std::size_t(10) << 20 },
		{ "spawn, 1 GiB touched", std::size_t(1) << 30 },
	};
	for (const Size &size : sizes) {
		Ballast ballast(size.bytes);
		if (!ballast.ok()) {
			std::fprintf(stderr, "cannot map %zu bytes\n", size.bytes);
			return 1;
		}
		const std::optional<Spread> spread = bench_spawn(repeats);
		if (!spread) {
			return 1;
		}
		print(size.label, *spread);
		std::printf("%-28s resident %ld MiB\n", "", resident_mib());
	}
	int checks = 0;
	const std::optional<Spread> close = bench_close(repeats, checks);
	if (!close) {
		return 1;
	}
	print("close, idle shell", *close);
	std::printf("%-28s at most %d checks\n", "", checks);
	return 0;
}
