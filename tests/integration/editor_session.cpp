#include "editor_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace corvane_test {

namespace fs = std::filesystem;

namespace {

// Same as config(true), but with the scratch folder as the project directory instead of the built
// project.
standin::EngineConfig editor_config(const fs::path &p_project) {
	standin::EngineConfig cfg = config(true);
	cfg.project_dir = p_project;
	return cfg;
}

} // namespace

ScratchProject::ScratchProject() {
	// A memory file system where there is one: the sync node watches the project.
	const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") :
																							fs::temp_directory_path();
	std::string pattern = (base / "corvane-editor-XXXXXX").string();
	// mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the directory.
	// On failure the test is marked failed, but construction goes on with the unchanged pattern.
	if (::mkdtemp(pattern.data()) == nullptr) {
		ADD_FAILURE() << "mkdtemp failed";
	}
	scratch = pattern;
	project = scratch / "project";
	const fs::path addon = project / "addons" / "corvane";
	fs::create_directories(addon);
	// The bin folder is linked, not copied, so the project loads the library the build just
	// produced.
	fs::create_directory_symlink(fs::absolute(fs::path(CORVANE_ADDON_FILE).parent_path() / "bin"), addon / "bin");
	write("addons/corvane/corvane.gdextension", built_extension_file());
}

ScratchProject::~ScratchProject() {
	// Errors during removal are swallowed, so the destructor never throws.
	std::error_code ignored;
	fs::remove_all(scratch, ignored);
}

void ScratchProject::write(const std::string &p_name, const std::string &p_text) const {
	fs::create_directories((project / p_name).parent_path());
	// The temporary stream flushes and closes at the end of the statement, so the file is complete
	// once write returns. An existing file is truncated.
	std::ofstream(project / p_name) << p_text;
}

void ScratchProject::remove(const std::string &p_name) const {
	fs::remove(project / p_name);
}

std::string ScratchProject::built_extension_file() {
	std::ifstream in(CORVANE_ADDON_FILE);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

EditorSession::EditorSession(standin::EditorParts p_parts) : world(editor_config(scratch_project.dir())) {
	standin::set_editor_parts(engine(), p_parts);
}

EditorSession::~EditorSession() = default;

standin::ObjectId EditorSession::start() {
	const std::vector<standin::ObjectId> plugins = engine().start_editor_plugins();
	// An editor session expects exactly one plug-in. With none, 0 is stored as the panel id.
	EXPECT_EQ(plugins.size(), 1u);
	panel_id = plugins.empty() ? 0 : plugins.front();
	return panel_id;
}

std::string EditorSession::use_shell(const std::string &p_folder, const std::string &p_title) {
	const std::string path = world.waiting_shell(p_folder, p_title);
	engine().set_editor_setting("corvane/terminal/shell", standin::Value(path));
	return fs::path(path).parent_path().string();
}

std::optional<int> EditorSession::shell_pid(const std::string &p_folder) {
	return world.waiting_shell_pid(p_folder);
}

void EditorSession::stop_shell(const std::string &p_folder) {
	world.stop_waiting_shell(p_folder);
}

std::optional<standin::Value> EditorSession::setting(const std::string &p_key) {
	return engine().editor_setting(p_key);
}

standin::ObjectId EditorSession::bottom_tabs() {
	for (const standin::BottomPanelItem &item : standin::bottom_panel_items(engine())) {
		if (engine().class_of(item.control) == "TerminalTabs") {
			return item.control;
		}
	}
	return 0;
}

standin::ObjectId EditorSession::main_tabs() {
	for (standin::ObjectId child : engine().children_of(standin::editor_main_screen(engine()))) {
		if (engine().class_of(child) == "TerminalTabs") {
			return child;
		}
	}
	return 0;
}

std::vector<standin::ObjectId> EditorSession::strip_terminals(standin::ObjectId p_strip) {
	// The strip: header row, then the body whose first child is the terminal area.
	const std::vector<standin::ObjectId> top = engine().children_of(p_strip);
	// Any other shape returns an empty list rather than guessing which child is the body.
	if (top.size() != 2) {
		return {};
	}
	const std::vector<standin::ObjectId> body = engine().children_of(top[1]);
	return body.empty() ? std::vector<standin::ObjectId>{} : engine().children_of(body[0]);
}

std::vector<standin::ObjectId> EditorSession::sync_nodes() {
	std::vector<standin::ObjectId> out;
	for (standin::ObjectId child : engine().children_of(panel_id)) {
		if (engine().class_of(child) == "SyncNode") {
			out.push_back(child);
		}
	}
	return out;
}

bool EditorSession::press(int64_t p_keycode, bool p_ctrl, bool p_meta, bool p_echo) {
	standin::KeyEventSpec key;
	key.keycode = p_keycode;
	key.echo = p_echo;
	key.mods.ctrl = p_ctrl;
	key.mods.meta = p_meta;
	return engine().push_input(engine().make_key_event(key));
}

standin::ObjectId EditorSession::make_focusable_button() {
	const standin::ObjectId button = engine().instantiate("Button");
	engine().add_to_tree(button, engine().base_control());
	standin::CallError err;
	engine().call(button, "set_focus_mode", { standin::Value(int64_t(2)) }, &err);
	return button;
}

} // namespace corvane_test
