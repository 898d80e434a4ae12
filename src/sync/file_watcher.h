// A recursive watch of one directory tree on Linux (inotify), run on a thread of its own.
//
// Threads: `start` and the destructor run on the owner's thread; everything else runs on the
// watcher's thread, which hands each event and each error to the sink as it occurs and
// touches nothing else. The sink is called only from the watcher's thread.
//
// What it watches: the root and every directory below it that is not a symbolic link. `start`
// walks the tree and adds every watch before it returns (a few milliseconds for a project of
// a thousand directories, about 0.1 s for twenty thousand), so no change made after it
// returns can fall between two watches; errors of that walk reach the sink from the
// watcher's thread like any other. A directory created (or moved in) later is
// watched as soon as its event is read, and whatever it already holds by then is reported as
// created, so a tree unpacked in one go is reported whole. Directories named ".git" or ".godot"
// below the root are not descended into: nothing under them is ever reconciled. A directory
// moved away or deleted is forgotten. When the kernel's event queue overflows, an error is
// sent and the tree is walked again: directories whose creation was lost are watched from then
// on and reported with all they hold, and every file or directory whose status changed since
// the queue was last found empty (a little earlier, for coarse file times) is reported as
// modified, so that no change whose event was lost goes unseen; the sync holds each against
// the time it last handled. Reaching the kernel's limit on watches is sent as an error too.
//
// Ownership: the watcher owns its inotify descriptor, its wake-up descriptor, its thread and
// the sink. Dropping it wakes the thread, waits for it to end and closes both descriptors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "result.h"
#include "sync/watch_item.h"

namespace corvane {

// The name the watcher's thread carries (as /proc and debuggers show it), so that it can be
// told from the engine's own threads.
inline constexpr const char *WATCHER_THREAD_NAME = "corvane-watch";

// How far before the last moment the watcher knew of every change the walk after an overflow
// looks for changes: file systems that keep times in whole seconds (or FAT's two), the
// kernel's coarse clock, and a write that had begun before that moment and ended after it.
inline constexpr int64_t WATCH_OVERFLOW_SLACK_SECONDS = 2;

class FileWatcher {
public:
	using Sink = std::function<void(WatchItem)>;

	// Watches `root` (an existing directory) recursively; fails when the root cannot be
	// watched or the thread cannot be started.
	static Result<std::unique_ptr<FileWatcher>, std::string> start(const std::string &p_root, Sink p_sink);

	~FileWatcher();
	FileWatcher(const FileWatcher &) = delete;
	FileWatcher &operator=(const FileWatcher &) = delete;

	struct Loop; // the watcher thread's own state

private:
	FileWatcher() = default;

	std::unique_ptr<Loop> loop;
	int wake_fd = -1;
	std::atomic<bool> stopping{ false };
	std::thread thread;
};

} // namespace corvane
