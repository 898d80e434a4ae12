/*
 * Starts a shell on a new pseudo-terminal and carries bytes to and from it. spawn builds an
 * ExecPlan from the options and the editor's environment and starts the child on the slave. It
 * keeps the master for resizing and a non-blocking duplicate for reading and writing. Input the
 * master cannot take at once goes into a shared pending buffer capped at PENDING_LIMIT;
 * flush_pending sends it on later calls.
 */
#include "pty/unix/pty_session.h"

#include "pty/unix/pty_command.h"
#include "pty/unix/pty_env.h"
#include "pty/unix/pty_pair.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern char **environ;

namespace corvane {

namespace {

ExecPlan plan_for(const SpawnOptions &p_options) {
	ExecPlan plan;
	// SHELL and PATH are read at each spawn, so a change to the editor's own environment affects
	// the next shell.
	plan.program = choose_program(p_options.shell, std::getenv("SHELL"));
	plan.args = command_arguments(plan.program, p_options.login);
	plan.candidates = exec_candidates(plan.program, std::getenv("PATH"));
	plan.env = child_environment(environ);
	plan.cwd = p_options.cwd;
	return plan;
}

// The I/O descriptor: a close-on-exec duplicate of the master above the standard
// streams, switched to non-blocking mode.
IoResult<UniqueFd> duplicate_nonblocking(int p_master) {
	// F_DUPFD takes the lowest free number at or above its argument, so the duplicate never lands
	// on 0, 1 or 2.
	UniqueFd io(fcntl(p_master, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
	if (!io.is_open()) {
		return IoError::from_errno(errno, "cannot duplicate the pseudo-terminal master");
	}
	const int flags = fcntl(io.get(), F_GETFL);
	if (flags < 0 || fcntl(io.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
		return IoError::from_errno(errno, "cannot make the pseudo-terminal master non-blocking");
	}
	return io;
}

std::size_t room_under_limit(const PendingBuffer &p_pending) {
	// Comparing before subtracting makes a buffer at or above the limit give 0 instead of wrapping
	// round.
	return p_pending.size() < PENDING_LIMIT ? PENDING_LIMIT - p_pending.size() : 0;
}

// Keeps as much of p_bytes as fits under PENDING_LIMIT; the rest is dropped.
void append_capped(PendingBuffer &r_pending, std::span<const std::uint8_t> p_bytes) {
	// Were the limit 100 with 90 bytes pending, a 30-byte input would keep its first 10 bytes.
	r_pending.append(p_bytes.first(std::min(room_under_limit(r_pending), p_bytes.size())));
}

bool would_block(int p_error) {
	return p_error == EAGAIN || p_error == EWOULDBLOCK;
}

} // namespace

// The I/O descriptor sits behind a shared pointer, so another holder of it, such as a PtyReader,
// keeps it open after the session lets go.
PtySession::PtySession(UniqueFd p_master, ChildProcess p_child, UniqueFd p_io) :
	master(std::move(p_master)), child(std::move(p_child)), fd(std::make_shared<const UniqueFd>(std::move(p_io))),
	pending(std::make_shared<PendingBuffer>()) {}

PtySession::~PtySession() {
	release();
}

PtySession &PtySession::operator=(PtySession &&p_other) noexcept {
	// Self-assignment is skipped, since release would otherwise close the very descriptors about
	// to be moved in.
	if (this != &p_other) {
		release();
		master = std::move(p_other.master);
		child = std::move(p_other.child);
		fd = std::move(p_other.fd);
		pending = std::move(p_other.pending);
	}
	return *this;
}

void PtySession::release() {
	child.release();
	master.reset();
	child = ChildProcess();
	fd.reset();
	pending.reset();
}

IoResult<PtySession> spawn(const SpawnOptions &p_options) {
	const WindowSize size =
			grid_window_size(p_options.cols, p_options.rows, p_options.cell_width, p_options.cell_height);
	IoResult<PtyPair> pair = open_pty_pair(size);
	if (!pair) {
		return pair.error();
	}
	IoResult<ChildProcess> child = spawn_child(plan_for(p_options), pair->slave.get());
	pair->slave.reset(); // the child has its own copies now, or there is no child
	if (!child) {
		return child.error();
	}
	// From here on a failure drops the child, which stops and reaps it.
	if (!pair->master.is_open()) {
		return IoError::other("pty master has no fd");
	}
	IoResult<UniqueFd> io = duplicate_nonblocking(pair->master.get());
	if (!io) {
		return io.error();
	}
	return PtySession(std::move(pair->master), std::move(*child), std::move(*io));
}

void write_pty(const PtyWriter &p_writer, std::span<const std::uint8_t> p_bytes) {
	if (p_bytes.empty() || !p_writer.pending || !p_writer.fd) {
		return;
	}
	PendingBuffer &pending = *p_writer.pending;
	if (!pending.empty()) {
		append_capped(pending, p_bytes); // never ahead of older input
		return;
	}
	while (!p_bytes.empty()) {
		// Each write takes at most MAX_WRITE_CHUNK bytes; a partial write moves the span past what
		// was taken, and the loop tries the rest.
		const std::size_t count = std::min(p_bytes.size(), MAX_WRITE_CHUNK);
		const ssize_t written = ::write(p_writer.fd->get(), p_bytes.data(), count);
		if (written > 0) {
			p_bytes = p_bytes.subspan(static_cast<std::size_t>(written));
		} else if (written < 0 && errno == EINTR) {
			continue;
		} else if (written == 0 || would_block(errno)) {
			// A write that took nothing is treated like a full master, not retried.
			append_capped(pending, p_bytes);
			return;
		} else {
			return; // the rest is dropped
		}
	}
}

void write_pty(const PtyWriter &p_writer, std::string_view p_bytes) {
	// The string's characters are viewed as bytes in place, without a copy.
	write_pty(p_writer, std::span(reinterpret_cast<const std::uint8_t *>(p_bytes.data()), p_bytes.size()));
}

std::size_t pending_room(const PtyWriter &p_writer) {
	return p_writer.pending ? room_under_limit(*p_writer.pending) : 0;
}

Result<void, WriteRefused> write_pty_whole(const PtyWriter &p_writer, std::span<const std::uint8_t> p_bytes) {
	const std::size_t room = pending_room(p_writer);
	// All or nothing: with 50 bytes of room, a 60-byte request is refused whole, reporting both
	// sizes, and nothing is written or queued.
	if (p_bytes.size() > room) {
		return WriteRefused{ p_bytes.size(), room };
	}
	write_pty(p_writer, p_bytes);
	return {};
}

void flush_pending(const PtyWriter &p_writer) {
	if (!p_writer.pending || !p_writer.fd) {
		return;
	}
	PendingBuffer &pending = *p_writer.pending;
	while (!pending.empty()) {
		const std::span<const std::uint8_t> front = pending.front();
		const std::size_t count = std::min(front.size(), MAX_WRITE_CHUNK);
		const ssize_t written = ::write(p_writer.fd->get(), front.data(), count);
		if (written > 0) {
			pending.consume(static_cast<std::size_t>(written));
		} else if (written < 0 && errno == EINTR) {
			continue;
		} else if (written == 0 || would_block(errno)) {
			return; // the rest waits for the next frame
		} else {
			// Any error other than interruption or "would block" discards the whole queue instead
			// of retrying it on later calls.
			pending.clear();
			return;
		}
	}
}

std::optional<std::uint32_t> try_wait(PtySession &p_session) {
	return p_session.child.try_wait();
}

ReapReport kill_and_reap(PtySession &p_session) {
	return p_session.child.stop_and_reap();
}

std::optional<IoError> resize_pty(const PtySession &p_session, std::uint16_t p_cols, std::uint16_t p_rows,
		std::uint16_t p_cell_width, std::uint16_t p_cell_height) {
	if (!p_session.master.is_open()) {
		return IoError::other("pty master has no fd");
	}
	// As at spawn, the pixel size comes from the cell size, saturating at 65535.
	return set_window_size(p_session.master.get(), grid_window_size(p_cols, p_rows, p_cell_width, p_cell_height));
}

PtyRead read_pty(const PtySession &p_session, std::span<std::uint8_t> p_buffer) {
	while (true) {
		const ssize_t n = ::read(p_session.get_fd(), p_buffer.data(), p_buffer.size());
		if (n > 0) {
			return PtyRead{ PtyRead::Kind::DATA, static_cast<std::size_t>(n), 0 };
		}
		// A read of zero bytes is end of file, reported as CLOSED with 0 in the last field.
		if (n == 0) {
			return PtyRead{ PtyRead::Kind::CLOSED, 0, 0 };
		}
		if (errno == EINTR) {
			continue;
		}
		if (would_block(errno)) {
			return PtyRead{ PtyRead::Kind::WOULD_BLOCK, 0, 0 };
		}
		// Any other error, EIO among them, is also CLOSED, but carries errno in the last field,
		// where end of file puts 0.
		return PtyRead{ PtyRead::Kind::CLOSED, 0, errno };
	}
}

} // namespace corvane
