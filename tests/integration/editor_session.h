// The stand-in editor with the real add-on on a scratch project: the editor settings a test
// stores before the editor starts, the plug-in started as the editor starts it, shells that
// are scripts noting their process id and waiting for a stop file, and the editor's parts
// (bottom panel, main screen, docks, palette) as the stand-in keeps them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "standin/editor_host.h"
#include "terminal_fixture.h"

namespace corvane_test {

// A project directory in a scratch place: the add-on's folder holds the built library (a link
// to the build's bin folder) and an extension file of the test's own, and a "shells" folder
// holds the shell scripts.
class ScratchProject {
public:
	ScratchProject();
	~ScratchProject();
	ScratchProject(const ScratchProject &) = delete;
	ScratchProject &operator=(const ScratchProject &) = delete;

	const std::filesystem::path &dir() const { return project; }
	// Writes a file below the project (folders made as needed).
	void write(const std::string &p_name, const std::string &p_text) const;
	void remove(const std::string &p_name) const;
	// The add-on's extension file as the build writes it.
	static std::string built_extension_file();

private:
	std::filesystem::path scratch;
	std::filesystem::path project;
};

class EditorSession {
public:
	explicit EditorSession(standin::EditorParts p_parts = {});
	~EditorSession();

	standin::Engine &engine() { return world.engine(); }
	TerminalWorld &terminals() { return world; }
	const ScratchProject &project() const { return scratch_project; }

	// Starts the editor's plug-ins (the plug-in enters the tree); the plug-in's id.
	standin::ObjectId start();
	standin::ObjectId panel() const { return panel_id; }

	// A script shell named "zsh" in a folder of its own, which notes its process id, prints
	// the title (when one is given) and waits for its stop file; set as the shell setting.
	// The folder's path.
	std::string use_shell(const std::string &p_folder, const std::string &p_title = "");
	std::optional<int> shell_pid(const std::string &p_folder);
	void stop_shell(const std::string &p_folder);

	// A setting as the editor holds it, or nothing.
	std::optional<standin::Value> setting(const std::string &p_key);

	// The editor's bottom-panel tab strip and main-screen tab strip, and the terminals in a
	// strip's terminal area.
	standin::ObjectId bottom_tabs();
	standin::ObjectId main_tabs();
	std::vector<standin::ObjectId> strip_terminals(standin::ObjectId p_strip);
	// The plug-in's SyncNode children.
	std::vector<standin::ObjectId> sync_nodes();
	// The controls in docks, with their slots.
	std::vector<standin::DockedControl> docks() { return standin::docked_controls(engine()); }

	// A key event with Ctrl or Meta, pressed (or an echo), delivered as the engine delivers
	// input; whether something handled it.
	bool press(int64_t p_keycode, bool p_ctrl, bool p_meta, bool p_echo = false);
	// A focusable button in the editor's base control.
	standin::ObjectId make_focusable_button();

	bool step_until(const std::function<bool()> &p_done) { return world.step_until(p_done); }
	void step() { engine().step_frame(0.016); }
	std::vector<std::string> errors() const { return world.errors(); }

private:
	ScratchProject scratch_project;
	TerminalWorld world;
	standin::ObjectId panel_id = 0;
};

} // namespace corvane_test
