// A scratch project directory with the binding layer set up against a stand-in engine in
// this process, which runs as the editor on that project.
#pragma once

#include <string>
#include <vector>

#include "engine_binding.h"
#include "standin/editor_world.h"
#include "sync_test_support.h"

namespace corvane::test {

struct ProjectOptions {
	bool editor = true;
	// Where the project lies below the scratch directory ("" for the directory itself).
	std::string below;
	// The engine knows the project by a symbolic link to its directory.
	bool through_link = false;
	// false: an engine without the 4.7 editor's queries of unsaved scenes and scripts and its
	// reload of open scripts, as Godot 4.6 is.
	bool methods_added_in_4_7 = true;
};

class EditorProject {
public:
	explicit EditorProject(ProjectOptions p_options = {});
	explicit EditorProject(bool p_editor) : EditorProject(ProjectOptions{ p_editor, {}, false }) {}

	standin::Engine &engine() { return binding.engine(); }
	standin::EditorWorld &world() { return standin::editor_world(engine()); }
	// The project directory (the engine's res://).
	const std::string &dir() const { return project_dir; }
	// The directory itself, links resolved.
	const std::string &real_dir() const { return real_project_dir; }
	std::string operator/(const std::string &p_rest) const { return project_dir + "/" + p_rest; }

	// Warnings the add-on printed, in order.
	std::vector<std::string> warnings();
	// The calls recorded since the last look, and forgets them.
	std::vector<std::string> take_calls();

private:
	TempTree tree;
	std::string real_project_dir;
	std::string project_dir;
	corvane_test::EngineBinding binding;
};

} // namespace corvane::test
