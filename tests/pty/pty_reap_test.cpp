// Stopping children: hang-up first, SIGKILL after about 200 ms, never a zombie or a
// leaked descriptor.

#include "pty_test_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

namespace corvane {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

class PtyReap : public ::testing::Test {
protected:
	PtySession start(const std::string &p_body) {
		IoResult<PtySession> session = spawn(options_for(dir.script("child.sh", p_body)));
		EXPECT_TRUE(session) << session.error().message;
		// The script has installed its traps once it says so.
		EXPECT_NE(read_until(*session, "READY").find("READY"), std::string::npos);
		return std::move(*session);
	}

	static std::chrono::milliseconds time_to_drop(std::optional<PtySession> &r_session) {
		const auto start = Clock::now();
		r_session.reset();
		return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
	}

	ScratchDir dir;
};

TEST_F(PtyReap, ChildIgnoringHangUpIsKilledAfterFiveChecks) {
	PtySession session = start("trap '' HUP; echo READY; exec sleep 30");
	const auto start = Clock::now();
	const ReapReport report = kill_and_reap(session);
	const auto elapsed = Clock::now() - start;
	EXPECT_EQ(report.checks, 5);
	EXPECT_TRUE(report.killed);
	// Four full 50 ms intervals lie between the five checks; the upper bound only allows
	// for a busy machine.
	EXPECT_GE(elapsed, 195ms);
	EXPECT_LE(elapsed, 1000ms);
	EXPECT_EQ(try_wait(session), 1u);
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, ChildExitingOnHangUpIsReapedAtTheFirstOrSecondCheck) {
	PtySession session = start("echo READY; exec sleep 30");
	const ReapReport report = kill_and_reap(session);
	EXPECT_GE(report.checks, 1);
	EXPECT_LE(report.checks, 2);
	EXPECT_FALSE(report.killed);
	EXPECT_EQ(try_wait(session), 1u);
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, DroppingTheSessionTakesAboutTwoHundredMillisecondsForAStubbornChild) {
	std::optional<PtySession> session = start("trap '' HUP; echo READY; exec sleep 30");
	const pid_t pid = session->get_pid();
	const auto elapsed = time_to_drop(session);
	EXPECT_GE(elapsed, 195ms);
	EXPECT_LE(elapsed, 2000ms);
	EXPECT_EQ(kill(pid, 0), -1) << "the child survived the drop";
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, DroppingTheSessionIsQuickForAChildThatHangsUp) {
	std::optional<PtySession> session = start("echo READY; exec sleep 30");
	const auto elapsed = time_to_drop(session);
	// Reaped at the first or second check: at most one 50 ms sleep, well short of 200 ms.
	EXPECT_LT(elapsed, 150ms);
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, ChildThatHangsUpIsReapedAtOnce) {
	// The wait between two checks ends when the child exits, not when the 50 ms are up:
	// closing an idle terminal must not stall the editor. Median of three runs, so that
	// one scheduling hiccup on a busy machine does not decide.
	struct Case {
		const char *name;
		std::function<PtySession()> start;
	};
	const Case cases[] = {
		{ "child exiting on SIGHUP", [&] { return start("echo READY; exec sleep 30"); } },
		{ "idle interactive /bin/sh",
				[&] {
					IoResult<PtySession> session = spawn(options_for("/bin/sh"));
					EXPECT_TRUE(session) << session.error().message;
					// Its prompt ("$ " or "# ") shows that it waits for input.
					const std::string out = read_until(*session, " ");
					EXPECT_NE(out.find_first_of("$#"), std::string::npos) << out;
					return std::move(*session);
				} },
	};
	for (const Case &c : cases) {
		std::vector<Clock::duration> runs;
		for (int run = 0; run < 3; run++) {
			PtySession session = c.start();
			const auto start = Clock::now();
			const ReapReport report = kill_and_reap(session);
			runs.push_back(Clock::now() - start);
			EXPECT_LE(report.checks, 2) << c.name;
			EXPECT_FALSE(report.killed) << c.name;
		}
		std::sort(runs.begin(), runs.end());
		EXPECT_LT(runs[1], 25ms) << c.name;
		EXPECT_TRUE(has_no_children()) << c.name;
	}
}

TEST_F(PtyReap, InteractiveShellEndsOnHangUp) {
	SpawnOptions options = options_for("/bin/sh");
	IoResult<PtySession> session = spawn(options);
	ASSERT_TRUE(session);
	const ReapReport report = kill_and_reap(*session);
	EXPECT_FALSE(report.killed);
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, MovedFromSessionLeavesTheChildAlone) {
	std::optional<PtySession> first = start("echo READY; exec sleep 30");
	const pid_t pid = first->get_pid();
	std::optional<PtySession> second(std::move(*first));
	first.reset();
	EXPECT_EQ(kill(pid, 0), 0) << "dropping the moved-from session stopped the child";
	EXPECT_EQ(try_wait(*second), std::nullopt);
	second.reset();
	EXPECT_TRUE(has_no_children());
}

TEST_F(PtyReap, MoveAssignmentStopsTheSessionItReplaces) {
	PtySession kept = start("echo READY; exec sleep 30");
	const pid_t replaced_pid = kept.get_pid();
	PtySession other = start("echo READY; exec sleep 30");
	const pid_t other_pid = other.get_pid();
	kept = std::move(other);
	EXPECT_EQ(kill(replaced_pid, 0), -1);
	EXPECT_EQ(kept.get_pid(), other_pid);
	EXPECT_EQ(kill(other_pid, 0), 0);
}

TEST(PtyCycles, SpawnAndDropLeavesNothingBehind) {
	// Every way a start can go, repeated; a leak shows after the first round already, so
	// the counts are checked after each start, not once at the end.
	ASSERT_TRUE(has_no_children());
	ScratchDir dir;
	const int descriptors_before = count_open_descriptors();
	struct Step {
		const char *name;
		SpawnOptions options;
		bool starts;
	};
	const Step steps[] = {
		{ "interactive shell", options_for("/bin/sh"), true },
		{ "child already exited", options_for(dir.script("exit.sh", "exit 3")), true },
		{ "program missing", options_for("/no/such/program"), false },
		{ "directory missing", options_for("/bin/sh", dir.path() + "/gone"), false },
		{ "NUL in the program", options_for(std::string("/bin/sh\0x", 9)), false },
	};
	for (int round = 0; round < 10; round++) {
		for (const Step &step : steps) {
			{
				IoResult<PtySession> session = spawn(step.options);
				ASSERT_EQ(session.has_value(), step.starts)
						<< step.name << ", round " << round << (session ? "" : ": " + session.error().message);
				if (session) {
					write_pty(session->make_writer(), "echo hi\n");
				}
			}
			ASSERT_EQ(count_open_descriptors(), descriptors_before) << step.name << ", round " << round;
			ASSERT_TRUE(has_no_children()) << step.name << ", round " << round;
		}
	}
}

} // namespace
} // namespace corvane
