#include "pty/unix/pty_child.h"

#include "pty/unix/child_reaper.h"
#include "pty/unix/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace corvane {

namespace {

// The step of the child's set-up that failed, handed to the parent with its errno.
enum class ChildStage : int {
	NONE = 0,
	SESSION,
	CONTROLLING_TERMINAL,
	STANDARD_STREAMS,
	WORKING_DIRECTORY,
	EXEC,
};

struct ChildReport {
	ChildStage stage = ChildStage::NONE;
	int error = 0;
};

// Upper bound for the descriptor loop used where close_range is missing.
constexpr rlim_t FALLBACK_FD_SCAN_LIMIT = 1 << 20;

// Pointers into an ExecPlan, in the null-terminated form exec wants, and the report the
// child writes when it fails. The child runs in the parent's memory until it execs, so
// it reads this straight from the parent and the parent reads the report once it resumes.
struct ChildLaunch {
	std::vector<char *> argv;
	std::vector<char *> envp;
	std::vector<const char *> candidates;
	const char *cwd = nullptr;
	int slave = -1;
	int fd_scan_limit = 0;
	ChildReport report;
};

std::vector<char *> null_terminated(const std::vector<std::string> &p_strings) {
	std::vector<char *> pointers;
	pointers.reserve(p_strings.size() + 1);
	for (const std::string &s : p_strings) {
		pointers.push_back(const_cast<char *>(s.c_str()));
	}
	pointers.push_back(nullptr);
	return pointers;
}

int descriptor_scan_limit() {
	rlimit limit{};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
		return static_cast<int>(FALLBACK_FD_SCAN_LIMIT);
	}
	return static_cast<int>(std::min(limit.rlim_cur, FALLBACK_FD_SCAN_LIMIT));
}

// ---- Text that becomes a C string: a NUL byte would silently cut it short. ----

bool holds_nul(std::string_view p_text) {
	return p_text.find('\0') != std::string_view::npos;
}

// The text with each NUL byte written as \0, so that a log line shows all of it.
std::string shown(std::string_view p_text) {
	std::string out;
	for (char c : p_text) {
		if (c == '\0') {
			out += "\\0";
		} else {
			out += c;
		}
	}
	return out;
}

IoError nul_error(std::string p_message) {
	return IoError{ EINVAL, std::move(p_message) };
}

// The first text of the plan that holds a NUL byte, as an error that names it.
std::optional<IoError> find_nul_byte(const ExecPlan &p_plan) {
	const std::string run = "cannot run \"" + shown(p_plan.program) + "\": ";
	if (holds_nul(p_plan.program)) {
		return nul_error(run + "the name holds a NUL byte");
	}
	if (holds_nul(p_plan.cwd)) {
		return nul_error("cannot enter working directory \"" + shown(p_plan.cwd) + "\": the name holds a NUL byte");
	}
	struct Texts {
		const std::vector<std::string> &texts;
		const char *what;
	};
	for (const Texts &group : { Texts{ p_plan.args, "argument" }, Texts{ p_plan.candidates, "path" },
				 Texts{ p_plan.env, "environment entry" } }) {
		for (const std::string &text : group.texts) {
			if (holds_nul(text)) {
				return nul_error(run + group.what + " \"" + shown(text) + "\" holds a NUL byte");
			}
		}
	}
	return std::nullopt;
}

// ---- In the child, between its start and exec. ----
//
// The child shares the parent's memory, the parent thread's thread-local storage (errno)
// included, until it execs or exits, while the parent thread is suspended. So it makes
// only async-signal-safe calls, allocates nothing, writes no memory of the parent but
// the report, and leaves by exec or _exit. The sanitizers' instrumentation is off here:
// the child runs on a stack of its own that they do not know.

#define CHILD_SIDE __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] CHILD_SIDE void report_and_exit(ChildLaunch &r_launch, ChildStage p_stage, int p_error) {
	r_launch.report.stage = p_stage;
	r_launch.report.error = p_error;
	_exit(127);
}

CHILD_SIDE void reset_signal_dispositions() {
	struct sigaction action {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	for (int sig = 1; sig < NSIG; sig++) {
		// Fails harmlessly for SIGKILL, SIGSTOP and the C library's reserved signals.
		sigaction(sig, &action, nullptr);
	}
}

// Moves a descriptor off 0..2 so that wiring the standard streams cannot clobber it.
CHILD_SIDE int move_above_stdio(int p_fd) {
	if (p_fd > STDERR_FILENO) {
		return p_fd;
	}
	return fcntl(p_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

CHILD_SIDE void close_descriptor(int p_fd) {
#if defined(__linux__)
	// The raw call: the C library's close() is a cancellation point, whose bookkeeping
	// lives in the parent thread's memory.
	syscall(SYS_close, p_fd);
#else
	close(p_fd);
#endif
}

// Every descriptor above the standard streams goes, the slave's original one included.
CHILD_SIDE void close_inherited_descriptors(int p_scan_limit) {
	const unsigned first = STDERR_FILENO + 1;
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
	if (close_range(first, UINT_MAX, 0) == 0) {
		return;
	}
#endif
	for (int fd = static_cast<int>(first); fd < p_scan_limit; fd++) {
		close_descriptor(fd);
	}
}

// Tries every candidate as execvp does: a missing file or directory moves on to the next
// one, a permission error is remembered, any other error ends the search.
CHILD_SIDE int exec_first_candidate(const ChildLaunch &p_launch) {
	int result = ENOENT;
	bool denied = false;
	for (const char *path : p_launch.candidates) {
		if (path == nullptr) {
			break;
		}
		execve(path, p_launch.argv.data(), p_launch.envp.data());
		result = errno;
		if (result == EACCES) {
			denied = true;
		} else if (result != ENOENT && result != ENOTDIR && result != ELOOP && result != ENAMETOOLONG) {
			return result;
		}
	}
	return denied ? EACCES : result;
}

[[noreturn]] CHILD_SIDE void run_child(ChildLaunch &r_launch) {
	// Signals stay blocked (the parent blocked them all before starting the child) until
	// the dispositions are back to their defaults, so no handler of the editor runs here.
	reset_signal_dispositions();

	const int slave = move_above_stdio(r_launch.slave);
	if (slave < 0) {
		report_and_exit(r_launch, ChildStage::STANDARD_STREAMS, errno);
	}
	if (setsid() < 0) {
		report_and_exit(r_launch, ChildStage::SESSION, errno);
	}
	if (ioctl(slave, TIOCSCTTY, 0) < 0) {
		report_and_exit(r_launch, ChildStage::CONTROLLING_TERMINAL, errno);
	}
	for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; stream++) {
		if (dup2(slave, stream) < 0) {
			report_and_exit(r_launch, ChildStage::STANDARD_STREAMS, errno);
		}
	}
	close_inherited_descriptors(r_launch.fd_scan_limit);
	if (chdir(r_launch.cwd) < 0) {
		report_and_exit(r_launch, ChildStage::WORKING_DIRECTORY, errno);
	}
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	report_and_exit(r_launch, ChildStage::EXEC, exec_first_candidate(r_launch));
}

#if defined(__linux__)

CHILD_SIDE int child_entry(void *p_launch) {
	run_child(*static_cast<ChildLaunch *>(p_launch));
}

// The child's own stack: it must not run on the frames of the suspended parent thread.
// Only the pages it touches are ever backed; the lowest page is a guard.
constexpr std::size_t CHILD_STACK_SIZE = 256 * 1024;

// Starts the child in the parent's address space (nothing is copied, whatever the
// editor holds); the parent thread resumes once the child has exec'd or exited. Returns
// the child's pid, or -1 with errno set.
pid_t start_child(ChildLaunch &r_launch) {
	void *stack =
			mmap(nullptr, CHILD_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
	if (stack == MAP_FAILED) {
		return -1;
	}
	mprotect(stack, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
	void *stack_top = static_cast<char *>(stack) + CHILD_STACK_SIZE;
	const pid_t pid = clone(child_entry, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, &r_launch);
	const int clone_error = errno;
	munmap(stack, CHILD_STACK_SIZE);
	errno = clone_error;
	return pid;
}

#else

// The same sharing through vfork(): the child borrows the parent's memory, and the
// parent waits until it has exec'd or exited.
pid_t start_child(ChildLaunch &r_launch) {
	const pid_t pid = vfork();
	if (pid == 0) {
		run_child(r_launch);
	}
	return pid;
}

#endif

// ---- Back in the parent. ----

IoError error_for(const ChildReport &p_report, const ExecPlan &p_plan) {
	switch (p_report.stage) {
		case ChildStage::WORKING_DIRECTORY:
			return IoError::from_errno(p_report.error, "cannot enter working directory \"" + p_plan.cwd + "\"");
		case ChildStage::EXEC:
			return IoError::from_errno(p_report.error, "cannot run \"" + p_plan.program + "\"");
		case ChildStage::SESSION:
			return IoError::from_errno(p_report.error, "cannot start a new session for \"" + p_plan.program + "\"");
		case ChildStage::CONTROLLING_TERMINAL:
			return IoError::from_errno(p_report.error, "cannot make the pseudo-terminal the controlling terminal");
		case ChildStage::STANDARD_STREAMS:
			return IoError::from_errno(p_report.error, "cannot attach the pseudo-terminal to the standard streams");
		case ChildStage::NONE:
			break;
	}
	return IoError::other("child of \"" + p_plan.program + "\" failed to start");
}

int wait_retrying(pid_t p_pid, int p_options, int &r_status) {
	int result;
	do {
		result = waitpid(p_pid, &r_status, p_options);
	} while (result < 0 && errno == EINTR);
	return result;
}

void sleep_ms(int p_ms) {
	timespec remaining{ p_ms / 1000, static_cast<long>(p_ms % 1000) * 1000000L };
	while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
	}
}

// Waits up to p_ms for the child to exit; returns early once it has.
void wait_for_exit_or_timeout(int p_watch, int p_ms) {
	if (p_watch < 0) {
		sleep_ms(p_ms);
		return;
	}
	using Clock = std::chrono::steady_clock;
	const auto deadline = Clock::now() + std::chrono::milliseconds(p_ms);
	while (true) {
		// Rounded up, so that the wait never ends before the deadline.
		const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
		if (left.count() <= 0) {
			return;
		}
		pollfd pfd{ p_watch, POLLIN, 0 };
		const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
		if (ready > 0) {
			return;
		}
		if (ready < 0 && errno != EINTR) {
			sleep_ms(static_cast<int>(left.count()));
			return;
		}
	}
}

} // namespace

ChildProcess::ChildProcess(pid_t p_pid) : process(p_pid) {}

ChildProcess::~ChildProcess() {
	if (!is_reaped()) {
		stop_and_reap();
	}
}

ChildProcess::ChildProcess(ChildProcess &&p_other) noexcept :
	process(std::move(p_other.process)), exit_code(std::exchange(p_other.exit_code, std::nullopt)) {}

ChildProcess &ChildProcess::operator=(ChildProcess &&p_other) noexcept {
	if (this != &p_other) {
		if (!is_reaped()) {
			stop_and_reap();
		}
		process = std::move(p_other.process);
		exit_code = std::exchange(p_other.exit_code, std::nullopt);
	}
	return *this;
}

std::optional<std::uint32_t> ChildProcess::try_wait() {
	if (is_reaped()) {
		return exit_code;
	}
	const ChildPoll poll = process.poll();
	switch (poll.state) {
		case ChildState::RUNNING:
			break;
		case ChildState::EXITED:
			exit_code = poll.exit_code;
			break;
		case ChildState::GONE:
			// Reaped elsewhere: it has ended, how is lost; it did not end well as far as anyone
			// here can tell.
			exit_code = 1;
			break;
	}
	return exit_code;
}

void ChildProcess::wait_blocking() {
	const ChildPoll poll = process.wait();
	exit_code = poll.state == ChildState::EXITED ? poll.exit_code : 1;
}

ReapReport ChildProcess::stop_and_reap() {
	ReapReport report;
	if (is_reaped()) {
		return report;
	}
	process.send_signal(SIGHUP);
	for (int check = 0; check < HANGUP_CHECKS; check++) {
		if (check > 0) {
			wait_for_exit_or_timeout(process.exit_descriptor(), HANGUP_CHECK_INTERVAL_MS);
		}
		report.checks++;
		if (try_wait().has_value()) {
			return report;
		}
	}
	process.send_signal(SIGKILL);
	report.killed = true;
	wait_blocking();
	return report;
}

void ChildProcess::release() {
	if (is_reaped()) {
		return;
	}
	if (!process.has_descriptor()) {
		// Without a handle the reaper could not watch it: stop it here and now.
		stop_and_reap();
		return;
	}
	process.send_signal(SIGHUP);
	exit_code = 1; // from here on the reaper's
	hand_over(std::move(process));
}

IoResult<ChildProcess> spawn_child(const ExecPlan &p_plan, int p_slave) {
	if (std::optional<IoError> error = find_nul_byte(p_plan)) {
		return *error;
	}
	ChildLaunch launch;
	launch.argv = null_terminated(p_plan.args);
	launch.envp = null_terminated(p_plan.env);
	for (const std::string &c : p_plan.candidates) {
		launch.candidates.push_back(c.c_str());
	}
	launch.candidates.push_back(nullptr);
	launch.cwd = p_plan.cwd.c_str();
	launch.slave = p_slave;
	launch.fd_scan_limit = descriptor_scan_limit();

	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &previous);
	const pid_t pid = start_child(launch);
	const int start_error = errno;
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	if (pid < 0) {
		return IoError::from_errno(start_error, "cannot start \"" + p_plan.program + "\"");
	}
	if (launch.report.stage == ChildStage::NONE) {
		return ChildProcess(pid); // it has exec'd
	}
	int status = 0;
	wait_retrying(pid, 0, status);
	return error_for(launch.report, p_plan);
}

} // namespace corvane
