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
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The grid of a small pane (316 x 196 px at 14 pt), and the costs of its bytes at most.
const FeedCosts SMALL_PANE = FeedCosts::for_grid(34, 9);

// Bytes handed out a piece at a time, once everything before it was taken, as a reader hands
// out the part of its ring up to its end. `bytes_at` gives p_count bytes from offset p_at, next
// to each other.
class PieceSource {
public:
	using Bytes = std::function<std::span<const uint8_t>(size_t p_at, size_t p_count)>;

	PieceSource(size_t p_total, size_t p_piece, bool p_ends, Bytes p_bytes_at) :
		total(p_total), piece(p_piece), ends(p_ends), bytes_at(std::move(p_bytes_at)) {}

	size_t consumed() const { return taken; }
	bool done() const { return taken == total; }

	ByteSource source() {
		return ByteSource{
			[this] {
				if (taken == handed) {
					handed = std::min(total, handed + piece);
				}
				return bytes_at(taken, handed - taken);
			},
			[this](size_t p_count) { taken += p_count; },
			[this] { return ends && done(); },
		};
	}

private:
	size_t total;
	size_t piece;
	bool ends;
	Bytes bytes_at;
	size_t handed = 0;
	size_t taken = 0;
};

// `pattern` over and over, `total` bytes in pieces of at most `piece` (as a ring hands out the
// part up to its end), then nothing; ended once they are all consumed when `ends`.
struct ScriptedSource {
	ScriptedSource(size_t p_total, size_t p_piece = READ_CHUNK, bool p_ends = false, std::string p_pattern = "x") :
		pattern(std::move(p_pattern)), pieces(p_total, p_piece, p_ends, [this](size_t p_at, size_t p_count) {
			const size_t phase = p_at % pattern.size();
			while (repeated.size() < phase + p_count) {
				repeated.insert(repeated.end(), pattern.begin(), pattern.end());
			}
			return std::span<const uint8_t>(repeated).subspan(phase, p_count);
		}) {}

	ByteSource source() { return pieces.source(); }
	size_t consumed() const { return pieces.consumed(); }

	std::string pattern;
	std::vector<uint8_t> repeated;
	PieceSource pieces;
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
				[&](std::span<const uint8_t> p_bytes, bool) {
					clock.fed += p_bytes.size();
					last_slice = p_bytes.size();
				},
				milliseconds(6), FeedCosts::for_grid(200, 60), pace, clock.clock());
		EXPECT_EQ(clock.fed, report.bytes);
		EXPECT_EQ(script.consumed(), report.bytes);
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
	// About what a flood of "y\n" costs the emulator on a wide grid: 150 ns a byte. Four
	// mebibytes of it would hold the frame for most of a second; the drain stops within its
	// time instead.
	ScriptedSource script{ 4u << 20, READ_CHUNK, false, "y\n" };
	ScriptedClock clock{ 150.0 };
	FeedPace pace;
	const nanoseconds budget = milliseconds(4);
	const int64_t start = clock.now;
	std::vector<size_t> slices;
	const DrainReport report = drain_output(
			script.source(),
			[&](std::span<const uint8_t> p_bytes, bool) {
				clock.fed += p_bytes.size();
				slices.push_back(p_bytes.size());
			},
			budget, FeedCosts::for_grid(200, 60), pace, clock.clock());
	const nanoseconds spent(clock.now - start);
	EXPECT_TRUE(report.left);
	EXPECT_EQ(report.spent, spent);
	EXPECT_LE(spent, budget);
	// Each slice is sized to the time left at the worst a line feed may cost, so the frame
	// fills up to near its end.
	EXPECT_GE(spent, budget * 9 / 10);
	EXPECT_GE(slices.size(), 3u);

	// The next frame goes on where this one stopped.
	const size_t before = script.consumed();
	const int64_t second_start = clock.now;
	const DrainReport next = drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes, bool) { clock.fed += p_bytes.size(); }, budget,
			FeedCosts::for_grid(200, 60), pace, clock.clock());
	EXPECT_GT(script.consumed(), before);
	EXPECT_LE(nanoseconds(clock.now - second_start), budget);
	EXPECT_TRUE(next.left);
}

// Output that turns from cheap text to sequences that each rewrite a screen or repeat a
// character 65535 times, with what each byte costs the emulator of a small pane (about what
// the library takes: a sequence's work falls on its final byte).
struct CostlyStream {
	std::vector<uint8_t> bytes = std::vector<uint8_t>();
	std::vector<double> cost; // per byte, ns

	void add(std::string_view p_unit, size_t p_size, double p_final_cost, double p_byte_cost) {
		for (size_t n = 0; n + p_unit.size() <= p_size; n += p_unit.size()) {
			for (size_t i = 0; i < p_unit.size(); ++i) {
				bytes.push_back(static_cast<uint8_t>(p_unit[i]));
				cost.push_back(i + 1 == p_unit.size() ? p_final_cost : p_byte_cost);
			}
		}
	}

	// Eight mebibytes of 199-column lines, each mebibyte followed by 64 KiB of full resets,
	// repeats or screen alignments in turn.
	static CostlyStream build() {
		CostlyStream stream;
		const std::string line = std::string(199, 'a') + "\r\n";
		const std::pair<std::string_view, double> costly[] = {
			{ "\x1b"
			  "c",
					8000.0 },
			{ "x\x1b[65535b", 150000.0 },
			{ "\x1b#8", 1000.0 },
		};
		for (int block = 0; block < 8; ++block) {
			stream.add(line, 1u << 20, 100.0, 2.0);
			const auto &[unit, cost] = costly[block % 3];
			stream.add(unit, 64u << 10, cost, 2.0);
		}
		return stream;
	}
};

// The bytes of a stream, handed out in pieces of up to four chunks, and a clock that moves by
// what the bytes fed cost.
struct ModelledSource {
	explicit ModelledSource(const CostlyStream &p_stream) :
		stream(p_stream), pieces(p_stream.bytes.size(), READ_CHUNK * 4, true, [this](size_t p_at, size_t p_count) {
			return std::span<const uint8_t>(stream.bytes).subspan(p_at, p_count);
		}) {}

	bool done() const { return pieces.done(); }
	ByteSource source() { return pieces.source(); }

	FeedClock clock() {
		return [this] {
			for (; charged < pieces.consumed(); ++charged) {
				now += static_cast<int64_t>(stream.cost[charged]);
			}
			return nanoseconds(now);
		};
	}

	const CostlyStream &stream;
	PieceSource pieces;
	size_t charged = 0;
	int64_t now = 0;
};

TEST(DrainOutput, NoFrameOverrunsItsTimeWhenCheapTextTurnsCostly) {
	const CostlyStream stream = CostlyStream::build();
	ModelledSource modelled{ stream };
	FeedPace pace;
	const nanoseconds budget = milliseconds(6);
	nanoseconds longest{ 0 };
	int frames = 0;
	while (!modelled.done() && frames < 100000) {
		const int64_t start = modelled.now;
		drain_output(
				modelled.source(), [](std::span<const uint8_t>, bool) {}, budget, SMALL_PANE, pace, modelled.clock());
		longest = std::max(longest, nanoseconds(modelled.now - start));
		++frames;
	}
	EXPECT_TRUE(modelled.done());
	// Every frame keeps to its time but for what one slice may take beyond its plan: the bound
	// of each slice is read from its own bytes, and the scale learnt from cheap ones cannot
	// shrink it more than LEAST_BOUND_SCALE allows.
	const auto most_over = std::chrono::duration_cast<nanoseconds>(SLICE_TIME / LEAST_BOUND_SCALE);
	EXPECT_LE(longest, budget + most_over) << "over " << frames << " frames";
	// Yet the stream goes through: the 16 ms of text at its own pace and 2.2 s of sequences in
	// frames of 6 ms take about 400 frames; the bounds, which are worse than this model, leave
	// them somewhat fewer bytes per frame.
	EXPECT_LT(frames, 3000);
}

TEST(DrainOutput, TheEndIsReportedOnceEverythingBeforeItWasFed) {
	ScriptedSource script{ 10, READ_CHUNK, true };
	ScriptedClock clock;
	FeedPace pace;
	size_t fed = 0;
	const DrainReport report = drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes, bool) { fed += p_bytes.size(); }, milliseconds(6),
			SMALL_PANE, pace, clock.clock());
	EXPECT_EQ(fed, 10u);
	EXPECT_TRUE(report.got);
	EXPECT_TRUE(report.closed);
	EXPECT_FALSE(report.left);

	// Output that a spent budget leaves behind holds the end back.
	ScriptedSource flood{ 8u << 20, READ_CHUNK, true };
	const DrainReport cut = drain_output(
			flood.source(), [](std::span<const uint8_t>, bool) {}, milliseconds(6), SMALL_PANE, pace, clock.clock());
	EXPECT_TRUE(cut.left);
	EXPECT_FALSE(cut.closed);
}

TEST(DrainOutput, NothingWaitingFeedsNothingAndNoTimeFeedsNothing) {
	ScriptedSource script{ 0 };
	ScriptedClock clock;
	FeedPace pace;
	bool fed = false;
	const DrainReport report = drain_output(
			script.source(), [&](std::span<const uint8_t>, bool) { fed = true; }, milliseconds(6), SMALL_PANE, pace,
			clock.clock());
	EXPECT_FALSE(report.got);
	EXPECT_FALSE(report.closed);
	EXPECT_FALSE(report.left);
	EXPECT_FALSE(fed);

	// A terminal whose part of the frame was taken by the others waits for the next one.
	ScriptedSource waiting{ 1000 };
	const DrainReport none = drain_output(
			waiting.source(), [&](std::span<const uint8_t>, bool) { fed = true; }, nanoseconds(0), SMALL_PANE, pace,
			clock.clock());
	EXPECT_FALSE(fed);
	EXPECT_TRUE(none.left);
}

TEST(DrainOutput, ASequenceCostlierThanTheWholeTimeIsFedAloneFirst) {
	// Repeats of 65535 characters, each of which may cost more than the terminal's part of a
	// frame: each is fed on its own as the first slice of a frame, and every frame moves on.
	CostlyStream stream;
	stream.add("x\x1b[65535b", 90, 150000.0, 2.0);
	ModelledSource modelled{ stream };
	FeedPace pace;
	std::vector<std::vector<size_t>> frames;
	while (!modelled.done() && frames.size() < 100) {
		frames.emplace_back();
		drain_output(
				modelled.source(),
				[&](std::span<const uint8_t> p_bytes, bool) { frames.back().push_back(p_bytes.size()); },
				microseconds(50), SMALL_PANE, pace, modelled.clock());
	}
	EXPECT_EQ(frames, std::vector<std::vector<size_t>>(10, std::vector<size_t>{ 9 }));
}

TEST(DrainOutput, SlicesSlowerThanTheirBoundShrinkTheNextOnes) {
	// A machine ten times slower than the one the bounds were measured on: the first slice
	// overruns, the ones after it are cut to the measured ratio.
	ScriptedSource script{ 64u << 20, READ_CHUNK, false, std::string(199, 'a') + "\r\n" };
	ScriptedClock clock{ 1000.0 };
	FeedPace pace;
	const DrainReport first = drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes, bool) { clock.fed += p_bytes.size(); },
			milliseconds(6), FeedCosts::for_grid(200, 60), pace, clock.clock());
	EXPECT_GT(pace.bound_scale, 5.0);
	const int64_t start = clock.now;
	drain_output(
			script.source(), [&](std::span<const uint8_t> p_bytes, bool) { clock.fed += p_bytes.size(); },
			milliseconds(6), FeedCosts::for_grid(200, 60), pace, clock.clock());
	// Within the error of the ratio, which differs a little from slice to slice.
	EXPECT_LE(nanoseconds(clock.now - start), microseconds(6060));
	EXPECT_TRUE(first.left);
}

TEST(FeedShares, TheFramesTimeIsDividedAmongTheBusyTerminals) {
	ASSERT_EQ(FeedShare::busy_count(), 0u);
	const nanoseconds frame = FeedShare::frame_time(0.0);
	{
		FeedShare shares[10];
		// Alone, a terminal gets the whole frame.
		EXPECT_EQ(shares[0].begin().now, frame);
		shares[0].end(nanoseconds(0), true);
		// A second one with output waiting counts itself before it is marked.
		EXPECT_EQ(shares[1].begin().now, frame / 2);
		shares[1].end(nanoseconds(0), true);
		EXPECT_EQ(FeedShare::busy_count(), 2u);
		// The next frame begins when the first terminal drains again.
		EXPECT_EQ(shares[0].begin().now, frame / 2);
		shares[0].end(nanoseconds(0), true);
		for (FeedShare &share : shares) {
			if (&share != &shares[0]) {
				share.begin();
			}
			share.end(nanoseconds(0), true);
		}
		EXPECT_EQ(shares[9].begin().share, frame / 10);
		shares[3].set_idle();
		EXPECT_EQ(FeedShare::busy_count(), 9u);
	}
	// Terminals that go take their part with them.
	EXPECT_EQ(FeedShare::busy_count(), 0u);
}

TEST(FeedShares, NoTerminalTakesWhatTheOnesBeforeItLeftNoneOf) {
	std::vector<FeedShare> shares(100);
	for (FeedShare &share : shares) {
		share.begin();
		share.end(nanoseconds(0), true);
	}
	// A hundred busy terminals: a hundredth each, and once the frame's time is spent (here by
	// the first terminal's slice that overran) the others wait for the next frame.
	const nanoseconds frame = FeedShare::frame_time(0.0);
	const FeedTime first = shares[0].begin();
	EXPECT_EQ(first.now, frame / 100);
	shares[0].end(frame, true);
	nanoseconds given{ 0 };
	for (size_t i = 1; i < shares.size(); ++i) {
		const FeedTime time = shares[i].begin();
		EXPECT_EQ(time.share, frame / 100);
		given += time.now;
		shares[i].end(time.now, true);
	}
	EXPECT_EQ(given, nanoseconds(0));
	// The next frame has its whole time again.
	EXPECT_EQ(shares[0].begin().now, frame / 100);
}

TEST(FeedShares, ATerminalThatStopsGettingFramesStopsCounting) {
	FeedShare running;
	{
		FeedShare parked;
		running.begin();
		running.end(nanoseconds(0), true);
		parked.begin();
		parked.end(nanoseconds(0), true);
		const nanoseconds frame = FeedShare::frame_time(0.0);
		// Frame 2: both still count.
		EXPECT_EQ(running.begin().now, frame / 2);
		running.end(nanoseconds(0), true);
		// The parked terminal is taken out of the tree or stops processing: from the frame after
		// the one it last drained in, the running one has the frame to itself.
		EXPECT_EQ(running.begin().now, frame);
		running.end(nanoseconds(0), true);
		EXPECT_EQ(FeedShare::busy_count(), 1u);
	}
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
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frame_seconds);
		EXPECT_EQ(FeedShare::frame_time(c.frame_seconds), c.time);
	}
}

TEST(RingLimits, KeepAboutTwoFramesOfWhatAFrameTakes) {
	struct Case {
		const char *name;
		size_t limit;
		size_t bytes;
		bool left;
		nanoseconds spent;
		size_t next;
	};
	const Case cases[] = {
		{ "a slow flood beside busy terminals", 1u << 20, 10000, true, microseconds(600), 65536 },
		{ "coloured text alone in a frame", 65536, 300000, true, milliseconds(6), 600000 },
		{ "plain text", 1u << 20, 4u << 20, true, milliseconds(5), 4u << 20 },
		// Everything fed in a tenth of the time: the frame could take ten times as much.
		{ "all fed at once", 65536, 65536, false, microseconds(600), 1310720 },
		{ "all fed, in all the time", 65536, 40000, false, milliseconds(6), 80000 },
		{ "all fed, the most", 4u << 20, 100000, false, microseconds(10), 4u << 20 },
		{ "nothing fed, time up", 1u << 20, 0, true, nanoseconds(0), 65536 },
		{ "nothing fed, nothing waiting", 1u << 20, 0, false, nanoseconds(0), 1u << 20 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DrainReport report;
		report.bytes = c.bytes;
		report.left = c.left;
		report.spent = c.spent;
		EXPECT_EQ(next_ring_limit(c.limit, report, milliseconds(6), 65536, 4194304), c.next);
	}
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
	IoResult<std::unique_ptr<PtyReader>> reader =
			PtyReader::start(session->make_writer().fd, session->exit_descriptor());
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
				[&](std::span<const uint8_t> p_bytes, bool) {
					ghostty_terminal_vt_write(terminal->get(), p_bytes.data(), p_bytes.size());
				},
				std::chrono::seconds(1), FeedCosts::for_grid(80, 24), pace);
		ring.set_limit(
				next_ring_limit(ring.limit(), report, std::chrono::seconds(1), READER_LEAST_LIMIT, READER_RING_BYTES));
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
