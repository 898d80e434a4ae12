#pragma once

// Input the master has not accepted yet, in the order it was written: appended at the
// back, handed out and consumed from the front. A ring over one growable block, so that
// consuming what a write took costs the same whether one byte or four mebibytes wait
// behind it; nothing is moved until the block has to grow.
//
// Plain value type: no thread rule of its own (the session shares one instance between
// its writers on the main thread). It has no size limit; the writer enforces the cap.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

class PendingBuffer {
public:
	std::size_t size() const { return count; }
	bool empty() const { return count == 0; }

	// The oldest bytes that lie next to each other in the block: all pending bytes unless
	// they wrap around its end, then the part up to the end. Empty when nothing is pending.
	std::span<const std::uint8_t> front() const;

	void append(std::span<const std::uint8_t> p_bytes);
	// Drops the p_count oldest bytes (at most size()).
	void consume(std::size_t p_count);
	void clear();

private:
	void grow(std::size_t p_needed);

	std::vector<std::uint8_t> storage;
	std::size_t head = 0; // index of the oldest byte
	std::size_t count = 0;
};

} // namespace corvane
