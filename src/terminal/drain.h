// Draining the shell's output into the emulator, one frame's worth: the bytes the reader
// thread gathered since the last frame are fed to the emulator in slices, until none are
// left, the master is done, or the frame's budget is spent: a number of bytes, and a time,
// since a byte budget alone can hold a frame for seconds (four mebibytes of "y\n" take the
// emulator that long). What is left is fed in the next frame, and the terminals that have
// output waiting share one time budget per frame.
//
// Main thread only. Feeding runs the emulator's callbacks synchronously.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace corvane {

// The largest slice fed at once.
inline constexpr size_t READ_CHUNK = 65536;
// No further slice is fed in a frame once this much was fed.
inline constexpr size_t READ_BUDGET = 4194304;
// The smallest slice: below it the calls cost more than the parsing.
inline constexpr size_t MIN_SLICE = 512;
// The feeding time of one frame, shared by every terminal that has output waiting, so that
// the editor keeps its frame rate while shells flood: a quarter of the last frame's time, at
// least FRAME_FEED_TIME and at most MAX_FRAME_FEED_TIME. Slow frames (a software renderer, a
// large window) so feed more per frame, and feeding slows the frame rate by a quarter at most.
inline constexpr std::chrono::nanoseconds FRAME_FEED_TIME = std::chrono::milliseconds(6);
inline constexpr std::chrono::nanoseconds MAX_FRAME_FEED_TIME = std::chrono::milliseconds(25);
inline constexpr double FRAME_FEED_SHARE = 0.25;
// The least time one terminal gets in a frame, however many share it.
inline constexpr std::chrono::nanoseconds MIN_FEED_TIME = std::chrono::microseconds(250);

struct DrainReport {
	size_t bytes = 0; // fed this frame
	bool got = false; // something was fed
	bool closed = false; // the master is done and everything before its end was fed
	bool left = false; // bytes still wait: the budget ran out
};

// Where the bytes come from: the reader's ring (pty_reader.h) or, in tests, a script.
struct ByteSource {
	// The oldest waiting bytes that lie next to each other; empty when none wait now.
	std::function<std::span<const uint8_t>()> readable;
	// Drops that many of them.
	std::function<void(size_t)> consume;
	// Nothing waits and nothing more will come.
	std::function<bool()> finished;
};

using ChunkFeeder = std::function<void(std::span<const uint8_t> p_bytes)>;
using FeedClock = std::function<std::chrono::nanoseconds()>;

// How fast the emulator took the last bytes, kept by each terminal from frame to frame, so
// that a slice is sized to the time left: a flood of short lines parses a hundred times
// slower than long plain lines.
struct FeedPace {
	// To begin with, about what a flood of "y\n" costs, the slowest common output: the first
	// slice of a new terminal is small and cannot hold the frame.
	double ns_per_byte = 200.0;
};

// The monotonic clock the drain measures with.
std::chrono::nanoseconds feed_clock_now();

// The next slice: half the time left at the pace, at least MIN_SLICE, at most READ_CHUNK and
// the bytes at hand.
size_t slice_for(const FeedPace &p_pace, std::chrono::nanoseconds p_left, size_t p_available);

// Feeds the waiting bytes in slices until none wait, the byte budget (READ_BUDGET) or
// p_time is spent; at most READ_BUDGET + READ_CHUNK - 1 bytes. The slice that ends the
// time may overrun it by what a slice costs. p_pace is updated with what was measured.
DrainReport drain_output(const ByteSource &p_source, const ChunkFeeder &p_feed, std::chrono::nanoseconds p_time,
		FeedPace &r_pace, const FeedClock &p_clock = &feed_clock_now);

// The terminals of this thread that had output waiting after their last drain. Each running
// terminal holds one share; its feeding time is the frame's divided among the busy ones.
class FeedShare {
public:
	FeedShare() = default;
	~FeedShare() { set_busy(false); }
	FeedShare(const FeedShare &) = delete;
	FeedShare &operator=(const FeedShare &) = delete;

	// This frame's feeding time for this terminal, given the last frame's time in seconds.
	std::chrono::nanoseconds time(double p_frame_seconds = 0.0) const;
	// Whether output waits for this terminal after its drain.
	void set_busy(bool p_busy);

	// The number of busy terminals on this thread.
	static size_t busy_count();

private:
	bool busy = false;
};

} // namespace corvane
