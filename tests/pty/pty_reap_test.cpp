// Stopping children: hang-up first, SIGKILL after about 200 ms, never a zombie or a
// leaked descriptor.

#include "pty_test_support.h"

#include "pty/unix/child_reaper.h"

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

TEST_F(PtyReap, DroppingTheSessionHangsUpAtOnceAndKillsAStubbornChildAboutTwoHundredMillisecondsLater) {
	take_reap_records();
	std::optional<PtySession> session = start("trap '' HUP; echo READY; exec sleep 30");
	const pid_t pid = session->get_pid();
	// The drop does not wait for the child: the reaper does.
	EXPECT_LT(time_to_drop(session), 150ms);
	EXPECT_TRUE(has_no_children());
	EXPECT_EQ(kill(pid, 0), -1) << "the child survived the drop";
	const std::vector<ReapRecord> records = take_reap_records();
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0].pid, pid);
	EXPECT_TRUE(records[0].was_killed);
	EXPECT_GE(records[0].killed - records[0].hung_up, 195ms);
	EXPECT_LE(records[0].killed - records[0].hung_up, 2000ms);
}

TEST_F(PtyReap, DroppingTheSessionOfAChildThatHangsUpKillsNothing) {
	take_reap_records();
	std::optional<PtySession> session = start("echo READY; exec sleep 30");
	time_to_drop(session);
	EXPECT_TRUE(has_no_children());
	const std::vector<ReapRecord> records = take_reap_records();
	ASSERT_EQ(records.size(), 1u);
	EXPECT_FALSE(records[0].was_killed);
}

TEST_F(PtyReap, ManyStubbornChildrenAreAllHungUpBeforeAnyIsKilled) {
	// An editor quitting with ten shells that ignore the hang-up: they are waited for together,
	// not one after another.
	take_reap_records();
	std::vector<std::optional<PtySession>> sessions;
	for (int i = 0; i < 10; ++i) {
		sessions.emplace_back(start("trap '' HUP; echo READY; exec sleep 30"));
	}
	const auto dropped = Clock::now();
	sessions.clear();
	EXPECT_TRUE(has_no_children());
	const std::vector<ReapRecord> records = take_reap_records();
	ASSERT_EQ(records.size(), 10u);
	Clock::time_point last_hang_up = dropped;
	Clock::time_point first_kill = Clock::time_point::max();
	for (const ReapRecord &record : records) {
		EXPECT_TRUE(record.was_killed);
		last_hang_up = std::max(last_hang_up, record.hung_up);
		first_kill = std::min(first_kill, record.killed);
	}
	EXPECT_LT(last_hang_up, first_kill);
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
	wait_for_released_children();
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
			ASSERT_TRUE(has_no_children()) << step.name << ", round " << round;
			ASSERT_EQ(count_open_descriptors(), descriptors_before) << step.name << ", round " << round;
		}
	}
}

} // namespace
} // namespace corvane
