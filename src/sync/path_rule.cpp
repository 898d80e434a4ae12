#include "sync/path_rule.h"

#include "sync/sync_paths.h"

namespace corvane {

namespace {

// Editor side files that follow their resource; their own changes mean nothing to the editor.
bool has_side_file_extension(std::string_view p_path) {
	const auto ext = path_extension(p_path);
	return ext && (*ext == "uid" || *ext == "import");
}

// The engine's cache and the repository: a flood of writes the editor has no use for.
bool has_private_directory(std::string_view p_path) {
	for (const PathComponent &c : path_components(p_path)) {
		if (c.kind == PathComponent::Kind::NORMAL && (c.text == ".godot" || c.text == ".git")) {
			return true;
		}
	}
	return false;
}

} // namespace

bool is_ignored_path(std::string_view p_path) {
	return has_side_file_extension(p_path) || has_private_directory(p_path);
}

std::string reroot_path(std::string_view p_path, std::string_view p_canonical_root, std::string_view p_root) {
	if (auto rest = path_below(p_path, p_canonical_root)) {
		return path_join(p_root, *rest);
	}
	return std::string(p_path);
}

std::optional<std::string> accepted_path(
		std::string_view p_path, std::string_view p_canonical_root, std::string_view p_root) {
	if (is_ignored_path(p_path)) {
		return std::nullopt;
	}
	return reroot_path(p_path, p_canonical_root, p_root);
}

} // namespace corvane
