// One frame's drain of the shell's output: the slice loop against a scripted source and a
// scripted clock (the byte budget, the time budget, the end), the frame's time shared among
// busy terminals, and a flood from a real child on a real pseudo-terminal, read by the
// reader thread and fed into a real emulator.

#include "pty/unix/pty_reader.h"
#include "pty/unix/pty_session.h"
#include "terminal/drain.h"
#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Bytes handed out in pieces of at most `piece` (as a ring hands out the part up to its end),
// then nothing; `ended` once they are all consumed.
struct ScriptedSource {
	size_t total = 0;
	size_t piece = READ_CHUNK;
	bool ends = false;
	size_t consumed = 0;
	std::vector<uint8_t> bytes = std::vector<uint8_t>(READ_CHUNK, 'x');

	ByteSource source() {
		return ByteSource{
			[this] {
				const size_t left = std::min(total - consumed, piece);
				return std::span<const uint8_t>(bytes.data(), std::min(left, bytes.size()));
			},
			[this](size_t p_count) { consumed += p_count; },
			[this] { return ends && consumed == total; },
		};
	}
};

// A clock that moves by the cost of the bytes fed since it was last read.
struct ScriptedClock {
	double ns_per_byte = 0;
	size_t fed = 0;
	size_t charged = 0;
	int64_t now = 1000;

	FeedClock clock() {
		return [this] {
			now += static_cast<int64_t>(static_cast<double>(fed - charged) * ns_per_byte);
			charged = fed;
			return nanoseconds(now);
		};
	}
};

TEST(DrainOutput, StopsAtTheSliceThatReachesTheByteBudget) {
	// Parsing that costs nothing: only the byte budget ends the frame, at the slice that
	// reaches it, or everything is fed when there is less.
	struct Case {
		const char *name;
		size_t total;
		size_t piece;
		bool flood;
	};
	const Case cases[] = {
		{ "a flood in whole chunks", 64u << 20, READ_CHUNK, true },
		{ "a flood in odd pieces", 64u << 20, READ_CHUNK - 1, true },
		{ "a flood in small pieces", 64u << 20, 1000, true },
		{ "less than the budget", 10 * READ_CHUNK, READ_CHUNK, false },
		{ "exactly the budget", READ_BUDGET, READ_CHUNK, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ScriptedSource script{ c.total, c.piece };
		ScriptedClock clock;
		FeedPace pace;
		size_t last_slice = 0;
		const DrainReport report = drain_output(
				script.source(),
				[&](std::span<const uint8_t> p_bytes) {
					clock.fed += p_bytes.size();
					last_slice = p_bytes.size();
				},
				milliseconds(6), pace, clock.clock());
		EXPECT_EQ(clock.fed, report.bytes);
		EXPECT_EQ(script.consumed, report.bytes);
		EXPECT_TRUE(report.got);
		EXPECT_FALSE(report.closed);
		EXPECT_EQ(report.left, c.flood);
		if (c.flood) {
			EXPECT_GE(report.bytes, READ_BUDGET);
			EXPECT_LT(report.bytes - last_slice, READ_BUDGET);
			EXPECT_LE(report.bytes, READ_BUDGET + READ_CHUNK - 1);
		} else {
			EXPECT_EQ(report.bytes, c.total);
		}
	}
}

TEST(DrainOutput, SlowParsingStopsAtTheTimeBudgetAndTheRestWaitsForTheNextFrame) {
	// About what a flood of "y\n" costs the emulator: 150 ns a byte. Four mebibytes of it
	// would hold the frame for most of a second; the drain stops within its time instead.
	ScriptedSource script{ 4u << 20, READ_CHUNK };
	ScriptedClock clock{ 150.0 };
	FeedPace pace;
	const nanoseconds budget = milliseconds(4);
	const int64_t start = clock.now;
	std::vector<size_t> slices;
	const DrainReport report = drain_output(
			script.source(),
			[&](std::span<const uint8_t> p_bytes) {
				clock.fed += p_bytes.size();
				slices.push_back(p_bytes.size());
			},
			budget, pace, clock.clock());
	const nanoseconds spent(clock.now - start);
	EXPECT_TRUE(report.left);
	EXPECT_GE(spent, budget);
	// The first slice comes at the default pace, the ones after it at the measured one, each
	// sized to half the time left: the frame overruns by at most one small slice.
	EXPECT_LE(spent, budget + microseconds(200));
	EXPECT_NEAR(pace.ns_per_byte, 150.0, 10.0);
	EXPECT_LT(report.bytes, 30000u);
	ASSERT_GE(slices.size(), 3u);
	EXPECT_LE(slices.back(), 2 * MIN_SLICE);

	// The next frame goes on where this one stopped, at the learnt pace from the start.
	const size_t before = script.consumed;
	const int64_t second_start = clock.now;
	const DrainReport next = drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes) { clock.fed += p_bytes.size(); }, budget, pace,
			clock.clock());
	EXPECT_GT(script.consumed, before);
	EXPECT_LE(nanoseconds(clock.now - second_start), budget + microseconds(200));
	EXPECT_TRUE(next.left);
}

TEST(DrainOutput, TheEndIsReportedOnceEverythingBeforeItWasFed) {
	ScriptedSource script{ 10, READ_CHUNK, true };
	ScriptedClock clock;
	FeedPace pace;
	size_t fed = 0;
	const DrainReport report = drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes) { fed += p_bytes.size(); }, milliseconds(6), pace,
			clock.clock());
	EXPECT_EQ(fed, 10u);
	EXPECT_TRUE(report.got);
	EXPECT_TRUE(report.closed);
	EXPECT_FALSE(report.left);

	// Output that a spent budget leaves behind holds the end back.
	ScriptedSource flood{ 8u << 20, READ_CHUNK, true };
	const DrainReport cut = drain_output(
			flood.source(), [](std::span<const uint8_t>) {}, milliseconds(6), pace, clock.clock());
	EXPECT_TRUE(cut.left);
	EXPECT_FALSE(cut.closed);
}

TEST(DrainOutput, NothingWaitingFeedsNothing) {
	ScriptedSource script{ 0 };
	ScriptedClock clock;
	FeedPace pace;
	bool fed = false;
	const DrainReport report = drain_output(
			script.source(), [&](std::span<const uint8_t>) { fed = true; }, milliseconds(6), pace, clock.clock());
	EXPECT_FALSE(report.got);
	EXPECT_FALSE(report.closed);
	EXPECT_FALSE(report.left);
	EXPECT_FALSE(fed);
}

TEST(DrainSlices, AreHalfTheTimeLeftAtThePaceWithinTheirBounds) {
	struct Case {
		double ns_per_byte;
		nanoseconds left;
		size_t available;
		size_t slice;
	};
	const Case cases[] = {
		{ 10.0, milliseconds(6), 1u << 20, READ_CHUNK }, // fast parsing: whole chunks
		{ 1000.0, milliseconds(4), 1u << 20, 2000 }, // slow: half the time left
		{ 1000.0, microseconds(100), 1u << 20, MIN_SLICE }, // never below the least slice
		{ 10.0, milliseconds(6), 300, 300 }, // never more than is there
		{ 0.0, milliseconds(6), 1u << 20, READ_CHUNK }, // a pace of nothing
		{ 1000.0, nanoseconds(-5), 1u << 20, MIN_SLICE }, // time already over
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ns_per_byte);
		EXPECT_EQ(slice_for(FeedPace{ c.ns_per_byte }, c.left, c.available), c.slice);
	}
}

TEST(FeedShares, TheFramesTimeIsDividedAmongTheBusyTerminals) {
	ASSERT_EQ(FeedShare::busy_count(), 0u);
	{
		FeedShare shares[10];
		// Alone, a terminal gets the whole frame.
		EXPECT_EQ(shares[0].time(), FRAME_FEED_TIME);
		shares[0].set_busy(true);
		EXPECT_EQ(shares[0].time(), FRAME_FEED_TIME);
		// A second one with output waiting counts itself before it is marked.
		EXPECT_EQ(shares[1].time(), FRAME_FEED_TIME / 2);
		shares[1].set_busy(true);
		shares[1].set_busy(true);
		EXPECT_EQ(FeedShare::busy_count(), 2u);
		EXPECT_EQ(shares[0].time(), FRAME_FEED_TIME / 2);
		for (FeedShare &share : shares) {
			share.set_busy(true);
		}
		EXPECT_EQ(shares[9].time(), FRAME_FEED_TIME / 10);
		shares[3].set_busy(false);
		EXPECT_EQ(FeedShare::busy_count(), 9u);
	}
	// Terminals that go take their part with them.
	EXPECT_EQ(FeedShare::busy_count(), 0u);
	std::vector<FeedShare> many(100);
	for (FeedShare &share : many) {
		share.set_busy(true);
	}
	EXPECT_EQ(many[0].time(), MIN_FEED_TIME);
}

TEST(FeedShares, SlowFramesFeedAQuarterOfTheirTimeWithinBounds) {
	struct Case {
		double frame_seconds;
		std::chrono::nanoseconds time;
	};
	const Case cases[] = {
		{ 1.0 / 60.0, FRAME_FEED_TIME }, // a quarter of a fast frame is less than the least
		{ 0.0, FRAME_FEED_TIME },
		{ -1.0, FRAME_FEED_TIME },
		{ std::nan(""), FRAME_FEED_TIME },
		{ 0.06, milliseconds(15) }, // a software renderer's frame
		{ 0.5, MAX_FRAME_FEED_TIME },
		{ INFINITY, MAX_FRAME_FEED_TIME },
	};
	FeedShare share;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frame_seconds);
		EXPECT_EQ(share.time(c.frame_seconds), c.time);
	}
	// Shared like the least time.
	FeedShare other;
	other.set_busy(true);
	EXPECT_EQ(share.time(0.06), microseconds(7500));
}

TEST(DrainOutput, AFloodFromARealChildIsReadBetweenFramesAndFedAFrameBudgetAtATime) {
	constexpr size_t FLOOD = 16u << 20;
	const std::filesystem::path dir =
			std::filesystem::temp_directory_path() / ("corvane-drain-" + std::to_string(getpid()));
	std::filesystem::create_directories(dir);
	const std::filesystem::path script = dir / "flood";
	{
		std::ofstream out(script);
		out << "#!/bin/sh\nstty raw -echo\nhead -c " << FLOOD << " /dev/zero | tr '\\000' x\n";
	}
	std::filesystem::permissions(script, std::filesystem::perms::owner_all);

	SpawnOptions options;
	options.cwd = dir.string();
	options.shell = script.string();
	options.login = false;
	IoResult<PtySession> session = spawn(options);
	ASSERT_TRUE(session) << session.error().message;
	IoResult<std::unique_ptr<PtyReader>> reader = PtyReader::start(session->make_writer().fd, session->get_pid());
	ASSERT_TRUE(reader) << reader.error().message;
	PtyReader &ring = **reader;
	auto terminal = make_terminal(80, 24, 100);
	ASSERT_TRUE(terminal);
	const ByteSource source{
		[&ring] { return ring.readable(); },
		[&ring](size_t p_count) { ring.consume(p_count); },
		[&ring] { return ring.finished(); },
	};

	size_t total = 0;
	size_t most_in_a_frame = 0;
	FeedPace pace;
	bool closed = false;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!closed && std::chrono::steady_clock::now() < deadline) {
		// The editor is busy elsewhere between frames; the shell writes on meanwhile.
		std::this_thread::sleep_for(milliseconds(16));
		const DrainReport report = drain_output(
				source,
				[&](std::span<const uint8_t> p_bytes) {
					ghostty_terminal_vt_write(terminal->get(), p_bytes.data(), p_bytes.size());
				},
				std::chrono::seconds(1), pace);
		EXPECT_LE(report.bytes, READ_BUDGET + READ_CHUNK - 1);
		total += report.bytes;
		most_in_a_frame = std::max(most_in_a_frame, report.bytes);
		closed = report.closed;
	}
	EXPECT_TRUE(closed);
	EXPECT_EQ(total, FLOOD);
	// Far more than the kernel's buffer of the pseudo-terminal (a few hundred KiB) waited at a
	// frame: the output kept flowing while no frame ran.
	EXPECT_GT(most_in_a_frame, 1u << 20);
	std::filesystem::remove_all(dir);
}

} // namespace
} // namespace corvane
