// The Terminal node: a Control that runs the user's shell in a pseudo-terminal, feeds its
// output into the emulator and draws the grid, reporting title, bell and exit through its
// signals.
//
// Main thread only; the engine calls every entry point with exclusive use of the node (the
// binding layer enforces it). The node owns its State, which exists from a successful start
// until the node is freed or a later start replaces it.
#pragma once

#include <cstdint>
#include <memory>

#include "godot/builtins.h"
#include "godot/class_db.h"

namespace corvane {

struct State;
struct StartRequest;

class Terminal : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "Terminal";

	// The constructor the engine's create callback runs (`init`).
	explicit Terminal(GDExtensionObjectPtr p_owner);
	~Terminal() override;

	bool is_exited() const;
	void on_editor_settings_changed();

	void ready();
	void process(double p_delta);
	void draw();
	void gui_input(GDExtensionConstTypePtr p_event);
	void notification(int32_t p_what);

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

private:
	// What the start takes from the properties and the engine.
	StartRequest start_request();
};

} // namespace corvane
