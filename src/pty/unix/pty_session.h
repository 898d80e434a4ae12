#pragma once

// The shell's pseudo-terminal session: spawning the child on a fresh pair, writing to it
// without ever blocking (input the master cannot take yet waits in a capped pending
// buffer), polling the child, resizing, and stopping and reaping the child when the
// session is dropped.
//
// Main thread only. The I/O descriptor and the pending buffer are shared by reference
// count between the session, its writers and whoever holds a writer (the emulator's
// reply callback); the descriptor is closed when the last reference goes.

#include "pty/unix/io_error.h"
#include "pty/unix/pending_buffer.h"
#include "pty/unix/pty_child.h"
#include "pty/unix/unique_fd.h"
#include "result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvane {

// Input that the master has not accepted yet never grows beyond this.
inline constexpr std::size_t PENDING_LIMIT = 4194304;
// Largest count handed to one write().
inline constexpr std::size_t MAX_WRITE_CHUNK = 2147483646;

struct SpawnOptions {
	std::string cwd;
	std::optional<std::string> shell; // none: SHELL, else /bin/sh
	std::uint16_t cols = 80;
	std::uint16_t rows = 24;
	std::uint16_t cell_width = 0;
	std::uint16_t cell_height = 0;
	bool login = true; // adds "-l"
};

// A handle for writing to the shell: further references to the session's descriptor and
// pending buffer. Copies share them too.
struct PtyWriter {
	std::shared_ptr<const UniqueFd> fd;
	std::shared_ptr<PendingBuffer> pending;

	int get_fd() const { return fd ? fd->get() : -1; }
	std::size_t pending_size() const { return pending ? pending->size() : 0; }
};

class PtySession {
public:
	PtySession(UniqueFd p_master, ChildProcess p_child, UniqueFd p_io);
	// Hangs the child up and hands it to the reaper (child_reaper.h), which kills it if it has
	// not exited HANGUP_GRACE later and reaps it, without this waiting; then lets go of the
	// master, the child and its references.
	~PtySession();

	PtySession(PtySession &&p_other) noexcept = default;
	PtySession &operator=(PtySession &&p_other) noexcept;
	PtySession(const PtySession &) = delete;
	PtySession &operator=(const PtySession &) = delete;

	// A new writer sharing this session's descriptor and pending buffer.
	PtyWriter make_writer() const { return PtyWriter{ fd, pending }; }
	// The non-blocking, close-on-exec duplicate of the master used for all I/O.
	int get_fd() const { return fd ? fd->get() : -1; }
	pid_t get_pid() const { return child.get_pid(); }
	// Readable once the child has exited; -1 where the system cannot tell.
	int exit_descriptor() const { return child.exit_descriptor(); }
	std::size_t pending_size() const { return pending ? pending->size() : 0; }

private:
	friend std::optional<std::uint32_t> try_wait(PtySession &p_session);
	friend ReapReport kill_and_reap(PtySession &p_session);
	friend std::optional<IoError> resize_pty(const PtySession &p_session, std::uint16_t p_cols, std::uint16_t p_rows,
			std::uint16_t p_cell_width, std::uint16_t p_cell_height);

	void release();

	UniqueFd master; // the pair's own master descriptor, used for resizing only
	ChildProcess child;
	std::shared_ptr<const UniqueFd> fd;
	std::shared_ptr<PendingBuffer> pending;
};

// Opens a pair sized to the grid, starts the program on its slave and returns the
// session, or the error to log after "pty: ".
IoResult<PtySession> spawn(const SpawnOptions &p_options);

// Hands the bytes to the shell without blocking. When input is already pending, the
// bytes go behind it; what the master does not take is kept up to PENDING_LIMIT in all
// and the rest is dropped. Nothing is reported.
void write_pty(const PtyWriter &p_writer, std::span<const std::uint8_t> p_bytes);
void write_pty(const PtyWriter &p_writer, std::string_view p_bytes);

// How many more bytes a write can hand over now without any being dropped, whatever the
// master takes: the room left under PENDING_LIMIT.
std::size_t pending_room(const PtyWriter &p_writer);

// Why write_pty_whole took none of the bytes: they were more than the room left.
struct WriteRefused {
	std::size_t size = 0; // the bytes offered
	std::size_t room = 0; // pending_room at the time
};

// For input that must arrive whole or not at all (a paste, whose closing marker would be cut
// off): writes as write_pty does when all of the bytes fit in pending_room, so that none can
// be dropped for want of room; otherwise writes nothing and says so. What the master might
// take at once does not count, so the bound holds however full the master is. A write error
// other than "would block" still drops the bytes (the shell is gone).
Result<void, WriteRefused> write_pty_whole(const PtyWriter &p_writer, std::span<const std::uint8_t> p_bytes);

// Hands as much pending input to the master as it takes now. A write error other than
// "would block" empties the buffer, so a gone shell cannot make it grow without end.
void flush_pending(const PtyWriter &p_writer);

// The child's exit code once it has ended, none while it runs or when the poll fails.
std::optional<std::uint32_t> try_wait(PtySession &p_session);

// Hang-up, up to five checks 50 ms apart, SIGKILL, blocking wait: the whole stop, waited for
// here. A wait between two checks ends as soon as the child exits, so a child that hangs up
// is reaped at once; one that ignores the hang-up blocks for about 200 ms plus the final wait.
// Safe to call again; a reaped child is never signalled.
ReapReport kill_and_reap(PtySession &p_session);

// Resizes the pair to the grid; pixel sizes saturate at 65535. Callers ignore the error.
std::optional<IoError> resize_pty(const PtySession &p_session, std::uint16_t p_cols, std::uint16_t p_rows,
		std::uint16_t p_cell_width, std::uint16_t p_cell_height);

// One non-blocking read from the session's descriptor, retried on EINTR.
struct PtyRead {
	enum class Kind {
		DATA, // count bytes arrived
		WOULD_BLOCK, // nothing to read now
		CLOSED, // end of file or an error (os_error): the master is done
	};
	Kind kind = Kind::WOULD_BLOCK;
	std::size_t count = 0;
	int os_error = 0;
};
PtyRead read_pty(const PtySession &p_session, std::span<std::uint8_t> p_buffer);

} // namespace corvane
