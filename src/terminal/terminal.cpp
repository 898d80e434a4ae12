#include "terminal/terminal.h"

#include "terminal/state.h"

namespace corvane {

Terminal::Terminal(GDExtensionObjectPtr owner) : godot::Instance(owner) {}

Terminal::~Terminal() = default;

bool Terminal::is_exited() const {
	return !state || state->child_exited;
}

void Terminal::on_editor_settings_changed() {
	// Settings only matter to a running terminal.
	if (!state) {
		return;
	}
}

void Terminal::_ready() {}

void Terminal::_process(double /*delta*/) {}

void Terminal::_draw() {}

void Terminal::_gui_input(GDExtensionConstTypePtr /*event*/) {}

void Terminal::_notification(int32_t /*what*/) {}

} // namespace corvane
