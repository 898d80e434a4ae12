// bench_sync_watch [files] [directories]
//
// The sync's watch, without an engine:
//   poll:   the cost of one frame's poll with nothing sent, nothing pending and nothing
//           waiting, with and without a watcher running on an idle tree;
//   events: a writer thread creates `files` files (default 100000) spread over 100
//           directories as fast as it can while the main thread drains the channel into the
//           pending set frame after frame; prints the events per second the watcher sent and
//           the paths per second that reached the pending set, and whether the kernel's queue
//           overflowed (the watcher fell behind);
//   backlog: with the watcher's thread held, 7000 files are written (14000 events, below the
//           kernel's default queue of 16384); then the thread is let go and the main thread
//           drains: the events per second the watcher and the drain work off on their own,
//           without a writer setting the pace;
//   tree:   a tree of `directories` directories (default 20000): how long starting takes
//           (the start watches every directory before it returns) and how long dropping the
//           watcher takes.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "sync/external_sync.h"
#include "sync/file_watcher.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvane::ExternalSync;
using corvane::FileWatcher;
using corvane::WatchItem;

double seconds_since(Clock::time_point p_start) {
	return std::chrono::duration<double>(Clock::now() - p_start).count();
}

struct Scratch {
	fs::path dir;
	// On disk by default; CORVANE_BENCH_DIR picks another place (a memory file system takes
	// the disk out of the numbers).
	Scratch() {
		const char *base = std::getenv("CORVANE_BENCH_DIR");
		const fs::path parent = (base && *base) ? fs::path(base) : fs::temp_directory_path();
		std::string pattern = (parent / "corvane-bench-sync-XXXXXX").string();
		if (!::mkdtemp(pattern.data())) {
			std::perror("mkdtemp");
			std::exit(1);
		}
		dir = pattern;
	}
	~Scratch() {
		std::error_code ignored;
		fs::remove_all(dir, ignored);
	}
};

// A watcher whose sink counts what it sends.
struct CountedWatch {
	std::shared_ptr<std::atomic<size_t>> events = std::make_shared<std::atomic<size_t>>(0);
	std::shared_ptr<std::atomic<size_t>> errors = std::make_shared<std::atomic<size_t>>(0);
	std::unique_ptr<ExternalSync> sync;

	explicit CountedWatch(const fs::path &p_root) {
		auto [sender, receiver] = corvane::make_channel<WatchItem>();
		auto watcher = FileWatcher::start(
				p_root.string(), [sender = sender, events = events, errors = errors](WatchItem p_item) {
					(std::holds_alternative<corvane::WatchError>(p_item) ? errors : events)->fetch_add(1);
					sender.send(std::move(p_item));
				});
		if (!watcher) {
			std::fprintf(stderr, "watch failed: %s\n", watcher.error().c_str());
			std::exit(1);
		}
		sync = std::make_unique<ExternalSync>(
				std::move(*watcher), std::move(receiver), p_root.string(), p_root.string());
	}
};

void bench_poll() {
	constexpr int FRAMES = 20'000'000;
	auto [sender, receiver] = corvane::make_channel<WatchItem>();
	ExternalSync idle(nullptr, std::move(receiver), "/p", "/p");
	auto start = Clock::now();
	for (int i = 0; i < FRAMES; ++i) {
		idle.poll(0.016);
	}
	const double bare = seconds_since(start) / FRAMES * 1e9;

	Scratch scratch;
	CountedWatch watched(scratch.dir);
	start = Clock::now();
	for (int i = 0; i < FRAMES; ++i) {
		watched.sync->poll(0.016);
	}
	const double with_watcher = seconds_since(start) / FRAMES * 1e9;
	std::printf(
			"poll, nothing pending: %.2f ns per frame (%.2f ns with a watcher on an idle tree)\n", bare, with_watcher);
}

void bench_events(int p_files) {
	Scratch scratch;
	constexpr int DIRECTORIES = 100;
	for (int d = 0; d < DIRECTORIES; ++d) {
		fs::create_directories(scratch.dir / ("d" + std::to_string(d)));
	}
	CountedWatch watch(scratch.dir);
	std::atomic<bool> written{ false };
	const auto start = Clock::now();
	std::thread writer([&] {
		for (int i = 0; i < p_files; ++i) {
			const std::string path =
					(scratch.dir / ("d" + std::to_string(i % DIRECTORIES)) / ("f" + std::to_string(i))).string();
			const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			[[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
			::close(fd);
		}
		written = true;
	});
	// Frames of the main thread: drain, as poll does, until every file has reached the
	// pending set (or a stall shows events were lost).
	size_t frames = 0;
	auto last_progress = Clock::now();
	size_t last_pending = 0;
	while (watch.sync->pending.size() < static_cast<size_t>(p_files)) {
		watch.sync->drain();
		++frames;
		if (watch.sync->pending.size() != last_pending) {
			last_pending = watch.sync->pending.size();
			last_progress = Clock::now();
		} else if (written && seconds_since(last_progress) > 2.0) {
			break;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	const double elapsed = seconds_since(start);
	writer.join();
	const size_t events = watch.events->load();
	std::printf("events: %d files created in %.3f s; watcher sent %zu events (%.0f per second), %zu of %d paths "
				"reached the pending set (%.0f per second) over %zu drains; %zu watcher errors%s\n",
			p_files, elapsed, events, events / elapsed, watch.sync->pending.size(), p_files,
			watch.sync->pending.size() / elapsed, frames, watch.errors->load(),
			watch.errors->load() ? " (the kernel's queue overflowed: the watcher fell behind)" : "");
}

void bench_backlog() {
	Scratch scratch;
	constexpr int FILES = 7000;
	auto [sender, receiver] = corvane::make_channel<WatchItem>();
	auto held = std::make_shared<std::atomic<bool>>(true);
	auto events = std::make_shared<std::atomic<size_t>>(0);
	auto watcher = FileWatcher::start(scratch.dir.string(), [sender = sender, held, events](WatchItem p_item) {
		while (held->load()) {
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
		events->fetch_add(1);
		sender.send(std::move(p_item));
	});
	ExternalSync sync(std::move(*watcher), std::move(receiver), scratch.dir.string(), scratch.dir.string());
	for (int i = 0; i < FILES; ++i) {
		const std::string path = (scratch.dir / ("f" + std::to_string(i))).string();
		const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		[[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
		::close(fd);
	}
	const auto start = Clock::now();
	held->store(false);
	while (sync.pending.size() < static_cast<size_t>(FILES) && seconds_since(start) < 30.0) {
		sync.drain();
	}
	const double elapsed = seconds_since(start);
	std::printf("backlog: %zu queued events worked off in %.1f ms: %.0f events per second into %zu pending paths\n",
			events->load(), elapsed * 1e3, events->load() / elapsed, sync.pending.size());
}

void bench_tree(int p_directories) {
	Scratch scratch;
	const int width = 200;
	for (int i = 0; i < p_directories; ++i) {
		fs::create_directories(scratch.dir / ("d" + std::to_string(i / width)) / ("e" + std::to_string(i % width)));
	}
	auto start = Clock::now();
	auto watcher = FileWatcher::start(scratch.dir.string(), [](WatchItem) {});
	const double start_call = seconds_since(start);
	if (!watcher) {
		std::fprintf(stderr, "watch failed: %s\n", watcher.error().c_str());
		std::exit(1);
	}
	start = Clock::now();
	watcher->reset();
	const double drop = seconds_since(start);
	std::printf("tree: %d directories; start (every directory watched) takes %.1f ms; drop takes %.1f ms\n",
			p_directories + p_directories / width + 1, start_call * 1e3, drop * 1e3);
}

} // namespace

int main(int p_argc, char **p_argv) {
	const int files = p_argc > 1 ? std::atoi(p_argv[1]) : 100000;
	const int directories = p_argc > 2 ? std::atoi(p_argv[2]) : 20000;
	bench_poll();
	bench_events(files);
	bench_backlog();
	bench_tree(directories);
	return 0;
}
