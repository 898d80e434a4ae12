#pragma once

// The child process on the slave side: started as the leader of a new session with the
// slave as its controlling terminal, polled without blocking, and stopped and reaped.

#include "pty/unix/io_error.h"
#include "pty/unix/process_handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane {

// Everything the child needs, prepared before it starts so that the child only makes
// async-signal-safe calls. None of these texts may hold a NUL byte.
struct ExecPlan {
	std::string program; // as named in errors
	std::vector<std::string> args; // argv, args[0] included
	std::vector<std::string> candidates; // paths execve is tried with, in order
	std::vector<std::string> env; // "NAME=VALUE" entries
	std::string cwd;
};

// What stopping a child took: how many non-blocking checks were made after the hang-up,
// and whether SIGKILL was needed. Only tests and diagnostics look at it.
struct ReapReport {
	int checks = 0;
	bool killed = false;
};

inline constexpr int HANGUP_CHECKS = 5;
inline constexpr int HANGUP_CHECK_INTERVAL_MS = 50;

class ChildProcess {
public:
	ChildProcess() = default;
	// Takes p_pid, a child just started and not yet reaped, by its handle.
	explicit ChildProcess(pid_t p_pid);
	// A child still running when dropped is stopped and reaped like stop_and_reap.
	~ChildProcess();

	ChildProcess(ChildProcess &&p_other) noexcept;
	ChildProcess &operator=(ChildProcess &&p_other) noexcept;
	ChildProcess(const ChildProcess &) = delete;
	ChildProcess &operator=(const ChildProcess &) = delete;

	pid_t get_pid() const { return process.pid(); }
	// Readable once the child has exited; -1 where the system cannot tell (see process_handle.h).
	int exit_descriptor() const { return process.exit_descriptor(); }

	// The exit code once the child has ended (and from then on), none while it runs or when
	// the poll fails. A child reaped by someone else has ended with code 1.
	std::optional<std::uint32_t> try_wait();

	// SIGHUP; up to HANGUP_CHECKS non-blocking checks, each after a wait of up to
	// HANGUP_CHECK_INTERVAL_MS that ends early when the child exits (where the system can
	// tell; elsewhere the full time); SIGKILL when it still runs; then a blocking wait.
	// Signals go through the child's handle, so they can reach no other process, and a child
	// already reaped is never signalled again.
	ReapReport stop_and_reap();

	// Hangs the child up and leaves the rest of stop_and_reap to the reaper (child_reaper.h),
	// without waiting; where the child has no handle, stops it here as stop_and_reap does. The
	// object then counts the child as ended.
	void release();

private:
	bool is_reaped() const { return exit_code.has_value() || process.pid() <= 0; }
	void wait_blocking();

	ProcessHandle process;
	std::optional<std::uint32_t> exit_code;
};

// Starts p_plan on the slave descriptor as the leader of a new session with the slave as
// its controlling terminal. On Linux the child shares the editor's memory until it execs
// (nothing is copied, so the cost does not grow with what the editor holds); it reports
// a failed set-up step there, and this returns it as an error naming the program or
// directory, after reaping the child. A text of p_plan holding a NUL byte is refused
// with EINVAL before anything starts.
IoResult<ChildProcess> spawn_child(const ExecPlan &p_plan, int p_slave);

} // namespace corvane
