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

// Printable bytes only, so no line-discipline character can change the stream.
std::string pattern_bytes(std::size_t p_count, char p_first) {
	std::string bytes(p_count, ' ');
	for (std::size_t i = 0; i < p_count; i++) {
		bytes[i] = static_cast<char>(p_first + (i % 26));
	}
	return bytes;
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
	// A child in raw mode without echo that never reads its input.
	PtySession start_deaf_child() {
		IoResult<PtySession> session =
				spawn(options_for(dir.script("deaf.sh", "stty raw -echo -iexten; echo READY; exec sleep 30")));
		EXPECT_TRUE(session) << session.error().message;
		EXPECT_NE(read_until(*session, "READY").find("READY"), std::string::npos);
		return std::move(*session);
	}

	ScratchDir dir;
};

TEST_F(PtyWrite, FiveMebibytesToAChildThatReadsNothing) {
	PtySession session = start_deaf_child();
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
}

TEST_F(PtyWrite, PendingInputGoesFirstAndDrainsOnceTheChildReads) {
	const std::string fifo = dir.path() + "/go";
	const std::string out = dir.path() + "/received";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	IoResult<PtySession> session = spawn(options_for(dir.script("late-reader.sh",
			"stty raw -echo -iexten; echo READY; read go < '" + fifo + "'; exec cat > '" + out + "'")));
	ASSERT_TRUE(session) << session.error().message;
	ASSERT_NE(read_until(*session, "READY").find("READY"), std::string::npos);
	const PtyWriter writer = session->make_writer();

	const std::string first = pattern_bytes(512 * 1024, 'a');
	write_pty(writer, first);
	const std::size_t pending_after_first = writer.pending_size();
	ASSERT_GT(pending_after_first, 0u) << "the master took everything; the test needs a fuller write";
	ASSERT_LT(pending_after_first, PENDING_LIMIT);

	const int go = open_fifo_writer(fifo, 5s);
	ASSERT_GE(go, 0);
	ASSERT_EQ(write(go, "go\n", 3), 3);
	close(go);
	// Once the child has taken what the master held, the master has room again, but a
	// new write must still go behind the pending bytes, not straight to the master.
	ASSERT_TRUE(wait_for_file_size(out, 1, 10s));
	EXPECT_EQ(writer.pending_size(), pending_after_first);
	const std::string second = "<key press after the burst>";
	write_pty(writer, second);
	EXPECT_EQ(writer.pending_size(), pending_after_first + second.size());

	ASSERT_TRUE(drain(writer, 10s)) << writer.pending_size() << " bytes still pending";
	const std::string expected = first + second;
	ASSERT_TRUE(wait_for_file_size(out, expected.size(), 10s));
	std::ifstream in(out, std::ios::binary);
	const std::string received((std::istreambuf_iterator<char>(in)), {});
	ASSERT_EQ(received.size(), expected.size());
	EXPECT_TRUE(received == expected) << "bytes arrived out of order";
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
	writer.pending->assign(1000, 'x');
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

TEST_F(PtyWrite, EmptyWriteDoesNothing) {
	PtySession session = start_deaf_child();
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
