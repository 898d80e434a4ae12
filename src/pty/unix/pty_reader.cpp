#include "pty/unix/pty_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace corvane {

namespace {

bool would_block(int p_errno) {
	return p_errno == EAGAIN || p_errno == EWOULDBLOCK;
}

// While nothing has the terminal open, its master reports a hang-up at every poll: the thread
// looks again this often instead, until the child exits or opens the terminal again.
constexpr int REOPEN_POLL_MS = 20;

UniqueFd duplicate(int p_fd) {
	return p_fd >= 0 ? UniqueFd(fcntl(p_fd, F_DUPFD_CLOEXEC, 0)) : UniqueFd();
}

// Blocks until one of the descriptors is ready (or a signal interrupts); answers which.
struct Ready {
	bool input = false;
	bool wake = false;
	bool exited = false;
	bool hung_up = false; // the input side reported a hang-up or an error
};

Ready wait_for(int p_input, int p_wake, int p_exit, int p_timeout_ms = -1) {
	pollfd fds[3] = {
		{ p_wake, POLLIN, 0 },
		{ p_input, POLLIN, 0 },
		{ p_exit, POLLIN, 0 },
	};
	// A negative descriptor is skipped by poll(); it is left out of the count all the same.
	const int ready = poll(fds, 3, p_timeout_ms);
	Ready answer;
	if (ready <= 0) {
		return answer;
	}
	answer.wake = fds[0].revents != 0;
	answer.input = fds[1].revents != 0;
	answer.hung_up = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
	answer.exited = fds[2].revents != 0;
	return answer;
}

void drain_eventfd(int p_fd) {
	uint64_t count = 0;
	while (::read(p_fd, &count, sizeof(count)) < 0 && errno == EINTR) {
	}
}

} // namespace

IoResult<std::unique_ptr<PtyReader>> PtyReader::start(
		std::shared_ptr<const UniqueFd> p_fd, int p_exit, std::size_t p_capacity) {
	if (!p_fd || !p_fd->is_open()) {
		return IoError::from_errno(EBADF, "cannot read the pseudo-terminal");
	}
	if (p_capacity == 0 || (p_capacity & (p_capacity - 1)) != 0) {
		return IoError::from_errno(EINVAL, "the read ring's size is not a power of two");
	}
	UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
	if (!wake.is_open()) {
		return IoError::from_errno(errno, "cannot make the reader's wake-up descriptor");
	}
	std::unique_ptr<PtyReader> reader(new PtyReader(std::move(p_fd), p_capacity, std::move(wake), duplicate(p_exit)));
	try {
		reader->thread = std::thread([raw = reader.get()] { raw->run(); });
	} catch (const std::system_error &p_error) {
		return IoError::from_errno(p_error.code().value(), "cannot start the reader thread");
	}
	return reader;
}

PtyReader::PtyReader(
		std::shared_ptr<const UniqueFd> p_fd, std::size_t p_capacity, UniqueFd p_wake, UniqueFd p_exit_watch) :
	fd(std::move(p_fd)),
	ring(new std::uint8_t[p_capacity]), capacity(p_capacity), fill_limit(std::min(READER_LEAST_LIMIT, p_capacity)),
	wake_fd(std::move(p_wake)), exit_watch(std::move(p_exit_watch)) {
	// Without a way to watch the child, the owner asks every frame, as it would without a
	// reader.
	exit_seen.store(!exit_watch.is_open(), std::memory_order_relaxed);
}

PtyReader::~PtyReader() {
	stopping.store(true, std::memory_order_release);
	wake();
	if (thread.joinable()) {
		thread.join();
	}
}

std::span<const std::uint8_t> PtyReader::readable() const {
	const std::size_t read_at = tail.load(std::memory_order_relaxed);
	const std::size_t filled = head.load(std::memory_order_acquire) - read_at;
	const std::size_t index = read_at & (capacity - 1);
	return { ring.get() + index, std::min(filled, capacity - index) };
}

void PtyReader::consume(std::size_t p_count) {
	const std::size_t read_at = tail.load(std::memory_order_relaxed);
	const std::size_t filled = head.load(std::memory_order_acquire) - read_at;
	// Sequentially consistent with the thread's flag and check, so that either it sees the
	// room or this sees it waiting.
	const std::size_t taken = std::min(p_count, filled);
	tail.store(read_at + taken, std::memory_order_seq_cst);
	wake_if_room(filled - taken);
}

void PtyReader::set_limit(std::size_t p_bytes) {
	const std::size_t bytes = std::clamp<std::size_t>(p_bytes, 1, capacity);
	fill_limit.store(bytes, std::memory_order_seq_cst);
	wake_if_room(waiting());
}

std::size_t PtyReader::waiting() const {
	return head.load(std::memory_order_acquire) - tail.load(std::memory_order_relaxed);
}

std::size_t PtyReader::wake_room_for(std::size_t p_limit) const {
	return std::max<std::size_t>(1, std::min(READER_WAKE_ROOM, p_limit / 2));
}

// The thread waits for a good stretch of room, not for every slice taken: a wake-up per slice
// cost more than the reading itself under a slow flood.
void PtyReader::wake_if_room(std::size_t p_filled) {
	const std::size_t limit = fill_limit.load(std::memory_order_seq_cst);
	if (p_filled <= limit && limit - p_filled >= wake_room_for(limit) &&
			waiting_for_room.load(std::memory_order_seq_cst) &&
			waiting_for_room.exchange(false, std::memory_order_seq_cst)) {
		wake();
	}
}

bool PtyReader::finished() const {
	// ended is set after the last bytes were published, so once it reads true the head
	// holds everything that will ever come.
	return ended.load(std::memory_order_acquire) &&
			head.load(std::memory_order_acquire) == tail.load(std::memory_order_relaxed);
}

bool PtyReader::may_have_exited() const {
	return exit_seen.load(std::memory_order_acquire);
}

void PtyReader::wake() {
	const uint64_t one = 1;
	// A full counter already wakes the thread; nothing is lost when this write fails.
	while (::write(wake_fd.get(), &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

void PtyReader::run() {
	while (!stopping.load(std::memory_order_acquire)) {
		const std::size_t write_at = head.load(std::memory_order_relaxed);
		const std::size_t read_at = tail.load(std::memory_order_seq_cst);
		const std::size_t limit = fill_limit.load(std::memory_order_seq_cst);
		const bool done = ended.load(std::memory_order_relaxed);
		const std::size_t filled = write_at - read_at;
		if (!done && (filled > limit || limit - filled < wake_room_for(limit))) {
			wait_for_room_or_stop();
			continue;
		}
		// After the end only the child is watched, until it exits or the owner stops us.
		const int exit_fd = exit_seen.load(std::memory_order_relaxed) ? -1 : exit_watch.get();
		if (done && exit_fd < 0) {
			return;
		}
		const bool retry = slave_closed;
		const Ready ready =
				wait_for(done || retry ? -1 : fd->get(), wake_fd.get(), exit_fd, retry ? REOPEN_POLL_MS : -1);
		if (ready.wake) {
			drain_eventfd(wake_fd.get());
		}
		if (ready.exited) {
			exit_seen.store(true, std::memory_order_release);
		}
		if (retry && !done) {
			slave_closed = false;
			fill(false);
		} else if (ready.input) {
			fill(ready.hung_up);
		}
	}
}

bool PtyReader::child_has_exited() {
	if (exit_seen.load(std::memory_order_relaxed)) {
		return true;
	}
	pollfd watch{ exit_watch.get(), POLLIN, 0 };
	if (poll(&watch, 1, 0) > 0) {
		exit_seen.store(true, std::memory_order_release);
		return true;
	}
	return false;
}

// Reads until the master has nothing more now or the ring is full: while output streams in,
// one poll() serves many reads (the kernel hands out a pseudo-terminal's output a few KiB
// at a time).
void PtyReader::fill(bool p_hung_up) {
	while (true) {
		const std::size_t write_at = head.load(std::memory_order_relaxed);
		const std::size_t read_at = tail.load(std::memory_order_acquire);
		const std::size_t limit = fill_limit.load(std::memory_order_relaxed);
		if (write_at - read_at >= limit || fill_once(write_at, read_at, limit, p_hung_up) == 0) {
			return;
		}
	}
}

// One read into the free part of the ring that lies next to each other. Returns the bytes
// read; on end of file or an error other than an interruption or "would block", marks the
// end.
std::size_t PtyReader::fill_once(std::size_t p_head, std::size_t p_tail, std::size_t p_limit, bool p_hung_up) {
	const std::size_t index = p_head & (capacity - 1);
	const std::size_t room = std::min(p_limit - (p_head - p_tail), capacity - index);
	while (true) {
		const ssize_t n = ::read(fd->get(), ring.get() + index, room);
		if (n > 0) {
			head.store(p_head + static_cast<std::size_t>(n), std::memory_order_release);
			return static_cast<std::size_t>(n);
		}
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0 && would_block(errno) && !p_hung_up) {
			return 0;
		}
		// End of file, or the error Linux gives once the slave side is closed (EIO); a hang-up
		// with nothing to read counts too, or poll() would wake us for ever. While the child
		// lives it may open the terminal again: the thread then looks now and then.
		if (exit_watch.is_open() && !child_has_exited()) {
			slave_closed = true;
			return 0;
		}
		ended.store(true, std::memory_order_release);
		return 0;
	}
}

void PtyReader::wait_for_room_or_stop() {
	waiting_for_room.store(true, std::memory_order_seq_cst);
	// Room made (or the limit raised) between the check and the flag would not wake us: look
	// once more.
	const std::size_t filled = head.load(std::memory_order_relaxed) - tail.load(std::memory_order_seq_cst);
	const std::size_t limit = fill_limit.load(std::memory_order_seq_cst);
	if ((filled <= limit && limit - filled >= wake_room_for(limit)) || stopping.load(std::memory_order_acquire)) {
		waiting_for_room.store(false, std::memory_order_relaxed);
		return;
	}
	const int exit_fd = exit_seen.load(std::memory_order_relaxed) ? -1 : exit_watch.get();
	const Ready ready = wait_for(-1, wake_fd.get(), exit_fd);
	if (ready.wake) {
		drain_eventfd(wake_fd.get());
	}
	if (ready.exited) {
		exit_seen.store(true, std::memory_order_release);
	}
}

} // namespace corvane
