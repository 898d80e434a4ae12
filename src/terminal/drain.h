// Draining the shell's output into the emulator, one frame's worth: the bytes the reader
// thread gathered since the last frame are fed to the emulator in slices, until none are
// left, the master is done, or the frame's budget is spent: a number of bytes, and a time.
// What is left is fed in the next frame, and the terminals that have output waiting share one
// time budget per frame.
//
// A time budget holds only if no slice can take much longer than planned, and the emulator's cost
// per byte varies ten-thousandfold with what the bytes are (vt/feed_cost.h). So the bytes are
// tallied a little ahead of feeding, and each slice is cut where the worst case of its own bytes,
// as their tallies give it, reaches the time planned for it, scaled by what recent slices took of
// their worst case (the output is seldom as costly as it could be). The scale never goes below
// LEAST_BOUND_SCALE and a slice is never planned longer than SLICE_TIME, so no slice can take more
// than SLICE_TIME / LEAST_BOUND_SCALE whatever its bytes, however cheap the ones before it were;
// the slice after a costlier one is planned at its scale.
//
// Main thread only. Feeding runs the emulator's callbacks synchronously.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vt/feed_cost.h"

namespace corvane {

// The largest slice fed at once.
inline constexpr size_t READ_CHUNK = 65536;
// No further slice is fed in a frame once this much was fed.
inline constexpr size_t READ_BUDGET = 4194304;
// The feeding time of one frame, shared by every terminal that has output waiting, so that
// the editor keeps its frame rate while shells flood: a quarter of the last frame's time, at
// least FRAME_FEED_TIME and at most MAX_FRAME_FEED_TIME. Slow frames (a software renderer, a
// large window) so feed more per frame, and feeding slows the frame rate by a quarter at most.
inline constexpr std::chrono::nanoseconds FRAME_FEED_TIME = std::chrono::milliseconds(6);
inline constexpr std::chrono::nanoseconds MAX_FRAME_FEED_TIME = std::chrono::milliseconds(25);
inline constexpr double FRAME_FEED_SHARE = 0.25;
// The longest a slice is planned to take, and the least the scale of its worst case gets: a
// slice takes at most 16 ms, whatever it holds.
inline constexpr std::chrono::nanoseconds SLICE_TIME = std::chrono::milliseconds(1);
inline constexpr double LEAST_BOUND_SCALE = 1.0 / 16.0;

struct DrainReport {
	size_t bytes = 0; // fed this frame
	bool got = false; // something was fed
	bool closed = false; // the master is done and everything before its end was fed
	bool left = false; // bytes still wait: the budget ran out
	std::chrono::nanoseconds spent{ 0 }; // the time the feeding took
};

// Where the bytes come from: the reader's ring (pty_reader.h) or, in tests, a script. Only the
// drain consumes them.
struct ByteSource {
	// The oldest waiting bytes that lie next to each other; empty when none wait now.
	std::function<std::span<const uint8_t>()> readable;
	// Drops that many of them.
	std::function<void(size_t)> consume;
	// Nothing waits and nothing more will come.
	std::function<bool()> finished;
};

// Feeds a slice; p_plain: it begins no operating system command (OSC), as its tallies show.
using ChunkFeeder = std::function<void(std::span<const uint8_t> p_bytes, bool p_plain)>;
using FeedClock = std::function<std::chrono::nanoseconds()>;

// What a terminal's feeding learnt, kept from frame to frame.
struct FeedPace {
	// What slices took over what the scanner bounded them by, the worst lately: 1 to begin with
	// (the worst case), at least LEAST_BOUND_SCALE; above 1 on a machine slower than the one the
	// bounds were measured on.
	double bound_scale = 1.0;
	// The tallies of the oldest waiting bytes not fed yet, from `next` on, covering `tallied`
	// bytes; the tallier follows the escape sequences of everything tallied so far; room for the
	// tallies of one chunk.
	FeedTallier tallier;
	std::vector<FeedTally> tallies;
	size_t next = 0;
	size_t tallied = 0;
	std::vector<FeedTally> scratch;
};

// The monotonic clock the drain measures with.
std::chrono::nanoseconds feed_clock_now();

// Feeds the waiting bytes in slices of whole tallies until none wait, the byte budget
// (READ_BUDGET) or p_time is spent; at most READ_BUDGET + READ_CHUNK - 1 bytes. Each slice is
// planned to take at most the time left and SLICE_TIME (its tallies' worst case on a p_costs
// grid at the pace's scale); when p_time is positive but the first tally waiting may cost more
// than all of it, that one is fed alone, so that every terminal moves on. The bytes are tallied
// up to READ_CHUNK ahead of what is fed; p_pace keeps the tallies and what was measured.
DrainReport drain_output(const ByteSource &p_source, const ChunkFeeder &p_feed, std::chrono::nanoseconds p_time,
		const FeedCosts &p_costs, FeedPace &r_pace, const FeedClock &p_clock = &feed_clock_now);

// A terminal's part of the frame's feeding time.
struct FeedTime {
	std::chrono::nanoseconds now{ 0 }; // what it may take in this frame
	std::chrono::nanoseconds share{ 0 }; // its even share of a frame, whatever others took
};

// The terminals of this thread and the frame's feeding time they share. Each running terminal
// holds one FeedShare. A frame is seen to begin when a terminal that already fed in the current
// one feeds again (every terminal drains once per frame); the frame's time is divided among
// the terminals that had output waiting after their last drain in this frame or the one before
// (a terminal that stops getting frames drops out of the count by itself), and no terminal gets
// more than what those before it in the frame left.
class FeedShare {
public:
	FeedShare();
	~FeedShare();
	FeedShare(const FeedShare &) = delete;
	FeedShare &operator=(const FeedShare &) = delete;

	// Joins the frame (p_frame_seconds is the last frame's time) and answers this terminal's
	// part of its feeding time.
	FeedTime begin(double p_frame_seconds = 0.0);
	// After begin: the time the terminal spent and whether output still waits.
	void end(std::chrono::nanoseconds p_spent, bool p_busy);
	// Nothing waits for this terminal this frame (it did not begin).
	void set_idle() { busy = false; }

	// The number of terminals of this thread counted as busy now.
	static size_t busy_count();

	// The frame's feeding time for a frame of p_frame_seconds: a quarter of it within bounds.
	static std::chrono::nanoseconds frame_time(double p_frame_seconds);

private:
	bool counts_as_busy(uint64_t p_frame) const;

	bool busy = false;
	uint64_t busy_frame = 0; // the frame in which it last ended busy
	uint64_t joined_frame = 0; // the frame it last began in
};

// The reader's next ring limit after a drain that had p_time: about two frames of what this
// terminal's frames take, within p_least and p_most. A drain that left bytes waiting shows what a
// frame takes; one that fed everything in part of its time shows it at that rate (the limit
// itself may have held the shell back). So the shell never waits for the ring between frames,
// while what waits is soon on screen and the shell feels the back-pressure (an interrupt key then
// clears the little the kernel holds).
size_t next_ring_limit(
		size_t p_limit, const DrainReport &p_drain, std::chrono::nanoseconds p_time, size_t p_least, size_t p_most);

} // namespace corvane
