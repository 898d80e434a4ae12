#pragma once

// A child process by handle: a pidfd taken while the child is certainly ours (before anything
// can have reaped it), through which it is signalled, watched and waited for. A bare process id
// may name someone else once the child was reaped elsewhere (an engine that reaps what it did
// not start, a launcher's ignored SIGCHLD); a signal sent through the handle can only ever
// reach the child. Where the system has no pidfd, the process id is used, and signals stop once
// the child was reaped.
//
// No thread rule of its own: each handle is used by one thread at a time.

#include "pty/unix/unique_fd.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace corvane {

// What a poll of a child found.
enum class ChildState : uint8_t {
	RUNNING,
	EXITED, // reaped here now, with its exit code
	GONE, // reaped by someone else: its status is lost
};

struct ChildPoll {
	ChildState state = ChildState::RUNNING;
	uint32_t exit_code = 0; // for EXITED: the exit status, or 1 for a signal (or a stop)
};

class ProcessHandle {
public:
	ProcessHandle() = default;
	// Opens the handle of p_pid, which must be an unreaped child of this process.
	explicit ProcessHandle(pid_t p_pid);
	ProcessHandle(ProcessHandle &&p_other) noexcept;
	ProcessHandle &operator=(ProcessHandle &&p_other) noexcept;
	ProcessHandle(const ProcessHandle &) = delete;
	ProcessHandle &operator=(const ProcessHandle &) = delete;

	pid_t pid() const { return child; }
	// The pidfd, readable once the child has exited; -1 where there is none.
	int exit_descriptor() const { return handle.get(); }
	bool has_descriptor() const { return handle.is_open(); }

	// Sends p_signal to the child, through the handle where there is one; never to a process id
	// of 0 or below. Errors (the child is gone) are ignored.
	void send_signal(int p_signal) const;
	// Non-blocking; a failed poll counts as running.
	ChildPoll poll() const;
	// Blocks until the child can be reaped, retried on interruptions.
	ChildPoll wait() const;

private:
	ChildPoll wait_with(int p_options) const;

	pid_t child = -1;
	UniqueFd handle;
};

// Exit code of a wait status: the exit status of a normal exit, 1 for a signal or stop.
uint32_t exit_code_of(int p_wait_status);

} // namespace corvane
