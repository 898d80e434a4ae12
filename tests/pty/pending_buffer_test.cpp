// The pending buffer on its own: order across wrap-around and growth, and consumption
// from the front that leaves the remaining bytes where they are.

#include "pty/unix/pending_buffer.h"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::vector<std::uint8_t> numbered_bytes(std::size_t p_count, std::uint8_t p_first) {
	std::vector<std::uint8_t> bytes(p_count);
	for (std::size_t i = 0; i < p_count; i++) {
		bytes[i] = static_cast<std::uint8_t>(p_first + i);
	}
	return bytes;
}

// Every pending byte in order, read from a copy so that the buffer itself stays as it is.
std::vector<std::uint8_t> contents(const PendingBuffer &p_buffer) {
	PendingBuffer copy = p_buffer;
	std::vector<std::uint8_t> out;
	while (!copy.empty()) {
		const std::span<const std::uint8_t> run = copy.front();
		if (run.empty()) {
			ADD_FAILURE() << "front() is empty while " << copy.size() << " bytes are pending";
			break;
		}
		out.insert(out.end(), run.begin(), run.end());
		copy.consume(run.size());
	}
	return out;
}

TEST(PendingBuffer, MatchesAQueueThroughAppendsConsumesAndClears) {
	std::mt19937 random(20240607);
	PendingBuffer buffer;
	std::deque<std::uint8_t> model;
	for (int step = 0; step < 3000; step++) {
		const unsigned op = random() % 10;
		if (op < 5) {
			// Each append starts at a random value: with one running count, bytes left from an
			// earlier lap of the ring would equal the ones expected, and a lost piece of an
			// append would go unseen.
			const std::size_t length = random() % 6000;
			const std::vector<std::uint8_t> bytes = numbered_bytes(length, static_cast<std::uint8_t>(random()));
			buffer.append(bytes);
			model.insert(model.end(), bytes.begin(), bytes.end());
		} else if (op < 9) {
			const std::size_t n = random() % (model.size() + 100);
			buffer.consume(n);
			model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(n, model.size())));
		} else if (random() % 8 == 0) {
			buffer.clear();
			model.clear();
		}
		ASSERT_EQ(buffer.size(), model.size()) << "step " << step;
		ASSERT_EQ(buffer.empty(), model.empty());
		const std::span<const std::uint8_t> run = buffer.front();
		ASSERT_EQ(run.empty(), model.empty()) << "step " << step;
		ASSERT_TRUE(std::equal(run.begin(), run.end(), model.begin())) << "step " << step;
		if (step % 50 == 0) {
			ASSERT_EQ(contents(buffer), std::vector<std::uint8_t>(model.begin(), model.end())) << "step " << step;
		}
	}
}

TEST(PendingBuffer, ConsumingLeavesTheRestInPlace) {
	PendingBuffer buffer;
	buffer.append(numbered_bytes(1 << 20, 0));
	const std::uint8_t *before = buffer.front().data();
	// A flush that hands 4 KiB to the master must not shift the mebibyte behind it.
	buffer.consume(4096);
	EXPECT_EQ(buffer.front().data(), before + 4096);
	EXPECT_EQ(buffer.size(), (1u << 20) - 4096);
	EXPECT_EQ(buffer.front()[0], std::uint8_t(4096 % 256));
}

TEST(PendingBuffer, WrapsIntoSpaceFreedAtTheFront) {
	PendingBuffer buffer;
	buffer.append(numbered_bytes(4096, 0));
	const std::uint8_t *block = buffer.front().data();
	buffer.consume(1000);
	buffer.append(numbered_bytes(600, 100));
	// The new bytes went into the freed start of the same block: the oldest run ends at
	// the block's end, and the rest follows from its start.
	EXPECT_EQ(buffer.size(), 3696u);
	EXPECT_EQ(buffer.front().size(), 3096u);
	buffer.consume(3096);
	EXPECT_EQ(buffer.front().data(), block);
	EXPECT_EQ(contents(buffer), numbered_bytes(600, 100));
	// Consuming past the end empties it; the next append starts over at the front.
	buffer.consume(1000);
	EXPECT_TRUE(buffer.empty());
	EXPECT_TRUE(buffer.front().empty());
	buffer.append(numbered_bytes(10, 7));
	EXPECT_EQ(buffer.front().data(), block);
	EXPECT_EQ(contents(buffer), numbered_bytes(10, 7));
}

TEST(PendingBuffer, GrowingWhileWrappedKeepsTheOrder) {
	PendingBuffer buffer;
	buffer.append(numbered_bytes(4096, 0));
	buffer.consume(4000);
	// Numbering goes on where the first block left off, so the whole is one sequence.
	buffer.append(numbered_bytes(1000, static_cast<std::uint8_t>(4096))); // wraps
	buffer.append(numbered_bytes(50000, static_cast<std::uint8_t>(4096 + 1000))); // grows
	EXPECT_EQ(contents(buffer), numbered_bytes(96 + 1000 + 50000, static_cast<std::uint8_t>(4000)));
	EXPECT_EQ(buffer.front().size(), buffer.size()) << "growing unwraps the bytes";
}

} // namespace
} // namespace corvane
