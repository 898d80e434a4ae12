// The sync node's whole state: the watch of the project directory, the paths waiting for the
// debounce, the records of handled and saved modification times, the work held back for a
// retry, and the library map.
//
// Threads: the watcher's thread only feeds the channel; everything here runs on the engine's
// main thread (`poll` from the node's `_process`, `record_saved` from the plug-in).
// Ownership: the record owns the watcher, the channel's receiving end and every table; it is
// dropped watcher first, so the watcher's thread has ended before anything else goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sync/file_watcher.h"
#include "sync/library_map.h"
#include "sync/mtime.h"
#include "sync/sync_paths.h"
#include "sync/watch_item.h"

namespace corvane {

// Seconds after the last accepted path before the pending paths are handed over.
inline constexpr double DEBOUNCE_SECONDS = 0.2;
// Seconds between passes while work is held back.
inline constexpr double RETRY_SECONDS = 0.5;

struct ExternalSync {
	// The record as `_ready` builds it: `root` is the engine's global form of "res://",
	// `canonical_root` its canonical form (or a copy of it). The library map starts empty.
	ExternalSync(std::unique_ptr<FileWatcher> p_watcher, WatchReceiver p_receiver, std::string p_root,
			std::string p_canonical_root);
	~ExternalSync();
	ExternalSync(const ExternalSync &) = delete;
	ExternalSync &operator=(const ExternalSync &) = delete;

	// Drains the channel and runs at most one reconcile pass: when the debounce of the
	// pending paths has run out, or, with nothing pending, when the retry timer has while
	// work is held back. Never blocks; with nothing to do it is a few comparisons.
	void poll(double p_delta);

	// The two halves of `poll`. `drain` takes everything the watcher sent so far into
	// `pending`; `due_pass` counts the timers down and gives the paths of the pass to run
	// this frame (the pending set, or an empty set for a retry), or none.
	void drain();
	std::optional<PathSet> due_pass(double p_delta);

	// One delivered path through the filter and re-rooting into `pending`.
	void accept_path(std::string_view p_path);

	// Work held back that a retry looks at again (shader refreshes never wait).
	bool has_waiting_work() const;

	// The pass that brings the editor in line with the changed files (a set taken over from
	// `pending`, or empty for a retry): rescan, extension reloads, scene reloads, script
	// reloads, shader editor refreshes, the editor's own dialog, and focus put back. What it
	// cannot do now stays in the waiting sets for the next pass.
	void reconcile(PathSet p_changed);
	// The step of the pass that asks the editor for its own external-change dialog, for the
	// changed project file and the changed scenes that have unsaved edits.
	void present_scene_dialog();

	std::unique_ptr<FileWatcher> watcher;
	WatchReceiver receiver;
	std::string root;
	std::string canonical_root;
	PathSet pending;
	MtimeMap seen_mtimes;
	MtimeMap saved_mtimes;
	PathSet script_changes;
	PathSet script_conflicts;
	PathSet scene_conflicts;
	PathSet scene_prompts;
	PathSet shader_changes;
	LibraryMap library_map;
	double debounce = 0.0;
	double retry_timer = 0.0;
	bool project_changed = false;
	bool watch_error_reported = false;
};

// What `_ready` does: the root from the engine, its canonical form, the channel, the watcher
// and the library map. None when "res://" has no global form or the watch cannot start.
std::unique_ptr<ExternalSync> start_external_sync();

// The editor saved a scene (its resource path): remember the file's time right after the
// save, so that the change the watcher reports is known as the editor's own. Without a sync
// state nothing happens.
void record_saved(ExternalSync *p_sync, std::string_view p_scene_path);

// The canonical form of a directory (absolute, links resolved), or a copy when there is none.
std::string canonical_or_same(const std::string &p_path);

} // namespace corvane
