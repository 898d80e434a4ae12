#include "terminal/drain.h"

#include <algorithm>

namespace corvane {

namespace {

// Terminals of this thread whose output waits; only the main thread runs terminals.
thread_local size_t busy_terminals = 0;

// How much the newest measurement counts in the pace.
constexpr double PACE_WEIGHT = 0.5;

} // namespace

std::chrono::nanoseconds feed_clock_now() {
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

size_t slice_for(const FeedPace &p_pace, std::chrono::nanoseconds p_left, size_t p_available) {
	const double half_left = static_cast<double>(std::max<int64_t>(p_left.count(), 0)) / 2.0;
	const double bytes = half_left / std::max(p_pace.ns_per_byte, 0.01);
	const size_t slice =
			bytes >= static_cast<double>(READ_CHUNK) ? READ_CHUNK : std::max(MIN_SLICE, static_cast<size_t>(bytes));
	return std::min(slice, p_available);
}

DrainReport drain_output(const ByteSource &p_source, const ChunkFeeder &p_feed, std::chrono::nanoseconds p_time,
		FeedPace &r_pace, const FeedClock &p_clock) {
	DrainReport report;
	const std::chrono::nanoseconds start = p_clock();
	std::chrono::nanoseconds now = start;
	while (report.bytes < READ_BUDGET) {
		const std::span<const uint8_t> waiting = p_source.readable();
		if (waiting.empty()) {
			break;
		}
		if (now - start >= p_time) {
			report.left = true;
			break;
		}
		const size_t slice = slice_for(r_pace, p_time - (now - start), waiting.size());
		p_feed(waiting.first(slice));
		p_source.consume(slice);
		report.bytes += slice;
		report.got = true;
		const std::chrono::nanoseconds before = now;
		now = p_clock();
		const double measured = static_cast<double>((now - before).count()) / static_cast<double>(slice);
		r_pace.ns_per_byte = PACE_WEIGHT * measured + (1.0 - PACE_WEIGHT) * r_pace.ns_per_byte;
	}
	if (report.bytes >= READ_BUDGET && !p_source.readable().empty()) {
		report.left = true;
	}
	report.closed = p_source.finished();
	return report;
}

std::chrono::nanoseconds FeedShare::time(double p_frame_seconds) const {
	// NaN and negative frame times fall back to the least.
	const double share = p_frame_seconds > 0.0 ? p_frame_seconds * FRAME_FEED_SHARE * 1e9 : 0.0;
	const std::chrono::nanoseconds frame = std::chrono::nanoseconds(
			static_cast<int64_t>(std::min(share, static_cast<double>(MAX_FRAME_FEED_TIME.count()))));
	const size_t sharing = busy_terminals + (busy ? 0 : 1);
	return std::max(MIN_FEED_TIME, std::max(FRAME_FEED_TIME, frame) / static_cast<int64_t>(sharing));
}

void FeedShare::set_busy(bool p_busy) {
	if (p_busy == busy) {
		return;
	}
	busy = p_busy;
	if (p_busy) {
		++busy_terminals;
	} else {
		--busy_terminals;
	}
}

size_t FeedShare::busy_count() {
	return busy_terminals;
}

} // namespace corvane
