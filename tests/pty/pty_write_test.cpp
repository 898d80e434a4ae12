// Writing to the shell: never blocking, the 4 MiB pending cap, the order of pending and
// new input, draining once the child reads, and the shared descriptor.

#include "pty_test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvane {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// Printable bytes only, so no line-discipline character can change the stream. Letters
// from a pseudo-random sequence rather than a short cycle: a slice taken from the wrong
// offset never equals the right one by accident. Each seed gives its own sequence.
std::string pattern_bytes(std::size_t p_count, char p_seed) {
	std::string bytes(p_count, ' ');
	std::uint32_t x = 2463534242u ^ static_cast<std::uint8_t>(p_seed);
	for (std::size_t i = 0; i < p_count; i++) {
		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		bytes[i] = static_cast<char>('a' + x % 26);
	}
	return bytes;
}

// Everything available on a non-blocking descriptor, appended to r_out.
void read_available(int p_fd, std::string &r_out) {
	char buffer[65536];
	ssize_t n;
	while ((n = read(p_fd, buffer, sizeof buffer)) > 0) {
		r_out.append(buffer, static_cast<std::size_t>(n));
	}
}

// A writer on the write end of a fresh non-blocking pipe; r_read_end gets the other end.
PtyWriter pipe_writer(UniqueFd &r_read_end) {
	int fds[2];
	if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
		ADD_FAILURE() << "pipe2 failed";
		return PtyWriter{};
	}
	r_read_end.reset(fds[0]);
	return PtyWriter{ std::make_shared<const UniqueFd>(fds[1]), std::make_shared<PendingBuffer>() };
}

// Flushes until the pending buffer is empty, waiting for the master to take more.
bool drain(const PtyWriter &p_writer, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	while (p_writer.pending_size() > 0 && Clock::now() < deadline) {
		pollfd pfd{ p_writer.get_fd(), POLLOUT, 0 };
		poll(&pfd, 1, 20);
		flush_pending(p_writer);
	}
	return p_writer.pending_size() == 0;
}

bool wait_for_file_size(const std::string &p_path, std::uintmax_t p_size, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	std::error_code ec;
	while (Clock::now() < deadline) {
		if (std::filesystem::file_size(p_path, ec) >= p_size && !ec) {
			return true;
		}
		std::this_thread::sleep_for(10ms);
	}
	return false;
}

// Opens the fifo once its reader waits on it, without ever blocking.
int open_fifo_writer(const std::string &p_path, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	while (Clock::now() < deadline) {
		const int fd = open(p_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd >= 0 || errno != ENXIO) {
			return fd;
		}
		std::this_thread::sleep_for(5ms);
	}
	return -1;
}

class PtyWrite : public ::testing::Test {
protected:
	// A child in raw mode without echo that reads nothing until release_reader(), then
	// copies its input to received().
	PtySession start_late_reader() {
		EXPECT_EQ(mkfifo(fifo().c_str(), 0600), 0);
		IoResult<PtySession> session = spawn(options_for(dir.script("late-reader.sh",
				"stty raw -echo -iexten; echo READY; read go < '" + fifo() + "'; exec cat > '" + received() + "'")));
		EXPECT_TRUE(session) << session.error().message;
		EXPECT_NE(read_until(*session, "READY").find("READY"), std::string::npos);
		return std::move(*session);
	}

	bool release_reader() {
		const int go = open_fifo_writer(fifo(), 5s);
		const bool sent = go >= 0 && write(go, "go\n", 3) == 3;
		if (go >= 0) {
			close(go);
		}
		return sent;
	}

	std::string fifo() const { return dir.path() + "/go"; }
	std::string received() const { return dir.path() + "/received"; }

	// The reader's copy once it holds p_size bytes (or what arrived within ten seconds).
	std::string received_bytes(std::size_t p_size) const {
		wait_for_file_size(received(), p_size, 10s);
		std::ifstream in(received(), std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), {});
	}

	ScratchDir dir;
};

TEST_F(PtyWrite, FiveMebibytesToAChildThatReadsNothing) {
	PtySession session = start_late_reader();
	const PtyWriter writer = session.make_writer();
	const std::string bytes = pattern_bytes(5 * 1024 * 1024, 'a');

	const auto start = Clock::now();
	write_pty(writer, bytes);
	const auto elapsed = Clock::now() - start;
	// A blocking write would never return here; the bound only rules out waiting.
	EXPECT_LT(elapsed, 2s);

	// The master took its buffer's worth (far below 1 MiB); 4 MiB wait, the rest is gone.
	EXPECT_EQ(writer.pending_size(), PENDING_LIMIT);
	EXPECT_EQ(session.pending_size(), PENDING_LIMIT) << "the session shares the writer's buffer";

	write_pty(writer, "later key press");
	EXPECT_EQ(writer.pending_size(), PENDING_LIMIT) << "input beyond the cap is dropped";

	// The tty layer may free a little room in the background; a flush hands over at most
	// that and never grows the buffer.
	flush_pending(writer);
	EXPECT_LE(writer.pending_size(), PENDING_LIMIT);
	EXPECT_GT(writer.pending_size(), PENDING_LIMIT - 1024 * 1024);

	// What the child finally reads is one unbroken start of the stream: what the master
	// took, then the oldest 4 MiB that waited. The newest bytes were the ones dropped.
	ASSERT_TRUE(release_reader());
	ASSERT_TRUE(drain(writer, 10s)) << writer.pending_size() << " bytes still pending";
	// Digits never occur in the pattern: once they arrive, everything before them has.
	const std::string end_mark = "0123456789";
	write_pty(writer, end_mark);
	ASSERT_TRUE(drain(writer, 10s));
	std::string got;
	for (int i = 0; i < 1000 && !got.ends_with(end_mark); i++) {
		got = received_bytes(PENDING_LIMIT + end_mark.size());
		std::this_thread::sleep_for(10ms);
	}
	ASSERT_TRUE(got.ends_with(end_mark)) << got.size() << " bytes arrived";
	got.resize(got.size() - end_mark.size());
	EXPECT_GT(got.size(), PENDING_LIMIT);
	EXPECT_LT(got.size(), PENDING_LIMIT + 1024 * 1024);
	EXPECT_TRUE(got == bytes.substr(0, got.size())) << "the received bytes are not the start of what was written";
}

TEST_F(PtyWrite, PendingInputGoesFirstAndDrainsOnceTheChildReads) {
	PtySession session = start_late_reader();
	const PtyWriter writer = session.make_writer();

	const std::string first = pattern_bytes(512 * 1024, 'a');
	write_pty(writer, first);
	const std::size_t pending_after_first = writer.pending_size();
	ASSERT_GT(pending_after_first, 0u) << "the master took everything; the test needs a fuller write";
	ASSERT_LT(pending_after_first, PENDING_LIMIT);

	ASSERT_TRUE(release_reader());
	// Once the child has taken what the master held, the master has room again, but a
	// new write must still go behind the pending bytes, not straight to the master.
	ASSERT_TRUE(wait_for_file_size(received(), 1, 10s));
	EXPECT_EQ(writer.pending_size(), pending_after_first);
	const std::string second = "<key press after the burst>";
	write_pty(writer, second);
	EXPECT_EQ(writer.pending_size(), pending_after_first + second.size());

	ASSERT_TRUE(drain(writer, 10s)) << writer.pending_size() << " bytes still pending";
	const std::string expected = first + second;
	const std::string got = received_bytes(expected.size());
	ASSERT_EQ(got.size(), expected.size());
	EXPECT_TRUE(got == expected) << "bytes arrived out of order";
}

TEST_F(PtyWrite, WritesAfterTheChildExitedStayBounded) {
	IoResult<PtySession> session = spawn(options_for(dir.script("quit.sh", "exit 0")));
	ASSERT_TRUE(session);
	ASSERT_EQ(wait_for_exit(*session), 0u);
	read_to_end(*session);
	const PtyWriter writer = session->make_writer();
	write_pty(writer, pattern_bytes(5 * 1024 * 1024, 'a'));
	EXPECT_LE(writer.pending_size(), PENDING_LIMIT);
	write_pty(writer, pattern_bytes(5 * 1024 * 1024, 'a'));
	EXPECT_LE(writer.pending_size(), PENDING_LIMIT);
}

TEST_F(PtyWrite, FlushDropsPendingInputOnAHardError) {
	// A writer whose descriptor refuses writes with EBADF: a pipe's read end.
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
	PtyWriter writer{ std::make_shared<const UniqueFd>(fds[0]), std::make_shared<PendingBuffer>() };
	UniqueFd write_end(fds[1]);
	writer.pending->append(std::vector<std::uint8_t>(1000, 'x'));
	flush_pending(writer);
	EXPECT_EQ(writer.pending_size(), 0u);
	// With nothing pending the write itself fails and the bytes are dropped, not kept.
	write_pty(writer, "abc");
	EXPECT_EQ(writer.pending_size(), 0u);
}

TEST_F(PtyWrite, WriteToAPipeKeepsWhatDoesNotFit) {
	// Same writer logic against a plain pipe, where the capacity is known exactly.
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
	UniqueFd read_end(fds[0]);
	PtyWriter writer{ std::make_shared<const UniqueFd>(fds[1]), std::make_shared<PendingBuffer>() };
	const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
	ASSERT_GT(capacity, 0);
	const std::string bytes = pattern_bytes(static_cast<std::size_t>(capacity) + 1000, 'a');
	write_pty(writer, bytes);
	EXPECT_EQ(writer.pending_size(), 1000u);

	std::string drained(static_cast<std::size_t>(capacity), '\0');
	ASSERT_EQ(read(fds[0], drained.data(), drained.size()), capacity);
	write_pty(writer, "tail");
	flush_pending(writer);
	EXPECT_EQ(writer.pending_size(), 0u);
	std::string rest(2000, '\0');
	const ssize_t n = read(fds[0], rest.data(), rest.size());
	ASSERT_EQ(n, 1004);
	rest.resize(static_cast<std::size_t>(n));
	EXPECT_EQ(drained + rest, bytes + "tail");
}

TEST_F(PtyWrite, CapKeepsTheOldestBytes) {
	// A pipe's capacity is known exactly, so every byte's fate is too: the pipe takes the
	// first `capacity` bytes, the pending buffer the next 4 MiB, whatever comes later is
	// dropped, whether it came in the same write or a later one.
	struct Case {
		const char *name;
		std::vector<std::size_t> sizes; // of the writes, in order
		std::vector<std::size_t> kept; // how many of each write's first bytes arrive
	};
	UniqueFd probe_end;
	const PtyWriter probe = pipe_writer(probe_end);
	const std::size_t capacity = static_cast<std::size_t>(fcntl(probe.get_fd(), F_GETPIPE_SZ));
	ASSERT_GT(capacity, 0u);
	const Case cases[] = {
		{ "one write over the cap", { capacity + PENDING_LIMIT + 1000 }, { capacity + PENDING_LIMIT } },
		{ "a second write over the cap", { capacity + 1000, PENDING_LIMIT },
				{ capacity + 1000, PENDING_LIMIT - 1000 } },
		{ "a write once the cap is full", { capacity + PENDING_LIMIT, 5 }, { capacity + PENDING_LIMIT, 0 } },
	};
	for (const Case &c : cases) {
		UniqueFd read_end;
		const PtyWriter writer = pipe_writer(read_end);
		std::string expected;
		char seed = 'a';
		for (std::size_t i = 0; i < c.sizes.size(); i++) {
			const std::string bytes = pattern_bytes(c.sizes[i], seed++);
			write_pty(writer, bytes);
			expected += bytes.substr(0, c.kept[i]);
		}
		EXPECT_EQ(writer.pending_size(), expected.size() - capacity) << c.name;

		std::string got;
		for (int round = 0; round < 100000 && (writer.pending_size() > 0 || got.size() < expected.size()); round++) {
			read_available(read_end.get(), got);
			flush_pending(writer);
		}
		read_available(read_end.get(), got);
		ASSERT_EQ(got.size(), expected.size()) << c.name;
		EXPECT_TRUE(got == expected) << c.name << ": the wrong bytes were kept";
	}
}

TEST_F(PtyWrite, AWholeWriteIsKeptWholeOrRefusedWhole) {
	// Whether the bytes fit is judged by the room left under the cap alone, never by what the
	// master would take at once: the bound is the same however full the master is.
	struct Case {
		const char *name;
		bool fill_master; // the pipe is full before the whole write
		std::size_t waiting; // then this much is pending
		std::size_t size; // of the whole write
		bool kept;
	};
	UniqueFd probe_end;
	const PtyWriter probe = pipe_writer(probe_end);
	const std::size_t capacity = static_cast<std::size_t>(fcntl(probe.get_fd(), F_GETPIPE_SZ));
	ASSERT_GT(capacity, 0u);
	const Case cases[] = {
		{ "the limit into an empty master", false, 0, PENDING_LIMIT, true },
		{ "a byte more, though the master would take some", false, 0, PENDING_LIMIT + 1, false },
		{ "the limit into a full master", true, 0, PENDING_LIMIT, true },
		{ "the room left", true, 1000, PENDING_LIMIT - 1000, true },
		{ "a byte more than the room left", true, 1000, PENDING_LIMIT - 999, false },
		{ "six mebibytes", false, 0, 6 * 1024 * 1024, false },
		{ "a byte with the buffer full", true, PENDING_LIMIT, 1, false },
		{ "nothing with the buffer full", true, PENDING_LIMIT, 0, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		UniqueFd read_end;
		const PtyWriter writer = pipe_writer(read_end);
		const std::string before = pattern_bytes(c.fill_master ? capacity + c.waiting : 0, 'b');
		write_pty(writer, before);
		ASSERT_EQ(writer.pending_size(), c.waiting);
		EXPECT_EQ(pending_room(writer), PENDING_LIMIT - c.waiting);

		const std::string bytes = pattern_bytes(c.size, 'w');
		const Result<void, WriteRefused> written =
				write_pty_whole(writer, std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
		EXPECT_EQ(written.has_value(), c.kept);
		if (!written) {
			EXPECT_EQ(written.error().size, c.size);
			EXPECT_EQ(written.error().room, PENDING_LIMIT - c.waiting);
			EXPECT_EQ(writer.pending_size(), c.waiting) << "a refused write left bytes behind";
		}

		std::string got;
		for (int round = 0; round < 100000 && writer.pending_size() > 0; round++) {
			read_available(read_end.get(), got);
			flush_pending(writer);
		}
		read_available(read_end.get(), got);
		const std::string expected = before + (c.kept ? bytes : "");
		ASSERT_EQ(got.size(), expected.size());
		EXPECT_TRUE(got == expected) << "the bytes arrived changed";
	}
}

TEST_F(PtyWrite, EmptyWriteDoesNothing) {
	// Whatever state the writer is in, an empty write neither writes, flushes, reorders
	// nor drops anything.
	const std::string waiting = "bytes already pending";
	for (const bool pending : { false, true }) {
		for (const bool refusing : { false, true }) {
			SCOPED_TRACE(std::string(pending ? "pending" : "nothing pending") + ", " + (refusing ? "EBADF" : "room"));
			UniqueFd read_end;
			PtyWriter writer = pipe_writer(read_end);
			if (refusing) {
				// The read end refuses writes with EBADF: any write attempt fails hard.
				writer.fd = std::make_shared<const UniqueFd>(dup(read_end.get()));
			}
			if (pending) {
				writer.pending->append(
						std::span(reinterpret_cast<const std::uint8_t *>(waiting.data()), waiting.size()));
			}
			write_pty(writer, std::string_view());
			write_pty(writer, std::span<const std::uint8_t>());
			EXPECT_EQ(writer.pending_size(), pending ? waiting.size() : 0u);
			std::string got;
			read_available(read_end.get(), got);
			EXPECT_EQ(got, "") << "an empty write reached the descriptor";
			if (pending && !refusing) {
				flush_pending(writer);
				read_available(read_end.get(), got);
				EXPECT_EQ(got, waiting);
			}
		}
	}
	// And on a real session with a child that is not reading.
	PtySession session = start_late_reader();
	const PtyWriter writer = session.make_writer();
	write_pty(writer, "");
	EXPECT_EQ(writer.pending_size(), 0u);
}

TEST_F(PtyWrite, DescriptorLivesUntilTheLastReference) {
	std::optional<PtySession> session;
	{
		IoResult<PtySession> started = spawn(options_for(PTY_PROBE_PATH));
		ASSERT_TRUE(started);
		session.emplace(std::move(*started));
	}
	std::optional<PtyWriter> writer = session->make_writer();
	const int fd = writer->get_fd();
	session.reset(); // the child is stopped and reaped; the writer keeps the descriptor
	EXPECT_TRUE(has_no_children());
	EXPECT_GE(fcntl(fd, F_GETFD), 0);
	write_pty(*writer, "nobody listens"); // must not crash or block
	writer.reset();
	EXPECT_EQ(fcntl(fd, F_GETFD), -1);
	EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace corvane
