/*
 * Tracks a child by pidfd where the kernel offers one and by process id otherwise. Signals go
 * through pidfd_send_signal when the handle is open, else through kill. poll and wait share
 * wait_with, which uses waitid on the pidfd or waitpid on the id and turns the outcome into a
 * ChildPoll. A moved-from handle holds pid -1, so its poll and wait report GONE.
 */
#include "pty/unix/process_handle.h"

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

// waitid's selector for a pidfd (Linux 5.4), which the C library's headers may not name.
constexpr int P_PIDFD_ID = 3;

int open_pidfd(pid_t p_pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
	if (p_pid > 0) {
		// Flags 0; on failure this yields -1, the handle stays closed and the class works by
		// process id instead.
		return static_cast<int>(syscall(SYS_pidfd_open, p_pid, 0));
	}
#endif
	(void)p_pid;
	return -1;
}

uint32_t code_of(const siginfo_t &p_info) {
	// Only a normal exit keeps its status; a child killed or dumped by a signal maps to 1, as
	// exit_code_of does for wait statuses.
	return p_info.si_code == CLD_EXITED ? static_cast<uint32_t>(p_info.si_status) : 1;
}

} // namespace

uint32_t exit_code_of(int p_wait_status) {
	if (WIFEXITED(p_wait_status)) {
		return static_cast<uint32_t>(WEXITSTATUS(p_wait_status));
	}
	return 1;
}

ProcessHandle::ProcessHandle(pid_t p_pid) : child(p_pid), handle(open_pidfd(p_pid)) {}

ProcessHandle::ProcessHandle(ProcessHandle &&p_other) noexcept :
	child(std::exchange(p_other.child, -1)), handle(std::move(p_other.handle)) {}

ProcessHandle &ProcessHandle::operator=(ProcessHandle &&p_other) noexcept {
	child = std::exchange(p_other.child, -1);
	handle = std::move(p_other.handle);
	return *this;
}

void ProcessHandle::send_signal(int p_signal) const {
#if defined(__linux__) && defined(SYS_pidfd_send_signal)
	if (handle.is_open()) {
		// Errors are ignored, and there is no fallback to kill once a handle exists, so a reused
		// process id is never signalled.
		syscall(SYS_pidfd_send_signal, handle.get(), p_signal, nullptr, 0);
		return;
	}
#endif
	if (child > 0) {
		kill(child, p_signal);
	}
}

ChildPoll ProcessHandle::poll() const {
	return wait_with(WNOHANG);
}

ChildPoll ProcessHandle::wait() const {
	return wait_with(0);
}

ChildPoll ProcessHandle::wait_with(int p_options) const {
	ChildPoll result;
	if (child <= 0) {
		result.state = ChildState::GONE;
		return result;
	}
	int outcome;
	siginfo_t info{};
	int status = 0;
	do {
		if (handle.is_open()) {
			// Zeroed before each try because a WNOHANG waitid that finds the child still running
			// returns 0 without filling info.
			info.si_pid = 0;
			outcome = waitid(
					static_cast<idtype_t>(P_PIDFD_ID), static_cast<id_t>(handle.get()), &info, WEXITED | p_options);
		} else {
			outcome = waitpid(child, &status, p_options);
		}
	} while (outcome < 0 && errno == EINTR);
	if (outcome < 0) {
		// Not our child any more: someone else reaped it. Any other failure counts as running.
		result.state = errno == ECHILD ? ChildState::GONE : ChildState::RUNNING;
		return result;
	}
	// The two paths say "still running" differently: the pidfd path by si_pid left at 0, the
	// waitpid path by returning 0.
	if (handle.is_open() ? info.si_pid == 0 : outcome == 0) {
		return result;
	}
	result.state = ChildState::EXITED;
	// For example, exit(3) gives 3 on either path, and death by SIGKILL gives 1.
	result.exit_code = handle.is_open() ? code_of(info) : exit_code_of(status);
	return result;
}

} // namespace corvane
