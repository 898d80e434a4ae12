#include "terminal/drain.h"

#include <algorithm>

namespace corvane {

namespace {

// Slices bounded below this are too short for the clock to tell their cost from its own.
constexpr double LEAST_MEASURED_BOUND_NS = 100000.0;
// Per measured slice, the scale comes down by this factor towards what slices take, so slices
// grow geometrically while the output stays as cheap; a costlier slice raises it at once.
constexpr double BOUND_SCALE_DECAY = 0.75;
// The ring holds about this many frames of feeding.
constexpr double RING_FRAMES = 2.0;

// The frame and the terminals of this thread; only the main thread runs terminals.
struct FeedFrame {
	uint64_t number = 1;
	bool timed = false; // its feeding time was set by the first terminal in it
	std::chrono::nanoseconds time{ 0 };
	std::chrono::nanoseconds spent{ 0 };
	std::vector<const FeedShare *> members;
};

thread_local FeedFrame feed_frame;

void learn(FeedPace &r_pace, double p_bound, std::chrono::nanoseconds p_took) {
	const double took = static_cast<double>(p_took.count());
	if (p_bound < LEAST_MEASURED_BOUND_NS) {
		return;
	}
	// The worst recent ratio holds; it comes back down geometrically, never below the floor.
	r_pace.bound_scale = std::max({ r_pace.bound_scale * BOUND_SCALE_DECAY, took / p_bound, LEAST_BOUND_SCALE });
}

// Whole tallies from the oldest on.
struct Slice {
	size_t tallies = 0;
	size_t bytes = 0;
	double cost = 0;
	bool oscs = false; // an OSC begins in it
};

// The tallies of the waiting bytes from their front, covering READ_CHUNK of them or all there
// are: those tallied before and not fed yet, and as many more as that takes.
std::span<const FeedTally> tallies_ahead(FeedPace &r_pace, std::span<const uint8_t> p_waiting) {
	const size_t wanted = std::min(p_waiting.size(), READ_CHUNK);
	if (r_pace.tallied < wanted) {
		r_pace.tallies.erase(r_pace.tallies.begin(), r_pace.tallies.begin() + static_cast<ptrdiff_t>(r_pace.next));
		r_pace.next = 0;
		if (r_pace.scratch.empty()) {
			r_pace.scratch.resize(FeedTallier::most_tallies(READ_CHUNK));
		}
		const size_t made =
				r_pace.tallier.count(p_waiting.subspan(r_pace.tallied, wanted - r_pace.tallied), r_pace.scratch);
		r_pace.tallies.insert(
				r_pace.tallies.end(), r_pace.scratch.begin(), r_pace.scratch.begin() + static_cast<ptrdiff_t>(made));
		r_pace.tallied = wanted;
	}
	return std::span<const FeedTally>(r_pace.tallies).subspan(r_pace.next);
}

// The tallies whose worst case fits p_allowance, within READ_CHUNK; when none fits and
// p_at_least_one, the first.
Slice plan_slice(
		std::span<const FeedTally> p_tallies, double p_allowance, bool p_at_least_one, const FeedCosts &p_costs) {
	Slice slice;
	for (const FeedTally &tally : p_tallies) {
		const double cost = tally.cost(p_costs);
		const size_t bytes = slice.bytes + tally.bytes;
		const bool fits = slice.cost + cost <= p_allowance && bytes <= READ_CHUNK;
		if (!(fits || (slice.tallies == 0 && p_at_least_one))) {
			break;
		}
		slice.tallies += 1;
		slice.bytes = bytes;
		slice.cost += cost;
		slice.oscs = slice.oscs || tally.oscs > 0;
	}
	return slice;
}

} // namespace

std::chrono::nanoseconds feed_clock_now() {
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

DrainReport drain_output(const ByteSource &p_source, const ChunkFeeder &p_feed, std::chrono::nanoseconds p_time,
		const FeedCosts &p_costs, FeedPace &r_pace, const FeedClock &p_clock) {
	DrainReport report;
	const std::chrono::nanoseconds start = p_clock();
	std::chrono::nanoseconds now = start;
	while (report.bytes < READ_BUDGET) {
		const std::span<const uint8_t> waiting = p_source.readable();
		if (waiting.empty()) {
			break;
		}
		const double left = static_cast<double>((p_time - (now - start)).count());
		const bool first = report.bytes == 0;
		if (left <= 0 && !(first && p_time.count() > 0)) {
			report.left = true;
			break;
		}
		// Planned at the scale, a slice takes at most SLICE_TIME, and at most the time left.
		const double planned = std::min(std::max(left, 0.0), static_cast<double>(SLICE_TIME.count()));
		const Slice slice = plan_slice(tallies_ahead(r_pace, waiting), planned / r_pace.bound_scale, first, p_costs);
		if (slice.bytes == 0) {
			report.left = true;
			break;
		}
		p_feed(waiting.first(slice.bytes), !slice.oscs);
		p_source.consume(slice.bytes);
		r_pace.next += slice.tallies;
		r_pace.tallied -= slice.bytes;
		report.bytes += slice.bytes;
		report.got = true;
		const std::chrono::nanoseconds before = now;
		now = p_clock();
		learn(r_pace, slice.cost, now - before);
	}
	if (report.bytes >= READ_BUDGET && !p_source.readable().empty()) {
		report.left = true;
	}
	report.closed = p_source.finished();
	report.spent = now - start;
	return report;
}

FeedShare::FeedShare() {
	feed_frame.members.push_back(this);
}

FeedShare::~FeedShare() {
	std::erase(feed_frame.members, this);
}

bool FeedShare::counts_as_busy(uint64_t p_frame) const {
	return busy && busy_frame + 1 >= p_frame;
}

std::chrono::nanoseconds FeedShare::frame_time(double p_frame_seconds) {
	// NaN and negative frame times fall back to the least.
	const double quarter = p_frame_seconds > 0.0 ? p_frame_seconds * FRAME_FEED_SHARE * 1e9 : 0.0;
	const auto time = std::chrono::nanoseconds(
			static_cast<int64_t>(std::min(quarter, static_cast<double>(MAX_FRAME_FEED_TIME.count()))));
	return std::max(FRAME_FEED_TIME, time);
}

FeedTime FeedShare::begin(double p_frame_seconds) {
	FeedFrame &frame = feed_frame;
	if (joined_frame == frame.number) {
		++frame.number;
		frame.timed = false;
		frame.spent = std::chrono::nanoseconds(0);
	}
	if (!frame.timed) {
		frame.timed = true;
		frame.time = frame_time(p_frame_seconds);
	}
	joined_frame = frame.number;
	// This terminal shares the frame whether or not it was busy before.
	int64_t sharing = 1;
	for (const FeedShare *member : frame.members) {
		if (member != this && member->counts_as_busy(frame.number)) {
			++sharing;
		}
	}
	FeedTime time;
	time.share = frame.time / sharing;
	time.now = std::clamp(frame.time - frame.spent, std::chrono::nanoseconds(0), time.share);
	return time;
}

void FeedShare::end(std::chrono::nanoseconds p_spent, bool p_busy) {
	feed_frame.spent += std::max(p_spent, std::chrono::nanoseconds(0));
	busy = p_busy;
	if (p_busy) {
		busy_frame = feed_frame.number;
	}
}

size_t FeedShare::busy_count() {
	const FeedFrame &frame = feed_frame;
	return static_cast<size_t>(std::count_if(frame.members.begin(), frame.members.end(),
			[&frame](const FeedShare *p_member) { return p_member->counts_as_busy(frame.number); }));
}

size_t next_ring_limit(
		size_t p_limit, const DrainReport &p_drain, std::chrono::nanoseconds p_time, size_t p_least, size_t p_most) {
	if (p_drain.bytes == 0) {
		return std::clamp(p_drain.left ? p_least : p_limit, p_least, p_most);
	}
	double frame = static_cast<double>(p_drain.bytes);
	if (!p_drain.left) {
		// At the rate it was fed, over the whole time it had.
		const double spent = static_cast<double>(std::max<int64_t>(p_drain.spent.count(), 1));
		frame *= std::max(1.0, static_cast<double>(p_time.count()) / spent);
	}
	const double next = RING_FRAMES * frame;
	return next >= static_cast<double>(p_most) ? p_most : std::clamp(static_cast<size_t>(next), p_least, p_most);
}

} // namespace corvane
