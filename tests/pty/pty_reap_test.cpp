// Stopping children: hang-up first, SIGKILL after about 200 ms, never a zombie or a
// leaked descriptor.

#include "pty_test_support.h"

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
	const ReapReport report = kill_and_reap(session);
	EXPECT_EQ(report.checks, HANGUP_CHECKS);
	EXPECT_TRUE(report.killed);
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
	EXPECT_GE(elapsed, 150ms);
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
	ASSERT_TRUE(has_no_children());
	const int descriptors_before = count_open_descriptors();
	for (int cycle = 0; cycle < 200; cycle++) {
		IoResult<PtySession> session = spawn(options_for("/bin/sh"));
		ASSERT_TRUE(session) << "cycle " << cycle << ": " << session.error().message;
		write_pty(session->make_writer(), "echo hi\n");
	}
	EXPECT_EQ(count_open_descriptors(), descriptors_before);
	EXPECT_TRUE(has_no_children());
}

} // namespace
} // namespace corvane
