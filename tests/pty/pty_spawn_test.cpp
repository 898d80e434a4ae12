// Starting children on real pseudo-terminals: the environment, the program and its
// arguments, the working directory, descriptors, signals, the controlling terminal,
// window sizes, exit codes and start-up errors.

#include "pty/unix/pty_pair.h"
#include "pty_test_support.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvane {
namespace {

using namespace test;

// The command line of a running child. spawn() returns once the exec is under way; the
// kernel fills in the new command line a moment later, so an empty one is read again.
std::string cmdline_of(pid_t p_pid) {
	// Reads the child's command line from /proc, where each argument ends in a NUL byte. Up to 500
	// attempts with 1 ms between them give the exec about half a second; if nothing appears by
	// then, or the process is gone, the result is empty.
	std::string cmdline;
	for (int attempt = 0; attempt < 500 && cmdline.empty(); attempt++) {
		if (attempt > 0) {
			std::this_thread::sleep_for(1ms);
		}
		// The file is opened again on each attempt, and read in binary so that the NUL separators
		// stay in the string.
		std::ifstream in("/proc/" + std::to_string(p_pid) + "/cmdline", std::ios::binary);
		cmdline.assign(std::istreambuf_iterator<char>(in), {});
	}
	return cmdline;
}

// Environment as seen by the child itself: /usr/bin/env is the program.
class PtyChildEnvironment : public ::testing::Test {
protected:
	// These variables stay set for the whole fixture, so every spawn in its tests inherits them.
	// The names listed as gone in the test must be removed, near neighbours of them such as TMUXX,
	// KITTY and a name holding a non-text byte must pass through, and TERM and COLORTERM must be
	// replaced.
	ScopedEnv env{
		{ "TMUX", "/tmp/tmux-0/default,1,0" },
		{ "TMUX_PANE", "%1" },
		{ "KITTY_WINDOW_ID", "7" },
		{ "VIRTUAL_ENV", "/venv" },
		{ "VIRTUAL_ENV_PROMPT", "(venv)" },
		{ "CONDA_PREFIX", "/conda" },
		{ "TERM_PROGRAM", "tmux" },
		{ "TERMINFO", "/usr/share/terminfo" },
		{ "TMUXX", "kept" },
		{ "KITTY", "kept too" },
		{ "TERM", "dumb" },
		{ "COLORTERM", "24bit" },
		{ "KITTY_\xff", "not text" },
	};

	// Runs /usr/bin/env on the terminal and splits everything it prints into lines. A failed spawn
	// gives an empty list, which the test's ASSERT_FALSE then catches.
	std::vector<std::string> child_env() {
		IoResult<PtySession> session = spawn(options_for("/usr/bin/env"));
		EXPECT_TRUE(session) << session.error().message;
		if (!session) {
			return {};
		}
		return lines_of(read_to_end(*session));
	}
};

TEST_F(PtyChildEnvironment, ScrubsOtherTerminalsAndProjectEnvironments) {
	const std::vector<std::string> lines = child_env();
	auto has = [&](const std::string &p_entry) {
		return std::find(lines.begin(), lines.end(), p_entry) != lines.end();
	};
	// Matches on "NAME=", so a check for TMUX is not satisfied by a TMUXX entry.
	auto has_name = [&](const std::string &p_name) {
		return std::any_of(
				lines.begin(), lines.end(), [&](const std::string &p_l) { return p_l.starts_with(p_name + "="); });
	};
	ASSERT_FALSE(lines.empty());
	for (const char *gone : { "TMUX", "TMUX_PANE", "KITTY_WINDOW_ID", "VIRTUAL_ENV", "VIRTUAL_ENV_PROMPT",
				 "CONDA_PREFIX", "TERM_PROGRAM" }) {
		EXPECT_FALSE(has_name(gone)) << gone;
	}
	EXPECT_TRUE(has("TERMINFO=/usr/share/terminfo"));
	EXPECT_TRUE(has("TMUXX=kept"));
	EXPECT_TRUE(has("KITTY=kept too"));
	EXPECT_TRUE(has("KITTY_\xff=not text"));
	EXPECT_TRUE(has("TERM=xterm-256color"));
	EXPECT_TRUE(has("COLORTERM=truecolor"));
	// Exactly one TERM entry, so the child's own value is not followed by a second one inherited
	// from the editor.
	EXPECT_EQ(
			std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.starts_with("TERM="); }), 1);
	const char *home = std::getenv("HOME");
	// HOME is checked only when the test process itself has one to pass on.
	if (home != nullptr) {
		EXPECT_TRUE(has(std::string("HOME=") + home));
	}
}

// Which program runs, and with which arguments, read from /proc while it runs.
class PtyProgramChoice : public ::testing::Test {
protected:
	// Gives an empty string when the spawn fails, so the comparison that follows fails and shows
	// what was expected.
	std::string started_cmdline(const SpawnOptions &p_options) {
		IoResult<PtySession> session = spawn(p_options);
		EXPECT_TRUE(session) << session.error().message;
		return session ? cmdline_of(session->get_pid()) : std::string();
	}
};

TEST_F(PtyProgramChoice, DefaultShellWhenShellIsUnsetOrEmpty) {
	struct Case {
		std::optional<std::string> shell_env;
		bool login;
		std::string cmdline;
	};
	// The lengths are given so the embedded NULs survive. For example, "/bin/sh\0-l\0" is 7 + 1 +
	// 2 + 1 = 11 bytes. A login start adds "-l" as a separate argument, and an unset SHELL and an
	// empty one both fall back to /bin/sh.
	const Case cases[] = {
		{ std::nullopt, true, std::string("/bin/sh\0-l\0", 11) },
		{ std::nullopt, false, std::string("/bin/sh\0", 8) },
		{ "", true, std::string("/bin/sh\0-l\0", 11) },
		{ "", false, std::string("/bin/sh\0", 8) },
	};
	for (const Case &c : cases) {
		ScopedEnv env{ { "SHELL", c.shell_env } };
		// An empty program together with no explicit shell leaves SHELL to decide what runs.
		SpawnOptions options = options_for("");
		options.shell = std::nullopt;
		options.login = c.login;
		EXPECT_EQ(started_cmdline(options), c.cmdline) << "login " << c.login;
	}
}

TEST_F(PtyProgramChoice, ShellVariableAndExplicitShell) {
	ScopedEnv env{ { "SHELL", PTY_PROBE_PATH } };
	SpawnOptions options = options_for("");
	options.shell = std::nullopt;
	EXPECT_EQ(started_cmdline(options), std::string(PTY_PROBE_PATH) + '\0');
	options.login = true;
	EXPECT_EQ(started_cmdline(options), std::string(PTY_PROBE_PATH) + '\0' + "-l" + '\0');
	// An explicit shell wins over SHELL.
	options.shell = "/bin/sh";
	EXPECT_EQ(started_cmdline(options), std::string("/bin/sh\0-l\0", 11));
}

TEST_F(PtyProgramChoice, ProgramWithoutSlashIsSearchedOnPath) {
	ScratchDir dir;
	// The directory part of the probe's path: everything before its last slash.
	const std::string probe_dir = std::string(PTY_PROBE_PATH).substr(0, std::string(PTY_PROBE_PATH).rfind('/'));
	// The empty scratch directory comes first on PATH, so the search must skip an entry that lacks
	// the program. argv[0] stays the bare name, 9 characters plus its NUL.
	ScopedEnv env{ { "PATH", dir.path() + ":" + probe_dir } };
	EXPECT_EQ(started_cmdline(options_for("pty_probe")), std::string("pty_probe\0", 10));
}

// Everything the child sees of its terminal and process, reported by the probe.
class PtyProbe : public ::testing::Test {
protected:
	// Reads until the probe has reported. When r_keep is given, the session is moved into it so
	// the caller can go on talking to the child; otherwise the session is dropped on return.
	std::string probe(const SpawnOptions &p_options, std::optional<PtySession> *r_keep = nullptr) {
		IoResult<PtySession> session = spawn(p_options);
		EXPECT_TRUE(session) << session.error().message;
		if (!session) {
			return {};
		}
		std::string out = read_until(*session, "ready\n");
		if (r_keep != nullptr) {
			r_keep->emplace(std::move(*session));
		}
		return out;
	}
};

TEST_F(PtyProbe, PixelSizesAsTheChildSeesThem) {
	struct Case {
		std::uint16_t cols, rows, cell_w, cell_h;
		const char *winsize;
	};
	// The probe prints rows, columns, then pixel width and height, where pixels are cells times
	// cell size held to 16 bits. For example, 100 × 20 = 2000 and 30 × 40 = 1200, while 4000 × 20
	// = 80000 is held at 65535.
	const Case cases[] = {
		{ 100, 30, 20, 40, "30 100 2000 1200" },
		{ 4000, 10, 20, 16, "10 4000 65535 160" },
		{ 80, 4000, 8, 20, "4000 80 640 65535" },
	};
	for (const Case &c : cases) {
		SpawnOptions options = options_for(PTY_PROBE_PATH);
		options.cols = c.cols;
		options.rows = c.rows;
		options.cell_width = c.cell_w;
		options.cell_height = c.cell_h;
		EXPECT_EQ(line_value(probe(options), "winsize"), c.winsize);
	}
}

TEST_F(PtyProbe, ResizeReachesTheChild) {
	std::optional<PtySession> session;
	// The defaults are 80 columns by 24 rows, reported as 640 × 384 pixels, that is 8 × 16 per
	// cell.
	ASSERT_EQ(line_value(probe(options_for(PTY_PROBE_PATH), &session), "winsize"), "24 80 640 384");
	// No value means the resize succeeded. The expected line traces the arguments as columns,
	// rows, cell width and cell height: 4000 × 20 is held at 65535, and 50 × 10 = 500.
	ASSERT_FALSE(resize_pty(*session, 4000, 50, 20, 10).has_value());
	// The newline makes the probe report again, now with the new size.
	write_pty(session->make_writer(), "\n");
	const std::string out = read_until(*session, "winsize 50");
	EXPECT_NE(out.find("winsize 50 4000 65535 500\n"), std::string::npos) << out;
}

TEST_F(PtyProbe, ChildInheritsOnlyTheTerminalAsStandardStreams) {
	// A descriptor the editor left inheritable must still not reach the child.
	const int leaked = dup(STDERR_FILENO);
	ASSERT_GE(leaked, 3);
	const std::string out = probe(options_for(PTY_PROBE_PATH));
	close(leaked);
	EXPECT_EQ(line_value(out, "fds"), "0 1 2") << out;
}

TEST_F(PtyProbe, ChildIsSessionLeaderWithTheTerminalAsControllingTerminal) {
	const std::string out = probe(options_for(PTY_PROBE_PATH));
	EXPECT_EQ(line_value(out, "session"), "leader ctty") << out;
	EXPECT_EQ(line_value(out, "foreground"), "yes") << out;
	EXPECT_EQ(line_value(out, "args"), "") << out;
}

TEST_F(PtyProbe, SignalDispositionsAndMaskAreReset) {
	// Ignores SIGPIPE and SIGUSR2 and blocks SIGUSR1 in this thread before the spawn. probe() only
	// uses EXPECT, so the restore below always runs, even when the spawn fails.
	struct sigaction ignore {
	}, old_pipe{}, old_usr2{};
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGPIPE, &ignore, &old_pipe);
	sigaction(SIGUSR2, &ignore, &old_usr2);
	sigset_t usr1, old_mask;
	sigemptyset(&usr1);
	sigaddset(&usr1, SIGUSR1);
	pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);

	const std::string out = probe(options_for(PTY_PROBE_PATH));

	pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
	sigaction(SIGUSR2, &old_usr2, nullptr);
	sigaction(SIGPIPE, &old_pipe, nullptr);
	EXPECT_EQ(line_value(out, "blocked"), "") << out;
	EXPECT_EQ(line_value(out, "ignored"), "") << out;
}

TEST_F(PtyProbe, StartsInTheWorkingDirectory) {
	ScratchDir dir;
	// getcwd in the child reports a path with symlinks resolved, so the expected directory is
	// resolved the same way.
	char resolved[PATH_MAX];
	ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
	EXPECT_EQ(line_value(probe(options_for(PTY_PROBE_PATH, resolved)), "cwd"), resolved);
}

// Start-up errors: clear messages, and nothing left behind.
class PtySpawnFailure : public ::testing::Test {
protected:
	// Each test must start with no children. The descriptor count taken here is compared again in
	// TearDown, so a failed start must close everything it opened and reap any child it made.
	void SetUp() override {
		ASSERT_TRUE(has_no_children());
		descriptors_before = count_open_descriptors();
	}
	void TearDown() override {
		EXPECT_EQ(count_open_descriptors(), descriptors_before);
		EXPECT_TRUE(has_no_children());
	}
	int descriptors_before = 0;
	ScratchDir dir;
};

TEST_F(PtySpawnFailure, ProgramThatCannotRunIsNamed) {
	const std::string marker = dir.path() + "/injected";
	const std::string not_executable = dir.path() + "/plain-file";
	std::ofstream(not_executable) << "data\n";
	struct Case {
		std::string program;
		std::string reason;
	};
	// A name without a slash is searched on PATH, and a directory cannot be executed. Each case
	// must give the exact "cannot run" message carrying the system's error text.
	const Case cases[] = {
		{ "/no/such/program", "No such file or directory" },
		{ "corvane-no-such-program-on-path", "No such file or directory" },
		{ not_executable, "Permission denied" },
		{ dir.path(), "Permission denied" },
		// A shell setting with spaces and separators is one program name, never a command line.
		{ "/bin/echo hi; touch " + marker, "No such file or directory" },
		{ "/bin/sh -c 'touch " + marker + "'", "No such file or directory" },
	};
	for (const Case &c : cases) {
		IoResult<PtySession> session = spawn(options_for(c.program));
		ASSERT_FALSE(session) << c.program;
		EXPECT_EQ(session.error().message, "cannot run \"" + c.program + "\": " + c.reason);
		EXPECT_NE(session.error().os_error, 0);
	}
	// The marker would exist only if a program name had been handed to a shell.
	EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a program text was run through a shell";
}

TEST_F(PtySpawnFailure, MissingWorkingDirectoryIsAnError) {
	const std::string missing = dir.path() + "/gone";
	IoResult<PtySession> session = spawn(options_for(PTY_PROBE_PATH, missing));
	ASSERT_FALSE(session);
	EXPECT_EQ(session.error().message, "cannot enter working directory \"" + missing + "\": No such file or directory");
	EXPECT_EQ(session.error().os_error, ENOENT);
}

TEST_F(PtySpawnFailure, NulByteInProgramOrDirectoryIsRefused) {
	// Cut at the NUL, each of these would run something: /bin/echo, ./relprog from the
	// working directory, or the probe in the directory before the NUL.
	const std::string marker = dir.path() + "/relprog-ran";
	dir.script("relprog", "touch '" + marker + "'");
	// Built with an explicit length, because a literal "\0" would give an empty string.
	const std::string nul("\0", 1);
	struct Case {
		std::string program;
		std::string cwd;
		std::string message;
	};
	// The messages show the NUL as backslash-zero, so the full name, including the part after the
	// NUL, is readable. Every case reports EINVAL.
	const Case cases[] = {
		{ "/bin/echo" + nul + "/evil", "/tmp", "cannot run \"/bin/echo\\0/evil\": the name holds a NUL byte" },
		{ "relprog" + nul + "/x", dir.path(), "cannot run \"relprog\\0/x\": the name holds a NUL byte" },
		{ PTY_PROBE_PATH, dir.path() + nul + "/missing",
				"cannot enter working directory \"" + dir.path() + "\\0/missing\": the name holds a NUL byte" },
		{ nul, "/tmp", "cannot run \"\\0\": the name holds a NUL byte" },
	};
	for (const Case &c : cases) {
		IoResult<PtySession> session = spawn(options_for(c.program, c.cwd));
		ASSERT_FALSE(session) << c.message;
		EXPECT_EQ(session.error().message, c.message);
		EXPECT_EQ(session.error().os_error, EINVAL);
	}
	EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a program name cut at its NUL byte was run";
}

TEST_F(PtySpawnFailure, NulByteInArgumentsOrEnvironmentIsRefused) {
	// spawn() builds these itself from C strings; a plan from anywhere else is checked too.
	const std::string nul("\0", 1);
	struct Case {
		std::vector<std::string> args;
		std::vector<std::string> candidates;
		std::vector<std::string> env;
		std::string message;
	};
	const std::string probe = PTY_PROBE_PATH;
	const std::string run = "cannot run \"" + probe + "\": ";
	const Case cases[] = {
		{ { probe, "-l" + nul + "x" }, { probe }, { "A=1" }, run + "argument \"-l\\0x\" holds a NUL byte" },
		{ { probe }, { probe }, { "A=1", "B=2" + nul + "C=3" },
				run + "environment entry \"B=2\\0C=3\" holds a NUL byte" },
		{ { probe }, { "/bin/true" + nul + probe }, { "A=1" },
				run + "path \"/bin/true\\0" + probe + "\" holds a NUL byte" },
	};
	for (const Case &c : cases) {
		// Calls spawn_child directly with a hand-made plan on a fresh terminal pair, so the lower
		// layer's own checks on arguments, candidate paths and environment entries are tested
		// without spawn() building the plan.
		IoResult<PtyPair> pair = open_pty_pair(WindowSize{ 24, 80, 0, 0 });
		ASSERT_TRUE(pair) << pair.error().message;
		const ExecPlan plan{ probe, c.args, c.candidates, c.env, "/tmp" };
		IoResult<ChildProcess> child = spawn_child(plan, pair->slave.get());
		ASSERT_FALSE(child) << c.message;
		EXPECT_EQ(child.error().message, c.message);
		EXPECT_EQ(child.error().os_error, EINVAL);
	}
}

TEST(PtyExitStatus, ExitCodes) {
	ScratchDir dir;
	struct Case {
		const char *body;
		std::uint32_t code;
	};
	// Per these cases, a child ended by a signal, whether KILL or TERM, reports code 1.
	const Case cases[] = {
		{ "exit 0", 0 },
		{ "exit 3", 3 },
		{ "exit 255", 255 },
		{ "kill -KILL $$", 1 },
		{ "kill -TERM $$", 1 },
	};
	for (const Case &c : cases) {
		IoResult<PtySession> session = spawn(options_for(dir.script("exit.sh", c.body)));
		ASSERT_TRUE(session) << session.error().message;
		// After the reap, try_wait gives the same code again. kill_and_reap makes no checks and
		// sends no kill, so a reaped pid is never signalled.
		EXPECT_EQ(wait_for_exit(*session), c.code) << c.body;
		// Asked again, the same code; the child is not signalled once reaped.
		EXPECT_EQ(try_wait(*session), c.code);
		const ReapReport report = kill_and_reap(*session);
		EXPECT_EQ(report.checks, 0);
		EXPECT_FALSE(report.killed);
	}
}

TEST(PtyExitStatus, RunningChildHasNoCode) {
	ScratchDir dir;
	IoResult<PtySession> session = spawn(options_for(dir.script("wait.sh", "echo READY; exec sleep 30")));
	ASSERT_TRUE(session);
	read_until(*session, "READY");
	// No value means the child is still running.
	EXPECT_EQ(try_wait(*session), std::nullopt);
}

TEST(PtyExitStatus, MasterClosesAfterTheChildIsGone) {
	ScratchDir dir;
	IoResult<PtySession> session = spawn(options_for(dir.script("say.sh", "echo last words")));
	ASSERT_TRUE(session);
	EXPECT_EQ(read_to_end(*session), "last words\n");
	std::uint8_t buffer[16];
	// Once all output has been read and the child is gone, a further read reports the terminal as
	// closed rather than waiting.
	EXPECT_EQ(read_pty(*session, buffer).kind, PtyRead::Kind::CLOSED);
}

long minor_faults() {
	rusage usage{};
	// Counted for this thread only, so faults in other threads do not change the result.
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt;
}

// One write to every page of the block.
void touch_pages(char *p_block, std::size_t p_size, char p_value) {
	const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	for (std::size_t offset = 0; offset < p_size; offset += page) {
		// The volatile write keeps every store, so each page is really written.
		static_cast<volatile char *>(p_block)[offset] = p_value;
	}
}

TEST(PtySpawnMemory, StartingAChildLeavesTheEditorsPagesAlone) {
	// A fork marks every private page of the editor copy-on-write, so the next write to
	// each one faults (and the fork itself copied the page tables, the cost that grows
	// with the editor's memory). A child that shares nothing costs the editor no fault.
	const std::size_t size = 64u << 20;
	// With 4096-byte pages this is 16384 pages, which puts the limit below at 1024 faults.
	const std::size_t pages = size / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(mapped, MAP_FAILED);
	char *block = static_cast<char *>(mapped);
	madvise(block, size, MADV_NOHUGEPAGE); // one fault per page, whatever the system's default
	// The first pass makes every page present before the spawn. The second pass then faults only
	// on pages the spawn made copy-on-write.
	touch_pages(block, size, 1);

	IoResult<PtySession> session = spawn(options_for(PTY_PROBE_PATH));
	ASSERT_TRUE(session) << session.error().message;
	const long before = minor_faults();
	touch_pages(block, size, 2);
	const long faults = minor_faults() - before;
	munmap(block, size);
	EXPECT_LT(faults, static_cast<long>(pages / 16)) << "of " << pages << " pages written after the spawn";
}

TEST(PtyDescriptor, IoDescriptorIsNonBlockingCloseOnExecAboveStdio) {
	IoResult<PtySession> session = spawn(options_for(PTY_PROBE_PATH));
	ASSERT_TRUE(session);
	const int fd = session->get_fd();
	// A value of 3 or more keeps it clear of the standard streams, and isatty confirms it is the
	// terminal's master side.
	EXPECT_GE(fd, 3);
	EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
	EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
	EXPECT_TRUE(isatty(fd));
}

} // namespace
} // namespace corvane
