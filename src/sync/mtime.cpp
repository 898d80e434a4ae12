#include "sync/mtime.h"

#include <sys/stat.h>

#include <string>

namespace corvane {

namespace {

constexpr int64_t NANOS_PER_SECOND = 1'000'000'000;

bool exists(const std::string &p_path) {
	struct stat st {};
	return p_path.find('\0') == std::string::npos && ::stat(p_path.c_str(), &st) == 0;
}

} // namespace

FileTime file_mtime(std::string_view p_path) {
	const std::string path(p_path);
	struct stat st {};
	if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
		return std::nullopt;
	}
	int64_t seconds = st.st_mtim.tv_sec;
	int64_t nanos = st.st_mtim.tv_nsec;
	// A time before the epoch may come with a negative nanosecond part.
	if (nanos < 0) {
		seconds -= 1;
		nanos += NANOS_PER_SECOND;
	}
	if (nanos < 0 || nanos >= NANOS_PER_SECOND) {
		return std::nullopt;
	}
	return Mtime{ seconds, static_cast<uint32_t>(nanos) };
}

void prune_seen(MtimeMap &r_seen) {
	std::erase_if(r_seen, [](const auto &p_entry) { return !exists(p_entry.first); });
}

void retain_unsaved(PathSet &r_set, const PathSet &p_unsaved, bool &r_removed) {
	if (std::erase_if(r_set, [&](const std::string &p_path) { return !p_unsaved.contains(p_path); }) > 0) {
		r_removed = true;
	}
}

bool is_unsaved_conflict(const PathSet &p_unsaved, const MtimeMap &p_seen, std::string_view p_path) {
	if (!p_unsaved.contains(p_path)) {
		return false;
	}
	const auto it = p_seen.find(p_path);
	return it != p_seen.end() && it->second == file_mtime(p_path);
}

} // namespace corvane
