#include "editor_project.h"

#include <filesystem>

#include "sync/external_sync.h"

namespace corvane::test {

namespace {

std::string made_dir(const TempTree &p_tree, const ProjectOptions &p_options) {
	// An empty below puts the project in a "project" subdirectory; the canonical result gives
	// real_dir its links resolved.
	std::string dir = p_tree / (p_options.below.empty() ? std::string("project") : p_options.below);
	make_dirs(dir);
	return canonical_or_same(dir);
}

std::string linked_dir(const TempTree &p_tree, const ProjectOptions &p_options, const std::string &p_real) {
	if (!p_options.through_link) {
		return p_real;
	}
	// The link sits in the tree as "link" and becomes the path the engine is given.
	const std::string link = p_tree / "link";
	std::filesystem::create_directory_symlink(p_real, link);
	return link;
}

standin::EngineConfig editor_config(const ProjectOptions &p_options, const std::string &p_dir) {
	standin::EngineConfig cfg;
	cfg.editor = p_options.editor;
	cfg.project_dir = p_dir;
	cfg.methods_added_in_4_7 = p_options.methods_added_in_4_7;
	return cfg;
}

} // namespace

EditorProject::EditorProject(ProjectOptions p_options) :
	real_project_dir(made_dir(tree, p_options)), project_dir(linked_dir(tree, p_options, real_project_dir)),
	binding(editor_config(p_options, project_dir)) {}

std::vector<std::string> EditorProject::warnings() {
	std::vector<std::string> out;
	for (const standin::LogLine &line : engine().log()) {
		if (line.kind == standin::LogLine::Kind::WARNING) {
			out.push_back(line.description);
		}
	}
	return out;
}

std::vector<std::string> EditorProject::take_calls() {
	// Hands back the recorded calls and leaves the list empty for the next look.
	return std::exchange(world().calls, {});
}

} // namespace corvane::test
