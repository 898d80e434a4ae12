#include "pty/unix/pending_buffer.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

constexpr std::size_t MIN_CAPACITY = 4096;

} // namespace

std::span<const std::uint8_t> PendingBuffer::front() const {
	const std::size_t run = std::min(count, storage.size() - head);
	return std::span<const std::uint8_t>(storage.data() + head, run);
}

void PendingBuffer::append(std::span<const std::uint8_t> p_bytes) {
	if (p_bytes.empty()) {
		return;
	}
	if (storage.size() - count < p_bytes.size()) {
		grow(count + p_bytes.size());
	}
	// The free space starts behind the newest byte and may wrap to the block's start.
	const std::size_t tail = (head + count) % storage.size();
	const std::size_t first = std::min(p_bytes.size(), storage.size() - tail);
	std::memcpy(storage.data() + tail, p_bytes.data(), first);
	std::memcpy(storage.data(), p_bytes.data() + first, p_bytes.size() - first);
	count += p_bytes.size();
}

void PendingBuffer::consume(std::size_t p_count) {
	const std::size_t taken = std::min(p_count, count);
	count -= taken;
	// Starting over at the block's start keeps the next burst in one piece.
	head = count == 0 ? 0 : (head + taken) % storage.size();
}

void PendingBuffer::clear() {
	head = 0;
	count = 0;
}

// Moves the pending bytes, unwrapped, to the start of a larger block. Capacity at least
// doubles, so the bytes moved stay proportional to the bytes appended.
void PendingBuffer::grow(std::size_t p_needed) {
	const std::size_t capacity = std::max({ p_needed, storage.size() * 2, MIN_CAPACITY });
	std::vector<std::uint8_t> larger(capacity);
	if (count > 0) {
		const std::size_t first = std::min(count, storage.size() - head);
		std::memcpy(larger.data(), storage.data() + head, first);
		std::memcpy(larger.data() + first, storage.data(), count - first);
	}
	storage = std::move(larger);
	head = 0;
}

} // namespace corvane
