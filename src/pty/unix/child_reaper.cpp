#include "pty/unix/child_reaper.h"

#include "pty/unix/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

// A bound on how many records are kept for take_reap_records, so that an editor that never
// asks does not collect them for ever.
constexpr size_t RECORDS_KEPT = 1024;

struct Released {
	ProcessHandle child;
	ReapRecord record;
};

class Reaper {
public:
	~Reaper() { wait_for_all(); }

	void add(ProcessHandle p_child) {
		std::unique_lock lock(mutex);
		Released released{ std::move(p_child), {} };
		released.record.pid = released.child.pid();
		released.record.hung_up = Clock::now();
		children.push_back(std::move(released));
		if (running) {
			wake();
			return;
		}
		// The previous thread has left the loop (or none ran): a new one takes over.
		std::thread finished = std::move(thread);
		running = true;
		lock.unlock();
		if (finished.joinable()) {
			finished.join();
		}
		lock.lock();
		if (!wake_fd.is_open()) {
			wake_fd = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
		}
		thread = std::thread([this] { run(); });
	}

	void wait_for_all() {
		std::unique_lock lock(mutex);
		std::thread finished = std::move(thread);
		lock.unlock();
		if (finished.joinable()) {
			finished.join();
		}
	}

	std::vector<ReapRecord> take_records() {
		std::lock_guard lock(mutex);
		return std::exchange(records, {});
	}

private:
	void wake() {
		const uint64_t one = 1;
		if (wake_fd.is_open()) {
			while (::write(wake_fd.get(), &one, sizeof(one)) < 0 && errno == EINTR) {
			}
		}
	}

	// Kills those whose grace is over, reaps those that exited; false once none are left.
	bool tend(Clock::time_point p_now) {
		std::lock_guard lock(mutex);
		for (auto it = children.begin(); it != children.end();) {
			const ChildPoll poll = it->child.poll();
			if (poll.state != ChildState::RUNNING) {
				if (records.size() < RECORDS_KEPT) {
					records.push_back(it->record);
				}
				it = children.erase(it);
				continue;
			}
			if (!it->record.was_killed && p_now >= it->record.hung_up + HANGUP_GRACE) {
				it->child.send_signal(SIGKILL);
				it->record.was_killed = true;
				it->record.killed = p_now;
			}
			++it;
		}
		if (children.empty()) {
			// Nothing of the reaper is left open while it has no children.
			running = false;
			wake_fd.reset();
			return false;
		}
		return true;
	}

	// The descriptors to wait on and how long: until a child exits, a grace ends or a child is
	// added.
	int wait_time_ms(std::vector<pollfd> &r_fds, Clock::time_point p_now) {
		std::lock_guard lock(mutex);
		r_fds.clear();
		r_fds.push_back({ wake_fd.get(), POLLIN, 0 });
		Clock::time_point next = Clock::time_point::max();
		for (const Released &released : children) {
			r_fds.push_back({ released.child.exit_descriptor(), POLLIN, 0 });
			if (!released.record.was_killed) {
				next = std::min(next, released.record.hung_up + HANGUP_GRACE);
			}
		}
		if (next == Clock::time_point::max()) {
			return -1;
		}
		// Rounded up, so that the wait never ends before the grace.
		return static_cast<int>(
				std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(next - p_now).count()));
	}

	void run() {
		std::vector<pollfd> fds;
		while (tend(Clock::now())) {
			const int timeout = wait_time_ms(fds, Clock::now());
			if (poll(fds.data(), fds.size(), timeout) > 0 && (fds[0].revents & POLLIN) != 0) {
				uint64_t count = 0;
				while (::read(fds[0].fd, &count, sizeof(count)) < 0 && errno == EINTR) {
				}
			}
		}
	}

	std::mutex mutex;
	std::vector<Released> children;
	std::vector<ReapRecord> records;
	UniqueFd wake_fd;
	bool running = false;
	std::thread thread;
};

Reaper &reaper() {
	static Reaper instance;
	return instance;
}

} // namespace

void hand_over(ProcessHandle p_child) {
	reaper().add(std::move(p_child));
}

void wait_for_released_children() {
	reaper().wait_for_all();
}

std::vector<ReapRecord> take_reap_records() {
	return reaper().take_records();
}

} // namespace corvane
