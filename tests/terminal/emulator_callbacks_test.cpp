// The emulator's callbacks on a real libghostty-vt terminal: the shell's queries are fed in
// and the replies read back from the other end of a pipe that stands in for the master.

#include "terminal/emulator_callbacks.h"
#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// A terminal with the callbacks installed; replies go into a pipe the test reads.
class Callbacks : public ::testing::Test {
protected:
	void SetUp() override {
		int fds[2];
		ASSERT_EQ(pipe(fds), 0);
		reply_end = UniqueFd(fds[0]);
		ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
		ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
		writer = PtyWriter{ std::make_shared<const UniqueFd>(fds[1]), std::make_shared<PendingBuffer>() };

		auto made = make_terminal(80, 24, 1000);
		ASSERT_TRUE(made) << made.error().text();
		terminal = std::move(*made);
		box = std::make_unique<EmulatorCallbacks>();
		box->scheme_cell = scheme_cell;
		box->writer = writer;
		box->shared_size = shared_size;
		box->bell_flag = bell_flag;
		VtStatus installed = install_callbacks(terminal.get(), box.get());
		ASSERT_TRUE(installed) << installed.error().text();
	}

	void feed(std::string_view p_bytes) {
		ghostty_terminal_vt_write(terminal.get(), reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
	}

	// Everything the handlers wrote so far.
	std::string replies() {
		std::string out;
		char buffer[4096];
		ssize_t n;
		while ((n = read(reply_end.get(), buffer, sizeof buffer)) > 0) {
			out.append(buffer, static_cast<size_t>(n));
		}
		return out;
	}

	UniqueFd reply_end;
	PtyWriter writer;
	std::shared_ptr<uint32_t> scheme_cell = std::make_shared<uint32_t>(1);
	std::shared_ptr<SharedSize> shared_size = std::make_shared<SharedSize>(SharedSize{ 9, 18, 80, 24 });
	std::shared_ptr<bool> bell_flag = std::make_shared<bool>(false);
	TerminalHandle terminal;
	std::unique_ptr<EmulatorCallbacks> box;
};

TEST_F(Callbacks, PrimaryDeviceAttributesCarryLevel62AndFeatures1_6_22) {
	feed("\x1b[c");
	EXPECT_EQ(replies(), "\x1b[?62;1;6;22c");
}

TEST_F(Callbacks, XtversionNamesCorvane) {
	feed("\x1b[>q");
	const std::string reply = replies();
	EXPECT_NE(reply.find("corvane"), std::string::npos) << reply;
	EXPECT_EQ(reply.find("libghostty"), std::string::npos) << reply;
}

TEST_F(Callbacks, SizeReportFollowsTheSharedCellAfterAResize) {
	feed("\x1b[18t\x1b[14t");
	EXPECT_EQ(replies(), "\x1b[8;24;80t\x1b[4;432;720t");
	// What a refit from 80 x 24 to 100 x 30 with 9 x 18 cells writes into the cell.
	*shared_size = SharedSize{ 9, 18, 100, 30 };
	feed("\x1b[18t\x1b[14t\x1b[16t");
	EXPECT_EQ(replies(), "\x1b[8;30;100t\x1b[4;540;900t\x1b[6;18;9t");
}

TEST_F(Callbacks, ColourSchemeAnswerFollowsTheSchemeCell) {
	feed("\x1b[?996n");
	EXPECT_EQ(replies(), "\x1b[?997;1n");
	*scheme_cell = 0;
	feed("\x1b[?996n");
	EXPECT_EQ(replies(), "\x1b[?997;2n");
}

TEST_F(Callbacks, TenBellsInOneChunkSetTheFlagOnceWithoutReplying) {
	feed(std::string(10, '\a'));
	EXPECT_TRUE(*bell_flag);
	EXPECT_EQ(replies(), "");
}

TEST_F(Callbacks, AReplyQueuesBehindInputThatIsStillPending) {
	const std::uint8_t key[] = { 'k', 'e', 'y' };
	writer.pending->append(key);
	feed("\x1b[c");
	EXPECT_EQ(replies(), "");
	// Nothing was consumed, so the pending bytes lie next to each other from the start.
	const std::span<const std::uint8_t> front = writer.pending->front();
	ASSERT_EQ(front.size(), writer.pending->size());
	const std::string pending(front.begin(), front.end());
	EXPECT_EQ(pending, "key\x1b[?62;1;6;22c");
}

TEST_F(Callbacks, HandlersOutliveTheStateSideReferences) {
	// The State lets go of its cells before the emulator is gone only on a broken release
	// order; the box's own references keep the handlers valid regardless.
	std::weak_ptr<SharedSize> watched = shared_size;
	shared_size.reset();
	scheme_cell.reset();
	bell_flag.reset();
	ASSERT_FALSE(watched.expired());
	feed("\x1b[18t\a");
	EXPECT_EQ(replies(), "\x1b[8;24;80t");
	box.reset();
	terminal.reset();
	EXPECT_TRUE(watched.expired());
}

TEST(DeviceAttributes, SecondaryAndTertiaryRecords) {
	const GhosttyDeviceAttributes attributes = corvane_device_attributes();
	EXPECT_EQ(attributes.primary.conformance_level, 62);
	EXPECT_EQ(attributes.primary.num_features, 3u);
	for (size_t i = 3; i < 64; ++i) {
		EXPECT_EQ(attributes.primary.features[i], 0) << i;
	}
	EXPECT_EQ(attributes.secondary.device_type, 1);
	EXPECT_EQ(attributes.secondary.firmware_version, 1);
	EXPECT_EQ(attributes.secondary.rom_cartridge, 0);
	EXPECT_EQ(attributes.tertiary.unit_id, 0u);
}

// ---- Installation order and failures -------------------------------------------------

std::vector<std::pair<int, const void *>> g_set_calls;
int g_fail_at = -1;

GhosttyResult recording_set(GhosttyTerminal, GhosttyTerminalOption p_option, const void *p_value) {
	const int index = static_cast<int>(g_set_calls.size());
	g_set_calls.emplace_back(static_cast<int>(p_option), p_value);
	return index == g_fail_at ? GHOSTTY_OUT_OF_MEMORY : GHOSTTY_SUCCESS;
}

TEST(InstallCallbacks, UserDataThenEachHandlerInTheOrderSchemeWriteSizeAttributesNameBell) {
	g_set_calls.clear();
	g_fail_at = -1;
	EmulatorCallbacks box;
	ASSERT_TRUE(install_callbacks(nullptr, &box, &recording_set));
	const int expected[] = { 0, 7, 0, 1, 0, 6, 0, 8, 0, 4, 0, 2 };
	ASSERT_EQ(g_set_calls.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i) {
		EXPECT_EQ(g_set_calls[i].first, expected[i]) << i;
		if (expected[i] == 0) {
			EXPECT_EQ(g_set_calls[i].second, &box) << i;
		} else {
			EXPECT_NE(g_set_calls[i].second, nullptr) << i;
		}
	}
}

TEST(InstallCallbacks, StopsAtTheFirstFailingCallWithItsError) {
	for (int fail_at : { 0, 1, 4, 11 }) {
		SCOPED_TRACE(fail_at);
		g_set_calls.clear();
		g_fail_at = fail_at;
		EmulatorCallbacks box;
		VtStatus status = install_callbacks(nullptr, &box, &recording_set);
		ASSERT_FALSE(status);
		EXPECT_EQ(status.error().text(), "out of memory");
		EXPECT_EQ(g_set_calls.size(), static_cast<size_t>(fail_at + 1));
	}
	g_fail_at = -1;
}

} // namespace
} // namespace corvane
