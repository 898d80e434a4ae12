// The Terminal node: a Control that runs the user's shell in a pseudo-terminal.
#pragma once

#include <cstdint>
#include <memory>

#include "godot/builtins.h"
#include "godot/class_db.h"

namespace corvane {

struct State;

class Terminal : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "Terminal";

	// The constructor the engine's create callback runs (`init`).
	explicit Terminal(GDExtensionObjectPtr owner);
	~Terminal() override;

	bool is_exited() const;
	void on_editor_settings_changed();

	void _ready();
	void _process(double delta);
	void _draw();
	void _gui_input(GDExtensionConstTypePtr event);
	void _notification(int32_t what);

	// Properties; the setters only store.
	godot::String shell;
	godot::String working_directory;
	int32_t font_size = 14;
	uint32_t scrollback = 1000;
	int32_t color_scheme = 0;
	bool ligatures = true;
	bool login_shell = true;
	bool run_in_editor = false;

	std::unique_ptr<State> state;
};

} // namespace corvane
