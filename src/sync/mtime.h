// Modification times as the sync reads and remembers them, and the small rules built on
// them: which changes were already handled, and which scripts clash with their files.
// Main thread only (like every part of the sync but the watcher); no engine calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sync/sync_paths.h"

namespace corvane {

struct Mtime {
	int64_t seconds = 0;
	uint32_t nanoseconds = 0; // always 0 to 999,999,999
	bool operator==(const Mtime &) const = default;
};

// A file's time, or none when its status cannot be read. Two absent times are equal (a file
// still missing is not handled twice); times are only compared for equality.
using FileTime = std::optional<Mtime>;

// The path's modification time (following links); none when the file is gone, unreadable,
// the path holds a NUL byte, or the file system reports nanoseconds out of range.
FileTime file_mtime(std::string_view p_path);

using MtimeMap = PathMap<FileTime>;

// Drops the entries whose file no longer exists, whatever time they record.
void prune_seen(MtimeMap &r_seen);

// Keeps in the set only the paths the unsaved set holds; sets the flag when one was removed
// and never clears it.
void retain_unsaved(PathSet &r_set, const PathSet &p_unsaved, bool &r_removed);

// The script has unsaved edits and its file is still the version whose change was handled.
bool is_unsaved_conflict(const PathSet &p_unsaved, const MtimeMap &p_seen, std::string_view p_path);

} // namespace corvane
