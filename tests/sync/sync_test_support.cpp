/*
 * Support code for the sync tests. Scratch trees go under a memory file system when one is
 * writable and are removed with everything in them. Files are written and given exact modification
 * times, and thread counts and names are read from /proc/self/task. Collected owns both ends of a
 * watch channel: sink gives the watcher a callback that only sends, and drain, which wait_for runs
 * before every check, moves what arrived into the lists that saw searches.
 */
#include "sync_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "sync/sync_paths.h"

namespace corvane::test {

std::filesystem::path scratch_base() {
	// A memory file system where there is one: trees of many thousand entries are made and
	// removed there without waiting for the disk.
	const std::filesystem::path shm = "/dev/shm";
	std::error_code ignored;
	// Both checks must pass; an error from the directory check is swallowed and sends the trees to
	// the temporary directory instead.
	if (std::filesystem::is_directory(shm, ignored) && ::access(shm.c_str(), W_OK) == 0) {
		return shm;
	}
	return std::filesystem::temp_directory_path();
}

TempTree::TempTree() {
	std::string pattern = (scratch_base() / "corvane-sync-XXXXXX").string();
	// mkdtemp creates the directory and rewrites the trailing XXXXXX in the string's own buffer,
	// so pattern holds the real name afterwards.
	if (!::mkdtemp(pattern.data())) {
		throw std::runtime_error("mkdtemp failed");
	}
	root = pattern;
}

TempTree::~TempTree() {
	// The error code keeps the destructor from throwing; a tree that cannot be removed is left
	// behind.
	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
}

void make_dirs(const std::string &p_path) {
	std::filesystem::create_directories(p_path);
}

void write_file(const std::string &p_path, const std::string &p_text) {
	// Parents come first, so a path deep inside a fresh tree can be written in one call; trunc
	// replaces any earlier content.
	make_dirs(std::filesystem::path(p_path).parent_path().string());
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out << p_text;
}

void set_mtime(const std::string &p_path, int64_t p_seconds, uint32_t p_nanoseconds) {
	// The first entry is the access time, which UTIME_OMIT leaves as it is; the second sets the
	// modification time to the given seconds and nanoseconds.
	const timespec times[2] = { { 0, UTIME_OMIT },
		{ static_cast<time_t>(p_seconds), static_cast<long>(p_nanoseconds) } };
	// A fatal assertion here ends only this helper; the calling test goes on unless it checks for
	// the failure itself.
	ASSERT_EQ(::utimensat(AT_FDCWD, p_path.c_str(), times, 0), 0) << p_path;
}

std::map<std::string, size_t> thread_names() {
	std::map<std::string, size_t> names;
	// Each entry is one thread; its comm file holds the name with a trailing newline, which
	// getline drops.
	for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
		std::string name;
		std::getline(std::ifstream(entry.path() / "comm"), name);
		++names[name];
	}
	return names;
}

bool wait_until(const std::function<bool()> &p_condition, std::chrono::milliseconds p_timeout) {
	const auto deadline = std::chrono::steady_clock::now() + p_timeout;
	// The condition is checked before the clock, so one that already holds answers true even with
	// a zero timeout.
	while (!p_condition()) {
		if (std::chrono::steady_clock::now() >= deadline) {
			return false;
		}
		std::this_thread::sleep_for(1ms);
	}
	return true;
}

size_t thread_count() {
	size_t count = 0;
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
		++count;
	}
	return count;
}

namespace {

// One call yields both ends, which the private constructor splits, so the delegating constructor
// needs no second channel.
std::pair<WatchSender, WatchReceiver> fresh_channel() {
	return make_channel<WatchItem>();
}

} // namespace

Collected::Collected() : Collected(fresh_channel()) {}

Collected::Collected(std::pair<WatchSender, WatchReceiver> p_channel) :
	channel_sender(std::move(p_channel.first)), receiver(std::move(p_channel.second)) {}

FileWatcher::Sink Collected::sink() {
	// The lambda holds its own copy of the sender and no pointer to this object.
	return [sender = channel_sender](WatchItem p_item) { sender.send(std::move(p_item)); };
}

void Collected::drain() {
	// Empties the channel without blocking; an item that is not an event is taken as an error, and
	// both lists keep arrival order.
	while (auto item = receiver.try_receive()) {
		if (auto *event = std::get_if<WatchEvent>(&*item)) {
			events.push_back(std::move(*event));
		} else {
			errors.push_back(std::get<WatchError>(std::move(*item)));
		}
	}
}

bool Collected::wait_for(const std::function<bool(const Collected &)> &p_done, std::chrono::milliseconds p_timeout) {
	// The predicate sees everything drained so far; it is checked at least once, then every 2 ms
	// until the deadline.
	const auto deadline = std::chrono::steady_clock::now() + p_timeout;
	while (true) {
		drain();
		if (p_done(*this)) {
			return true;
		}
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(2ms);
	}
}

bool Collected::wait_for_path(const std::string &p_path, std::chrono::milliseconds p_timeout) {
	return wait_for([&](const Collected &p_c) { return p_c.saw(p_path); }, p_timeout);
}

bool Collected::saw(const std::string &p_path) const {
	// Events of any kind match, as long as one of their paths equals p_path by paths_equal.
	for (const WatchEvent &event : events) {
		for (const std::string &path : event.paths) {
			if (paths_equal(path, p_path)) {
				return true;
			}
		}
	}
	return false;
}

bool Collected::saw(WatchKind p_kind, const std::string &p_path) const {
	for (const WatchEvent &event : events) {
		if (event.kind != p_kind) {
			continue;
		}
		for (const std::string &path : event.paths) {
			if (paths_equal(path, p_path)) {
				return true;
			}
		}
	}
	return false;
}

bool same_paths(const PathSet &p_a, const PathSet &p_b) {
	// Equal sizes, plus each member of p_a found by p_b's own lookup, leave no member of either
	// set unmatched.
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (const std::string &path : p_a) {
		if (!p_b.contains(path)) {
			return false;
		}
	}
	return true;
}

std::unique_ptr<FileWatcher> start_watcher(const std::string &p_root, FileWatcher::Sink p_sink) {
	auto started = FileWatcher::start(p_root, std::move(p_sink));
	// EXPECT is used rather than ASSERT because gtest's fatal assertions only compile in functions
	// returning void; a failed start is reported with its error text, and the caller gets null.
	EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
	return started ? std::move(*started) : nullptr;
}

} // namespace corvane::test
