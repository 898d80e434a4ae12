// Helpers for the sync tests: scratch directory trees that clean up after themselves, file
// writes with chosen modification times, and a collector of what a watcher sends.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sync/file_watcher.h"
#include "sync/sync_paths.h"
#include "sync/watch_item.h"

namespace corvane::test {

using namespace std::chrono_literals;

// Where scratch trees go: /dev/shm when it is there, else the system's temporary directory.
std::filesystem::path scratch_base();

// A fresh directory under the scratch base, removed with all it holds.
class TempTree {
public:
	TempTree();
	~TempTree();
	TempTree(const TempTree &) = delete;
	TempTree &operator=(const TempTree &) = delete;

	const std::string &path() const { return root; }
	// The path of a name below the tree ("a/b.txt").
	std::string operator/(const std::string &p_rest) const { return root + "/" + p_rest; }

private:
	std::string root;
};

// Writes the text to the file, creating missing directories on the way.
void write_file(const std::string &p_path, const std::string &p_text = "x");
void make_dirs(const std::string &p_path);
// Sets the file's modification time exactly.
void set_mtime(const std::string &p_path, int64_t p_seconds, uint32_t p_nanoseconds);
// The number of threads of this process.
size_t thread_count();
// The names of this process's threads, each with how many threads carry it.
std::map<std::string, size_t> thread_names();
// Polls the condition every millisecond until it holds or the timeout passes.
bool wait_until(const std::function<bool()> &p_condition, std::chrono::milliseconds p_timeout = 5000ms);

// What a watcher sent, gathered from its channel.
class Collected {
public:
	Collected();

	FileWatcher::Sink sink();
	WatchSender &sender() { return channel_sender; }

	// Takes in whatever arrived.
	void drain();
	// Drains until the predicate holds for the paths seen so far, or the timeout passes.
	bool wait_for(const std::function<bool(const Collected &)> &p_done, std::chrono::milliseconds p_timeout = 5000ms);
	bool wait_for_path(const std::string &p_path, std::chrono::milliseconds p_timeout = 5000ms);

	bool saw(const std::string &p_path) const;
	bool saw(WatchKind p_kind, const std::string &p_path) const;
	size_t error_count() const { return errors.size(); }
	const std::vector<WatchEvent> &event_list() const { return events; }

private:
	explicit Collected(std::pair<WatchSender, WatchReceiver> p_channel);

	WatchSender channel_sender;
	WatchReceiver receiver;
	std::vector<WatchEvent> events;
	std::vector<WatchError> errors;
};

// The same paths, compared as paths (a set's own == compares the spelling).
bool same_paths(const PathSet &p_a, const PathSet &p_b);

// Starts a watcher on the directory (a failure fails the test and answers null).
std::unique_ptr<FileWatcher> start_watcher(const std::string &p_root, FileWatcher::Sink p_sink);

} // namespace corvane::test
