// Frames of a real State (real shell, real emulator, the stand-in's canvas items) with the
// repaint and the selection autoscroll replaced by recorders: when each step runs, what a
// frame reads, refits and reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>

#include "pty/unix/child_reaper.h"
#include "terminal/frame_loop.h"
#include "terminal_state_support.h"
#include "vt_text.h"

namespace corvane_test {
namespace {

using namespace corvane;

// What the recording hooks saw.
struct Calls {
	int repaints = 0;
	bool fail_repaint = false;
	bool background_changes = false;
	int autoscrolls = 0;
	bool autoscroll_changes = false;
	bool alt = false;
	struct Autoscroll {
		float x, y;
		bool rectangle;
		MouseGeometry geometry;
	};
	std::vector<Autoscroll> autoscroll_args;
};
Calls g_calls;

FrameHooks recording_hooks() {
	FrameHooks hooks;
	hooks.alt_pressed = [] { return g_calls.alt; };
	hooks.selection_autoscroll = [](State &, GhosttyTerminal, float p_x, float p_y, bool p_rectangle,
										 const MouseGeometry &p_geometry) {
		++g_calls.autoscrolls;
		g_calls.autoscroll_args.push_back({ p_x, p_y, p_rectangle, p_geometry });
		return g_calls.autoscroll_changes;
	};
	hooks.repaint = [](State &, godot::Vector2) -> VtResult<bool> {
		++g_calls.repaints;
		if (g_calls.fail_repaint) {
			return VtError{ GHOSTTY_INVALID_VALUE, 0 };
		}
		return g_calls.background_changes;
	};
	return hooks;
}

class FrameLoop : public ::testing::Test {
protected:
	void SetUp() override {
		g_calls = Calls{};
		g_metrics = CellMetrics{ 8, 16, 13, 1, 15 };
	}

	std::unique_ptr<State> start(const std::string &p_body, godot::Vector2 p_size = { 808, 408 }) {
		auto started = start_state(request_for(engine, scripts.script("shell", p_body), p_size), fixed_metric_ops());
		EXPECT_TRUE(started) << started.error();
		return started ? std::move(*started) : nullptr;
	}

	FrameReport frame(
			State &p_state, double p_delta = 0.016, godot::Vector2 p_size = { 808, 408 }, bool p_visible = true) {
		FrameInput input;
		input.size = p_size;
		input.visible = p_visible;
		input.pointer = { 3.5f, -20.0f };
		input.delta = p_delta;
		return run_frame(p_state, input, recording_hooks());
	}

	void feed(State &p_state, std::string_view p_bytes) {
		ghostty_terminal_vt_write(
				p_state.emulator.get(), reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
	}

	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine = binding.engine();
	ScriptDir scripts;
};

TEST_F(FrameLoop, AFloodIsReadAFrameBudgetAtATimeAndEveryFrameThatReadsIsDirty) {
	constexpr size_t FLOOD = 16u << 20;
	auto state = start("head -c " + std::to_string(FLOOD) + " /dev/zero | tr '\\000' x; exec sleep 30");
	ASSERT_TRUE(state);
	size_t total = 0;
	int frames_with_data = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (total < FLOOD && std::chrono::steady_clock::now() < deadline) {
		const int repaints_before = g_calls.repaints;
		const FrameReport report = frame(*state, 0.02);
		EXPECT_LE(report.drain.bytes, READ_BUDGET + READ_CHUNK - 1);
		total += report.drain.bytes;
		if (report.drain.got) {
			++frames_with_data;
			// Frames of 20 ms are never too close for a repaint.
			EXPECT_EQ(g_calls.repaints, repaints_before + 1);
		}
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	EXPECT_EQ(total, FLOOD);
	EXPECT_GE(frames_with_data, 4);
	EXPECT_FALSE(state->pty_closed);
}

TEST_F(FrameLoop, ExitIsReportedOnceWithTheStatusAndReadingGoesOnToTheEnd) {
	auto state = start("printf 'bye\\n'; exit 3");
	ASSERT_TRUE(state);
	std::vector<uint32_t> codes;
	size_t bytes = 0;
	// The end of the output and the exit come in either order, in the same frame or in
	// frames apart: frames run until both were seen.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while ((!state->pty_closed || codes.empty()) && std::chrono::steady_clock::now() < deadline) {
		const FrameReport report = frame(*state);
		bytes += report.drain.bytes;
		if (report.exit_code) {
			codes.push_back(*report.exit_code);
		}
		if (report.drain.got) {
			EXPECT_TRUE(report.repainted) << "output read with the end of file is painted too";
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	for (int i = 0; i < 5; ++i) {
		EXPECT_FALSE(frame(*state).exit_code.has_value());
	}
	EXPECT_EQ(codes, std::vector<uint32_t>{ 3 });
	EXPECT_TRUE(state->child_exited);
	EXPECT_TRUE(state->pty_closed);
	EXPECT_EQ(bytes, 5u); // "bye\r\n": the output that came with the end is read too
}

TEST_F(FrameLoop, TheExitIsReportedOnlyOnceEverythingTheChildWroteWasFed) {
	// Megabytes of output, a title, the exit: whoever acts on the exit (a tab that closes, a
	// script that reads the screen) sees the last of it.
	auto state = start("seq 1 400000; printf '\\033]2;END\\007'; exit 3");
	ASSERT_TRUE(state);
	std::optional<FrameReport> exit_frame;
	std::string last_title;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!exit_frame && std::chrono::steady_clock::now() < deadline) {
		const FrameReport report = frame(*state, 0.016);
		last_title = report.title.value_or(last_title);
		if (report.exit_code) {
			exit_frame = report;
		}
	}
	ASSERT_TRUE(exit_frame);
	EXPECT_EQ(exit_frame->exit_code, 3u);
	EXPECT_TRUE(state->pty_closed) << "the exit came before the end of the output";
	EXPECT_EQ(test::terminal_title(state->emulator.get()), "END");
	// The last title went out at the latest in the exit's frame, not half a second after it.
	EXPECT_EQ(last_title, "END");
	EXPECT_TRUE(state->child_exited);
}

TEST_F(FrameLoop, AJobLeftHoldingTheTerminalDelaysTheExitOnlyAShortWhile) {
	// The child gives up the terminal as its controlling terminal (so its exit does not hang
	// the terminal up) and leaves a job that keeps it open for two seconds: there is no end of
	// output to wait for, so the exit is reported once nothing was waiting for EXIT_GRACE.
	auto state = start("(trap '' HUP; exec sleep 2) & exec python3 -c 'import fcntl, os, signal, termios; "
					   "signal.signal(signal.SIGHUP, signal.SIG_IGN); fcntl.ioctl(0, termios.TIOCNOTTY); os._exit(0)'");
	ASSERT_TRUE(state);
	double waited_after_exit = -1;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (std::chrono::steady_clock::now() < deadline) {
		const FrameReport report = frame(*state, 0.05);
		if (state->exit_seen && waited_after_exit < 0) {
			waited_after_exit = 0;
		} else if (waited_after_exit >= 0) {
			waited_after_exit += 0.05;
		}
		if (report.exit_code) {
			EXPECT_EQ(*report.exit_code, 0u);
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_TRUE(state->child_exited);
	EXPECT_FALSE(state->pty_closed) << "the job still holds the terminal";
	EXPECT_GE(waited_after_exit, EXIT_GRACE - 1e-9);
	EXPECT_LE(waited_after_exit, EXIT_GRACE_MAX);
}

// A process of this test that takes p_pid, when the system lets it choose the next process id;
// 0 when it cannot.
pid_t decoy_with_pid(pid_t p_pid) {
	for (int attempt = 0; attempt < 20; ++attempt) {
		FILE *last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
		if (last == nullptr) {
			return 0;
		}
		std::fprintf(last, "%d", p_pid - 1);
		if (std::fclose(last) != 0) {
			return 0;
		}
		const pid_t decoy = fork();
		if (decoy == 0) {
			pause();
			_exit(0);
		}
		if (decoy == p_pid) {
			return decoy;
		}
		if (decoy > 0) {
			kill(decoy, SIGKILL);
			waitpid(decoy, nullptr, 0);
		}
	}
	return 0;
}

TEST_F(FrameLoop, AChildReapedElsewhereHasExitedAndIsNeverSignalledAgain) {
	// Something else collects the child's status: a script's OS.kill (the engine reaps what it
	// kills), or a SIGCHLD ignored since the editor's launcher. Either way the child has ended.
	struct Case {
		const char *name;
		bool ignore_sigchld;
	};
	for (const Case c : { Case{ "reaped by another waitpid", false }, Case{ "SIGCHLD ignored", true } }) {
		SCOPED_TRACE(c.name);
		struct sigaction previous {};
		if (c.ignore_sigchld) {
			struct sigaction ignore {};
			ignore.sa_handler = SIG_IGN;
			sigaction(SIGCHLD, &ignore, &previous);
		}
		auto state = start("exec sleep 30");
		ASSERT_TRUE(state);
		const pid_t pid = state->pty->get_pid();
		kill(pid, SIGKILL);
		if (!c.ignore_sigchld) {
			waitpid(pid, nullptr, 0);
		}
		std::optional<uint32_t> code;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!code && std::chrono::steady_clock::now() < deadline) {
			code = frame(*state, 0.05).exit_code;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		EXPECT_EQ(code, 1u) << "an exit whose status was lost counts as a failure";
		if (c.ignore_sigchld) {
			sigaction(SIGCHLD, &previous, nullptr);
		}
		// The child's process id may belong to someone else by now; freeing the terminal must not
		// signal that process.
		const pid_t decoy = decoy_with_pid(pid);
		state.reset();
		wait_for_released_children();
		if (decoy == 0) {
			continue; // this system does not let a test pick process ids
		}
		EXPECT_EQ(waitpid(decoy, nullptr, WNOHANG), 0) << "the process that took the child's id was signalled";
		kill(decoy, SIGKILL);
		waitpid(decoy, nullptr, 0);
	}
}

TEST_F(FrameLoop, AChildThatClosesItsTerminalAndOpensItAgainIsReadOn) {
	// Every descriptor on the terminal closed (the master then reports an error), later
	// /dev/tty opened again and a mebibyte written, more than the kernel holds: all of it
	// arrives, and the child finishes.
	auto state = start("exec </dev/null >/dev/null 2>&1; sleep 0.3; stty raw -echo </dev/tty; "
					   "head -c 1048576 /dev/zero | tr '\\000' x >/dev/tty; exit 5");
	ASSERT_TRUE(state);
	size_t bytes = 0;
	std::optional<uint32_t> code;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (!code && std::chrono::steady_clock::now() < deadline) {
		const FrameReport report = frame(*state, 0.016);
		bytes += report.drain.bytes;
		code = report.exit_code;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(code, 5u);
	EXPECT_EQ(bytes, 1048576u);
}

TEST_F(FrameLoop, TheTitleIsPolledTwiceASecondAndOnlyANewNonEmptyOneIsReported) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	struct Step {
		const char *output;
		double delta;
		std::optional<std::string> title;
	};
	const Step steps[] = {
		{ "\x1b]2;vim\a", 0.0, "vim" }, // the first frame polls at once
		{ "\x1b]2;make\a", 0.25, std::nullopt }, // not due yet
		{ "", 0.25, "make" },
		{ "\x1b]2;make\a", 0.5, std::nullopt }, // the same title again
		{ "\x1b]2;\a", 0.5, std::nullopt }, // empty: never reported ...
		{ "\x1b]2;make\a", 0.5, std::nullopt }, // ... and the last one stays
		{ "\x1b]2;caf\xc3\xa9\a", 0.5, "caf\xc3\xa9" },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.output);
		feed(*state, step.output);
		EXPECT_EQ(frame(*state, step.delta).title, step.title);
	}
	EXPECT_EQ(state->last_title, "caf\xc3\xa9");
}

TEST_F(FrameLoop, BellsOfOneFrameAreOneBell) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	feed(*state, std::string(10, '\a'));
	EXPECT_TRUE(frame(*state).bell);
	EXPECT_FALSE(frame(*state).bell);
	EXPECT_FALSE(*state->bell_flag);
}

TEST_F(FrameLoop, TheGridFollowsTheControlATenthOfASecondAfterItsSizeSettles) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	frame(*state);
	const int repaints = g_calls.repaints;
	// 908 x 548 is 112 x 33 cells of 8 x 16.
	EXPECT_FALSE(frame(*state, 0.05, { 908, 548 }).refitted);
	EXPECT_FALSE(frame(*state, 0.05, { 908, 548 }).refitted);
	EXPECT_EQ(state->cols, 100);
	EXPECT_TRUE(frame(*state, 0.05, { 908, 548 }).refitted);
	EXPECT_EQ(g_calls.repaints, repaints + 1);
	EXPECT_EQ(state->cols, 112);
	EXPECT_EQ(state->rows, 33);
	EXPECT_EQ(state->applied_size.x, 908.0f);
	uint16_t cols = 0;
	ghostty_terminal_get(state->emulator.get(), GHOSTTY_TERMINAL_DATA_COLS, &cols);
	EXPECT_EQ(cols, 112);
	// The scrollback's byte limit follows the width.
	size_t scrollback_bytes = 0;
	ghostty_terminal_get(state->emulator.get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES, &scrollback_bytes);
	EXPECT_EQ(scrollback_bytes, scrollback_bytes_for(state->scrollback_lines, 112, 33));
	EXPECT_NE(scrollback_bytes, scrollback_bytes_for(state->scrollback_lines, 100, 25));
	winsize size{};
	ASSERT_EQ(ioctl(state->pty->get_fd(), TIOCGWINSZ, &size), 0);
	EXPECT_EQ(size.ws_col, 112);
	EXPECT_EQ(size.ws_row, 33);
	EXPECT_EQ(size.ws_xpixel, 112 * 8);
	const SharedSize shared = *state->shared_size;
	EXPECT_EQ(shared.cols, 112);
	EXPECT_EQ(shared.rows, 33);

	// A size with the same grid only moves applied_size: nothing is resized or repainted.
	frame(*state, 0.05, { 910, 550 });
	EXPECT_FALSE(frame(*state, 0.05, { 910, 550 }).refitted);
	EXPECT_FALSE(frame(*state, 0.05, { 910, 550 }).refitted);
	EXPECT_EQ(state->applied_size.x, 910.0f);
	EXPECT_EQ(g_calls.repaints, repaints + 1);
}

TEST_F(FrameLoop, AHiddenTerminalReadsButPaintsOnlyOnceVisibleAgain) {
	auto state = start("exec cat");
	ASSERT_TRUE(state);
	frame(*state);
	const int repaints = g_calls.repaints;
	write_pty(state->writer, "hello\n");
	size_t read = 0;
	for (int i = 0; i < 200 && read < 14; ++i) { // the echo and cat's answer: "hello\r\n" twice
		read += frame(*state, 0.1, { 808, 408 }, false).drain.bytes;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(read, 14u);
	EXPECT_EQ(g_calls.repaints, repaints);
	EXPECT_TRUE(state->dirty);
	frame(*state, 0.001);
	EXPECT_EQ(g_calls.repaints, repaints + 1);
	frame(*state, 0.1);
	EXPECT_EQ(g_calls.repaints, repaints + 1);
}

TEST_F(FrameLoop, AFailedRepaintIsLoggedAndTriedAgainNextEligibleFrame) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	g_calls.fail_repaint = true;
	frame(*state);
	EXPECT_EQ(g_calls.repaints, 1);
	EXPECT_THAT(binding.error_lines(), ::testing::ElementsAre("[corvane] repaint failed: invalid value"));
	EXPECT_TRUE(state->dirty);
	g_calls.fail_repaint = false;
	const FrameReport report = frame(*state);
	EXPECT_EQ(g_calls.repaints, 2);
	EXPECT_TRUE(report.repainted);
	EXPECT_FALSE(state->dirty);
}

TEST_F(FrameLoop, TheRepaintReportsABackgroundChange) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	g_calls.background_changes = true;
	FrameReport report = frame(*state);
	EXPECT_TRUE(report.repainted && report.background_changed);
	report = frame(*state);
	EXPECT_FALSE(report.repainted); // nothing changed
}

TEST_F(FrameLoop, SelectionAutoscrollRunsEvery15msOnlyWhileSelecting) {
	auto state = start("exec sleep 30");
	ASSERT_TRUE(state);
	frame(*state, 0.05);
	EXPECT_EQ(g_calls.autoscrolls, 0);

	state->selecting = true;
	g_calls.alt = true;
	frame(*state, 0.05); // three steps, 5 ms carried
	EXPECT_EQ(g_calls.autoscrolls, 3);
	frame(*state, 0.01);
	EXPECT_EQ(g_calls.autoscrolls, 4);
	EXPECT_NEAR(state->autoscroll_timer, 0.0, 1e-9);
	ASSERT_FALSE(g_calls.autoscroll_args.empty());
	const Calls::Autoscroll &last = g_calls.autoscroll_args.back();
	EXPECT_EQ(last.x, 3.5f);
	EXPECT_EQ(last.y, -20.0f);
	EXPECT_TRUE(last.rectangle);
	EXPECT_EQ(last.geometry.width, 808u);
	EXPECT_EQ(last.geometry.height, 408u);
	EXPECT_EQ(last.geometry.cell_width, 8u);
	EXPECT_EQ(last.geometry.cell_height, 16u);
	EXPECT_EQ(last.geometry.inset, 4u);

	// A step that changes the selection makes the frame repaint.
	const int repaints = g_calls.repaints;
	g_calls.autoscroll_changes = true;
	frame(*state, 0.02);
	EXPECT_EQ(g_calls.repaints, repaints + 1);

	state->selecting = false;
	frame(*state, 0.05);
	EXPECT_EQ(g_calls.autoscrolls, 5);
}

} // namespace
} // namespace corvane_test
