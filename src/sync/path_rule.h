// Which paths the watcher delivers are of interest, and how they are spelled for the rest of
// the sync. Pure functions, no thread rule of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// True for a path that is never reconciled: one whose file name has the extension "uid" or
// "import", or that has a component ".godot" or ".git" anywhere, also above the project.
bool is_ignored_path(std::string_view p_path);

// A path under the canonical root, spelled under the root instead (the watch runs on the
// canonical form, the editor knows the project by its root); other paths stay as they are.
std::string reroot_path(std::string_view p_path, std::string_view p_canonical_root, std::string_view p_root);

// Both steps: none for an ignored path, else the re-rooted path.
std::optional<std::string> accepted_path(
		std::string_view p_path, std::string_view p_canonical_root, std::string_view p_root);

} // namespace corvane
