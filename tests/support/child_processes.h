// Whether the test's child processes are there or gone. A freed terminal hangs its shell up at
// once; the add-on reaps it off the main thread, killing it when it has not exited some 200 ms
// later, so a test waits a little for a shell to be gone.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace corvane_test {

// Whether a process with this id still exists (a zombie counts).
inline bool process_exists(int p_pid) {
	return kill(p_pid, 0) == 0 || errno != ESRCH;
}

// Whether the process p_pid is gone (reaped) within a few seconds.
inline bool process_ends(int p_pid) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (process_exists(p_pid) && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return !process_exists(p_pid);
}

// Whether this process has no children left, reaped or not, within a few seconds.
inline bool children_all_reaped() {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (std::chrono::steady_clock::now() < deadline) {
		if (waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return false;
}

} // namespace corvane_test
