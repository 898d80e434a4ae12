// The reader thread: bytes arrive whole and in order through a ring that wraps many times,
// the end is reported only after the last byte was taken, a full ring holds the writer back
// without losing anything and does not keep the reader from stopping, the ring is filled only
// to the limit its owner sets, and the child's exit
// is noticed without the owner asking the system.

#include "pty/unix/process_handle.h"
#include "pty/unix/pty_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

struct Pipe {
	Pipe() {
		int fds[2];
		EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
		read_end = std::make_shared<const UniqueFd>(fds[0]);
		write_end = UniqueFd(fds[1]);
		fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
	}
	std::shared_ptr<const UniqueFd> read_end;
	UniqueFd write_end;
};

std::vector<uint8_t> pattern(size_t p_size, uint32_t p_seed) {
	std::mt19937 generator(p_seed);
	std::vector<uint8_t> bytes(p_size);
	for (uint8_t &byte : bytes) {
		byte = static_cast<uint8_t>(generator());
	}
	return bytes;
}

void write_all(int p_fd, const std::vector<uint8_t> &p_bytes) {
	size_t at = 0;
	while (at < p_bytes.size()) {
		const ssize_t n = ::write(p_fd, p_bytes.data() + at, p_bytes.size() - at);
		ASSERT_GT(n, 0) << std::strerror(errno);
		at += static_cast<size_t>(n);
	}
}

// Takes from the reader in pieces of varying size until it is finished or the time is up.
std::vector<uint8_t> take_all(PtyReader &p_reader, std::chrono::seconds p_limit) {
	std::vector<uint8_t> taken;
	std::mt19937 generator(7);
	const auto deadline = std::chrono::steady_clock::now() + p_limit;
	while (!p_reader.finished() && std::chrono::steady_clock::now() < deadline) {
		const std::span<const uint8_t> ready = p_reader.readable();
		if (ready.empty()) {
			std::this_thread::sleep_for(100us);
			continue;
		}
		const size_t count = std::min<size_t>(ready.size(), 1 + generator() % 3000);
		taken.insert(taken.end(), ready.begin(), ready.begin() + static_cast<ptrdiff_t>(count));
		p_reader.consume(count);
	}
	return taken;
}

TEST(PtyReader, BytesArriveWholeAndInOrderThroughARingThatWrapsAndTheEndComesLast) {
	Pipe pipe;
	auto reader = PtyReader::start(pipe.read_end, -1, 4096);
	ASSERT_TRUE(reader) << reader.error().message;
	const std::vector<uint8_t> sent = pattern(1u << 20, 42);
	std::thread writer([&] {
		write_all(pipe.write_end.get(), sent);
		pipe.write_end.reset(); // end of file
	});
	const std::vector<uint8_t> taken = take_all(**reader, 30s);
	writer.join();
	EXPECT_TRUE((*reader)->finished());
	ASSERT_EQ(taken.size(), sent.size());
	EXPECT_TRUE(taken == sent);
	EXPECT_TRUE((*reader)->readable().empty());
}

TEST(PtyReader, AFullRingHoldsTheWriterBackLosesNothingAndStillStopsAtOnce) {
	Pipe pipe;
	auto reader = PtyReader::start(pipe.read_end, -1, 4096);
	ASSERT_TRUE(reader);
	const std::vector<uint8_t> sent = pattern(512u << 10, 3);
	std::atomic<bool> written{ false };
	std::thread writer([&] {
		write_all(pipe.write_end.get(), sent);
		written = true;
	});
	// Nobody takes anything: the ring fills, then the pipe, then the writer waits.
	const auto fill_deadline = std::chrono::steady_clock::now() + 10s;
	while ((*reader)->readable().size() < 4096 && std::chrono::steady_clock::now() < fill_deadline) {
		std::this_thread::sleep_for(1ms);
	}
	ASSERT_EQ((*reader)->readable().size(), 4096u);
	std::this_thread::sleep_for(20ms);
	EXPECT_FALSE(written.load());
	EXPECT_FALSE((*reader)->finished());

	// Taking bytes makes room, and the reader goes on from where it waited.
	std::vector<uint8_t> taken;
	const auto deadline = std::chrono::steady_clock::now() + 30s;
	while (taken.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
		const std::span<const uint8_t> ready = (*reader)->readable();
		taken.insert(taken.end(), ready.begin(), ready.end());
		(*reader)->consume(ready.size());
		if (ready.empty()) {
			std::this_thread::sleep_for(100us);
		}
	}
	writer.join();
	EXPECT_TRUE(taken == sent);

	// A reader waiting for room in a full ring stops as soon as it is dropped. (What does not
	// fit the ring waits in the pipe.)
	write_all(pipe.write_end.get(), pattern(16u << 10, 4));
	while ((*reader)->readable().size() < 4096 && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(1ms);
	}
	ASSERT_EQ((*reader)->readable().size(), 4096u);
	const auto before = std::chrono::steady_clock::now();
	reader->reset();
	EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

// Waits until the reader holds p_count bytes (or the time is up) and answers what it holds.
size_t wait_for_waiting(PtyReader &p_reader, size_t p_count) {
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (p_reader.waiting() < p_count && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(1ms);
	}
	// A little longer, so that a reader that would read past the count has the time to.
	std::this_thread::sleep_for(20ms);
	return p_reader.waiting();
}

TEST(PtyReader, FillsTheRingOnlyToTheLimitItIsGiven) {
	Pipe pipe;
	auto reader = PtyReader::start(pipe.read_end, -1, 1u << 20);
	ASSERT_TRUE(reader);
	PtyReader &ring = **reader;
	// A reader starts with the least limit, whatever its ring could hold.
	EXPECT_EQ(ring.limit(), READER_LEAST_LIMIT);
	const std::vector<uint8_t> sent = pattern(768u << 10, 5);
	std::thread writer([&] { write_all(pipe.write_end.get(), sent); });
	EXPECT_EQ(wait_for_waiting(ring, READER_LEAST_LIMIT), READER_LEAST_LIMIT);

	// A higher limit lets the reader go on, and the rest waits in the pipe; a lower one stops it
	// until what waits is taken below the new limit.
	ring.set_limit(256u << 10);
	EXPECT_EQ(wait_for_waiting(ring, 256u << 10), 256u << 10);
	ring.set_limit(4096);
	std::vector<uint8_t> taken;
	auto take = [&](size_t p_count) {
		while (p_count > 0) {
			const std::span<const uint8_t> ready = ring.readable();
			const size_t count = std::min(p_count, ready.size());
			taken.insert(taken.end(), ready.begin(), ready.begin() + static_cast<ptrdiff_t>(count));
			ring.consume(count);
			p_count -= count;
		}
	};
	take(200u << 10);
	std::this_thread::sleep_for(20ms);
	EXPECT_EQ(ring.waiting(), 56u << 10) << "nothing is read while more than the limit waits";
	take(56u << 10);
	EXPECT_EQ(wait_for_waiting(ring, 4096), 4096u);

	// Nothing is lost on the way.
	ring.set_limit(1u << 20);
	const auto deadline = std::chrono::steady_clock::now() + 30s;
	while (taken.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
		take(ring.readable().size());
		std::this_thread::sleep_for(100us);
	}
	writer.join();
	EXPECT_TRUE(taken == sent);
	// Limits beyond the ring's bounds are held to them.
	ring.set_limit(0);
	EXPECT_EQ(ring.limit(), 1u);
	ring.set_limit(64u << 20);
	EXPECT_EQ(ring.limit(), 1u << 20);
}

TEST(PtyReader, TheChildsExitIsNoticedWithoutAsking) {
	Pipe pipe;
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		pause();
		_exit(0);
	}
	const ProcessHandle handle(child);
	auto reader = PtyReader::start(pipe.read_end, handle.exit_descriptor());
	ASSERT_TRUE(reader);
	std::this_thread::sleep_for(20ms);
	EXPECT_FALSE((*reader)->may_have_exited());
	kill(child, SIGTERM);
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!(*reader)->may_have_exited() && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(1ms);
	}
	EXPECT_TRUE((*reader)->may_have_exited());
	int status = 0;
	EXPECT_EQ(waitpid(child, &status, 0), child);

	// Without a child to watch, the owner is told to ask every time.
	auto unwatched = PtyReader::start(pipe.read_end, -1);
	ASSERT_TRUE(unwatched);
	EXPECT_TRUE((*unwatched)->may_have_exited());
}

TEST(PtyReader, RefusesWhatItCannotRead) {
	EXPECT_FALSE(PtyReader::start(nullptr, -1));
	EXPECT_FALSE(PtyReader::start(std::make_shared<const UniqueFd>(), -1));
	Pipe pipe;
	auto odd = PtyReader::start(pipe.read_end, -1, 3000);
	ASSERT_FALSE(odd);
	EXPECT_EQ(odd.error().os_error, EINVAL);
}

} // namespace
} // namespace corvane
