// The channel between the watcher's thread and the main thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sync/channel.h"

namespace corvane::test {
namespace {

TEST(Channel, EmptyGivesNothingAndOrderIsKept) {
	auto [sender, receiver] = make_channel<int>();
	EXPECT_EQ(receiver.try_receive(), std::nullopt);
	for (int i = 0; i < 5; ++i) {
		EXPECT_TRUE(sender.send(i));
	}
	// Five sends, 0 to 4, went in; the first receive must give 0.
	EXPECT_EQ(receiver.try_receive(), 0);
	// Items sent while earlier ones wait on the receiving side come after them.
	EXPECT_TRUE(sender.send(5));
	for (int i = 1; i <= 5; ++i) {
		EXPECT_EQ(receiver.try_receive(), i);
	}
	EXPECT_EQ(receiver.try_receive(), std::nullopt);
	EXPECT_FALSE(receiver.is_closed());
}

TEST(Channel, ClosedWhenEverySenderIsGoneAndNothingIsLeft) {
	auto [sender, receiver] = make_channel<int>();
	{
		Sender<int> copy(sender);
		EXPECT_TRUE(copy.send(1));
	}
	{
		// The test relies on the moved-from sender no longer counting, so once last goes at the
		// end of this block no sender is left at all.
		Sender<int> last(std::move(sender));
		EXPECT_FALSE(receiver.is_closed());
	}
	EXPECT_FALSE(receiver.is_closed()); // the item is still there
	EXPECT_EQ(receiver.try_receive(), 1);
	// Closed needs both conditions: no sender left and nothing queued; taking out the last item
	// completes the second.
	EXPECT_TRUE(receiver.is_closed());
	EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(Channel, SendingAfterTheReceiverIsGoneFails) {
	auto channel = make_channel<int>();
	Sender<int> sender(std::move(channel.first));
	{ Receiver<int> gone(std::move(channel.second)); }
	EXPECT_FALSE(sender.send(1));
}

TEST(Channel, ManyThreadsKeepTheirOwnOrderAndLoseNothing) {
	auto [sender, receiver] = make_channel<std::pair<int, int>>();
	constexpr int THREADS = 4;
	constexpr int PER_THREAD = 20000;
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; ++t) {
		// Each thread owns a copy made by Sender(sender), so the original stays with the test and
		// every copy is dropped when its thread ends.
		threads.emplace_back([t, s = Sender(sender)] {
			for (int i = 0; i < PER_THREAD; ++i) {
				s.send({ t, i });
			}
		});
	}
	std::vector<int> next(THREADS, 0);
	int received = 0;
	// The main thread keeps polling while the threads send; 4 × 20000 = 80000 items end the loop.
	while (received < THREADS * PER_THREAD) {
		if (auto item = receiver.try_receive()) {
			// next holds, for each thread, the index expected next from it; a gap or swap within
			// one thread's sequence fails here, while threads may interleave freely.
			ASSERT_EQ(item->second, next[item->first]) << "thread " << item->first;
			++next[item->first];
			++received;
		}
	}
	for (std::thread &t : threads) {
		t.join();
	}
	// With every thread joined, nothing may be left over.
	EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

} // namespace
} // namespace corvane::test
