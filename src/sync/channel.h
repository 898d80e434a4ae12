// An unbounded channel from any number of sending threads to one receiving thread, keeping
// the order of arrival. The receiver never blocks: an empty or closed channel just gives
// nothing. This is the one place the sync takes a lock: the queue shared between the
// watcher's thread and the main thread. Senders and the receiver share the queue; it lives
// until the last of them is dropped.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

namespace detail {

template <typename T>
struct ChannelQueue {
	std::mutex mutex;
	std::deque<T> items; // guarded by mutex
	// Lets the receiver see an empty queue without taking the lock.
	std::atomic<size_t> queued{ 0 };
	std::atomic<size_t> senders{ 0 };
	std::atomic<bool> receiver_alive{ true };
};

} // namespace detail

template <typename T>
class Sender {
public:
	explicit Sender(std::shared_ptr<detail::ChannelQueue<T>> p_queue) : queue(std::move(p_queue)) {
		queue->senders.fetch_add(1);
	}
	Sender(const Sender &p_other) : Sender(p_other.queue) {}
	Sender(Sender &&p_other) noexcept = default;
	Sender &operator=(const Sender &) = delete;
	Sender &operator=(Sender &&) = delete;
	~Sender() {
		if (queue) {
			queue->senders.fetch_sub(1);
		}
	}

	// False when the receiver is gone; the item is dropped then.
	bool send(T p_item) const {
		if (!queue->receiver_alive.load(std::memory_order_relaxed)) {
			return false;
		}
		std::lock_guard lock(queue->mutex);
		queue->items.push_back(std::move(p_item));
		queue->queued.fetch_add(1, std::memory_order_release);
		return true;
	}

private:
	std::shared_ptr<detail::ChannelQueue<T>> queue;
};

template <typename T>
class Receiver {
public:
	explicit Receiver(std::shared_ptr<detail::ChannelQueue<T>> p_queue) : queue(std::move(p_queue)) {}
	Receiver(Receiver &&) noexcept = default;
	Receiver &operator=(Receiver &&p_other) noexcept {
		if (this != &p_other) {
			release();
			queue = std::move(p_other.queue);
			local = std::move(p_other.local);
		}
		return *this;
	}
	Receiver(const Receiver &) = delete;
	Receiver &operator=(const Receiver &) = delete;
	~Receiver() { release(); }

	// The oldest item, or none when nothing is queued (the channel is empty, or closed
	// because every sender is gone). Takes the lock only when something was sent, and then
	// moves everything queued over at once.
	std::optional<T> try_receive() {
		if (local.empty()) {
			if (queue->queued.load(std::memory_order_acquire) == 0) {
				return std::nullopt;
			}
			std::lock_guard lock(queue->mutex);
			local.swap(queue->items);
			queue->queued.store(0, std::memory_order_relaxed);
		}
		if (local.empty()) {
			return std::nullopt;
		}
		std::optional<T> item(std::move(local.front()));
		local.pop_front();
		return item;
	}

	// Every sender is gone and nothing is left to receive.
	bool is_closed() const {
		return local.empty() && queue->queued.load(std::memory_order_acquire) == 0 && queue->senders.load() == 0;
	}

private:
	void release() {
		if (queue) {
			queue->receiver_alive.store(false);
		}
	}

	std::shared_ptr<detail::ChannelQueue<T>> queue;
	std::deque<T> local; // taken from the queue, not yet received; receiving thread only
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
	auto queue = std::make_shared<detail::ChannelQueue<T>>();
	return { Sender<T>(queue), Receiver<T>(queue) };
}

} // namespace corvane
