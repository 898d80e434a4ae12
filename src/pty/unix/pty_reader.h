#pragma once

// Keeps the shell's output flowing between frames: a thread of its own reads the master
// into a bounded ring whenever there is room, so the shell is not stopped by a full kernel
// buffer while the editor draws; the main thread takes the bytes from the ring at its own
// pace and feeds them to the emulator there. The thread also watches the child, so that the
// main thread asks the system about the child's exit only once it may have happened, and an
// idle terminal costs the main thread no system call at all.
//
// Threads: the reader thread only reads the descriptor, fills the ring and sets flags; it
// touches nothing else. Every member function is for the one owning (main) thread. The
// ring is single-producer, single-consumer, without locks; the reader sleeps in poll() on
// the master, a wake-up descriptor and the child's exit descriptor.
//
// Ownership: holds a reference to the session's descriptor, so it stays open while the
// thread reads; the destructor wakes the thread, joins it and then lets go.

#include "pty/unix/io_error.h"
#include "pty/unix/unique_fd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

namespace corvane {

// Bytes the ring can hold: what the emulator takes in a busy frame of plain text, so that the
// shell can write on for a whole frame while the editor is busy elsewhere. The owner keeps it
// filled only to a limit it sets from how fast the emulator takes the output (set_limit).
inline constexpr std::size_t READER_RING_BYTES = 4194304;
// The least limit, and the limit a reader starts with.
inline constexpr std::size_t READER_LEAST_LIMIT = 65536;
// Once the ring is filled to its limit, the thread reads again when this much room was made
// (or half the limit, when that is less).
inline constexpr std::size_t READER_WAKE_ROOM = 65536;

class PtyReader {
public:
	// Starts reading p_fd (non-blocking) on a new thread into a ring of p_capacity bytes (a
	// power of two). p_exit is the child's exit descriptor (readable once it has exited; the
	// reader takes a duplicate); where there is none (-1), may_have_exited() is always true and
	// the first read error ends the reading. Fails when the thread or its descriptors cannot be
	// made.
	static IoResult<std::unique_ptr<PtyReader>> start(
			std::shared_ptr<const UniqueFd> p_fd, int p_exit, std::size_t p_capacity = READER_RING_BYTES);

	~PtyReader();
	PtyReader(const PtyReader &) = delete;
	PtyReader &operator=(const PtyReader &) = delete;

	// The oldest bytes read and not yet consumed that lie next to each other in the ring:
	// all of them, or the part up to the ring's end. Empty when nothing is there now.
	std::span<const std::uint8_t> readable() const;
	// Drops the p_count oldest bytes (at most what readable() gave) and, when the thread
	// waits for room, wakes it.
	void consume(std::size_t p_count);
	// The master gave end of file or a read error once the child had exited, and every byte
	// before it was consumed: nothing more will come. While the child lives, a read error only
	// means that nothing has the terminal open now: a child that closed every descriptor on it
	// may open /dev/tty again, and the thread then reads on.
	bool finished() const;
	// The child may have exited (its exit descriptor became readable), or its exit cannot be
	// watched here: time to ask try_wait.
	bool may_have_exited() const;
	// How far the thread fills the ring: p_bytes, within 1 and the capacity. Output beyond it
	// waits in the kernel, which then holds the shell back.
	void set_limit(std::size_t p_bytes);
	std::size_t limit() const { return fill_limit.load(std::memory_order_relaxed); }
	// Bytes read and not yet consumed.
	std::size_t waiting() const;

private:
	PtyReader(std::shared_ptr<const UniqueFd> p_fd, std::size_t p_capacity, UniqueFd p_wake, UniqueFd p_exit_watch);
	void run();
	void wait_for_room_or_stop();
	void fill(bool p_hung_up);
	// Whether the child has exited, asked of its exit descriptor without waiting.
	bool child_has_exited();
	std::size_t fill_once(std::size_t p_head, std::size_t p_tail, std::size_t p_limit, bool p_hung_up);
	// The room that wakes the thread once the ring is filled to p_limit.
	std::size_t wake_room_for(std::size_t p_limit) const;
	void wake_if_room(std::size_t p_filled);
	void wake();

	std::shared_ptr<const UniqueFd> fd;
	std::unique_ptr<std::uint8_t[]> ring; // left uninitialised: pages are touched as they fill
	const std::size_t capacity;
	std::atomic<std::size_t> fill_limit; // written by the owner, at most capacity
	UniqueFd wake_fd; // an eventfd: stop, or room was made
	UniqueFd exit_watch; // a pidfd, or closed

	// head and tail grow without bound; their difference is the fill, index = value % capacity.
	std::atomic<std::size_t> head{ 0 }; // written by the thread
	std::atomic<std::size_t> tail{ 0 }; // written by the owner
	std::atomic<bool> ended{ false }; // end of file or error seen by the thread
	std::atomic<bool> exit_seen{ false };
	std::atomic<bool> waiting_for_room{ false };
	std::atomic<bool> stopping{ false };
	// The thread's own: the master gave a read error while the child lived.
	bool slave_closed = false;
	std::thread thread;
};

} // namespace corvane
