// The reconcile pass: brings the editor in line with the files that changed on disk.
#include "godot/editor_calls.h"
#include "sync/external_sync.h"

namespace corvane {

namespace {

// The seen-times map is pruned of deleted files once it holds more than this many entries.
constexpr size_t SEEN_PRUNE_THRESHOLD = 2049;

} // namespace

void ExternalSync::reconcile(PathSet p_changed) {
	// A change already handled (the same time, or a file still missing) is dropped.
	std::vector<std::string> fresh;
	for (const std::string &path : p_changed) {
		FileTime time = file_mtime(path);
		auto [entry, inserted] = seen_mtimes.try_emplace(path, time);
		if (!inserted) {
			if (entry->second == time) {
				continue;
			}
			entry->second = time;
		}
		fresh.push_back(path);
	}
	if (seen_mtimes.size() >= SEEN_PRUNE_THRESHOLD) {
		prune_seen(seen_mtimes);
	}
	if (fresh.empty()) {
		return;
	}
	godot::editor_file_system_scan_sources(godot::editor_get_resource_filesystem());
}

} // namespace corvane
