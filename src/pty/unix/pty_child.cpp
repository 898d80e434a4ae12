#include "pty/unix/pty_child.h"

#include "pty/unix/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace corvane {

namespace {

// The step of the child's set-up that failed, sent to the parent with its errno.
enum class ChildStage : int {
	SESSION = 1,
	CONTROLLING_TERMINAL,
	STANDARD_STREAMS,
	WORKING_DIRECTORY,
	EXEC,
};

struct ChildReport {
	int stage = 0;
	int error = 0;
};

// Upper bound for the descriptor loop used where close_range is missing.
constexpr rlim_t FALLBACK_FD_SCAN_LIMIT = 1 << 20;

// Pointers into an ExecPlan, in the null-terminated form exec wants.
struct ChildLaunch {
	std::vector<char *> argv;
	std::vector<char *> envp;
	std::vector<const char *> candidates;
	const char *cwd = nullptr;
	int slave = -1;
	int report = -1;
	int fd_scan_limit = 0;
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

// ---- In the child, between fork and exec: async-signal-safe calls only. ----

[[noreturn]] void report_and_exit(int p_report, ChildStage p_stage, int p_error) {
	const ChildReport report{ static_cast<int>(p_stage), p_error };
	while (write(p_report, &report, sizeof report) < 0 && errno == EINTR) {
	}
	_exit(127);
}

void reset_signal_dispositions() {
	struct sigaction action {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	for (int sig = 1; sig < NSIG; sig++) {
		// Fails harmlessly for SIGKILL, SIGSTOP and the C library's reserved signals.
		sigaction(sig, &action, nullptr);
	}
}

// Moves a descriptor off 0..2 so that wiring the standard streams cannot clobber it.
int move_above_stdio(int p_fd) {
	if (p_fd > STDERR_FILENO) {
		return p_fd;
	}
	return fcntl(p_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

void close_range_or_loop(unsigned p_first, unsigned p_last, int p_scan_limit) {
	if (p_first > p_last) {
		return;
	}
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
	if (close_range(p_first, p_last, 0) == 0) {
		return;
	}
#endif
	const unsigned end = std::min<unsigned>(p_last, static_cast<unsigned>(p_scan_limit - 1));
	for (unsigned fd = p_first; fd <= end && fd != UINT_MAX; fd++) {
		close(static_cast<int>(fd));
	}
}

// Every descriptor above the standard streams goes, except the report pipe (which is
// close-on-exec and goes with a successful exec).
void close_inherited_descriptors(int p_keep, int p_scan_limit) {
	const unsigned first = STDERR_FILENO + 1;
	const unsigned keep = static_cast<unsigned>(p_keep);
	if (keep > first) {
		close_range_or_loop(first, keep - 1, p_scan_limit);
	}
	close_range_or_loop(keep + 1, UINT_MAX, p_scan_limit);
}

// Tries every candidate as execvp does: a missing file or directory moves on to the next
// one, a permission error is remembered, any other error ends the search.
int exec_first_candidate(const ChildLaunch &p_launch) {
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

[[noreturn]] void run_child(const ChildLaunch &p_launch) {
	// Signals stay blocked (the parent blocked them all before forking) until the
	// dispositions are back to their defaults, so no handler of the editor runs here.
	reset_signal_dispositions();

	int report = move_above_stdio(p_launch.report);
	if (report < 0) {
		_exit(127);
	}
	const int slave = move_above_stdio(p_launch.slave);
	if (slave < 0) {
		report_and_exit(report, ChildStage::STANDARD_STREAMS, errno);
	}
	if (setsid() < 0) {
		report_and_exit(report, ChildStage::SESSION, errno);
	}
	if (ioctl(slave, TIOCSCTTY, 0) < 0) {
		report_and_exit(report, ChildStage::CONTROLLING_TERMINAL, errno);
	}
	for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; stream++) {
		if (dup2(slave, stream) < 0) {
			report_and_exit(report, ChildStage::STANDARD_STREAMS, errno);
		}
	}
	close_inherited_descriptors(report, p_launch.fd_scan_limit);
	if (chdir(p_launch.cwd) < 0) {
		report_and_exit(report, ChildStage::WORKING_DIRECTORY, errno);
	}
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	report_and_exit(report, ChildStage::EXEC, exec_first_candidate(p_launch));
}

// ---- Back in the parent. ----

IoError error_for(const ChildReport &p_report, const ExecPlan &p_plan) {
	switch (static_cast<ChildStage>(p_report.stage)) {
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
	}
	return IoError::other("child of \"" + p_plan.program + "\" sent an unreadable start-up report");
}

bool open_cloexec_pipe(int (&r_fds)[2]) {
#if defined(__linux__)
	return pipe2(r_fds, O_CLOEXEC) == 0;
#else
	// No pipe2 here: a fork on another thread between these calls could inherit the
	// pipe, a window this short is accepted.
	if (pipe(r_fds) != 0) {
		return false;
	}
	for (int fd : r_fds) {
		fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
	}
	return true;
#endif
}

// Reads the child's report until the pipe closes. Returns the number of bytes read.
std::size_t read_report(int p_fd, ChildReport &r_report) {
	auto *bytes = reinterpret_cast<char *>(&r_report);
	std::size_t got = 0;
	while (got < sizeof r_report) {
		const ssize_t n = read(p_fd, bytes + got, sizeof r_report - got);
		if (n > 0) {
			got += static_cast<std::size_t>(n);
		} else if (n == 0 || errno != EINTR) {
			break;
		}
	}
	return got;
}

int wait_retrying(pid_t p_pid, int p_options, int &r_status) {
	int result;
	do {
		result = waitpid(p_pid, &r_status, p_options);
	} while (result < 0 && errno == EINTR);
	return result;
}

// Signals exactly one process. Never with a process id of 0 or below: kill() would then
// reach a whole process group or every process the editor may signal.
void signal_child(pid_t p_pid, int p_signal) {
	if (p_pid > 0) {
		kill(p_pid, p_signal);
	}
}

void sleep_ms(int p_ms) {
	timespec remaining{ p_ms / 1000, static_cast<long>(p_ms % 1000) * 1000000L };
	while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
	}
}

} // namespace

std::uint32_t exit_code_of(int p_wait_status) {
	if (WIFEXITED(p_wait_status)) {
		return static_cast<std::uint32_t>(WEXITSTATUS(p_wait_status));
	}
	return 1;
}

ChildProcess::~ChildProcess() {
	if (!is_reaped()) {
		stop_and_reap();
	}
}

ChildProcess::ChildProcess(ChildProcess &&p_other) noexcept :
	pid(std::exchange(p_other.pid, -1)), exit_code(std::exchange(p_other.exit_code, std::nullopt)) {}

ChildProcess &ChildProcess::operator=(ChildProcess &&p_other) noexcept {
	if (this != &p_other) {
		if (!is_reaped()) {
			stop_and_reap();
		}
		pid = std::exchange(p_other.pid, -1);
		exit_code = std::exchange(p_other.exit_code, std::nullopt);
	}
	return *this;
}

std::optional<std::uint32_t> ChildProcess::try_wait() {
	if (is_reaped()) {
		return exit_code;
	}
	int status = 0;
	const pid_t result = wait_retrying(pid, WNOHANG, status);
	if (result == pid) {
		exit_code = exit_code_of(status);
	}
	// 0 (still running) and a failed poll both leave the child counted as running.
	return exit_code;
}

void ChildProcess::wait_blocking() {
	int status = 0;
	if (wait_retrying(pid, 0, status) == pid) {
		exit_code = exit_code_of(status);
	} else {
		// Not our child any more (ECHILD): nothing is left to reap.
		exit_code = 1;
	}
}

ReapReport ChildProcess::stop_and_reap() {
	ReapReport report;
	if (is_reaped()) {
		return report;
	}
	signal_child(pid, SIGHUP);
	for (int check = 0; check < HANGUP_CHECKS; check++) {
		if (check > 0) {
			sleep_ms(HANGUP_CHECK_INTERVAL_MS);
		}
		report.checks++;
		if (try_wait().has_value()) {
			return report;
		}
	}
	signal_child(pid, SIGKILL);
	report.killed = true;
	wait_blocking();
	return report;
}

IoResult<ChildProcess> spawn_child(const ExecPlan &p_plan, int p_slave) {
	int pipe_fds[2];
	if (!open_cloexec_pipe(pipe_fds)) {
		return IoError::from_errno(errno, "cannot create the start-up pipe");
	}
	UniqueFd report_read(pipe_fds[0]);
	UniqueFd report_write(pipe_fds[1]);

	ChildLaunch launch;
	launch.argv = null_terminated(p_plan.args);
	launch.envp = null_terminated(p_plan.env);
	for (const std::string &c : p_plan.candidates) {
		launch.candidates.push_back(c.c_str());
	}
	launch.candidates.push_back(nullptr);
	launch.cwd = p_plan.cwd.c_str();
	launch.slave = p_slave;
	launch.report = report_write.get();
	launch.fd_scan_limit = descriptor_scan_limit();

	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &previous);
	const pid_t pid = fork();
	if (pid == 0) {
		run_child(launch);
	}
	const int fork_error = errno;
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	report_write.reset();
	if (pid < 0) {
		return IoError::from_errno(fork_error, "cannot start \"" + p_plan.program + "\"");
	}

	ChildReport report;
	const std::size_t got = read_report(report_read.get(), report);
	if (got == 0) {
		return ChildProcess(pid); // the pipe closed on exec
	}
	int status = 0;
	wait_retrying(pid, 0, status);
	if (got < sizeof report) {
		return IoError::other("child of \"" + p_plan.program + "\" sent an unreadable start-up report");
	}
	return error_for(report, p_plan);
}

} // namespace corvane
