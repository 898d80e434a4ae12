#include "terminal/terminal.h"

#include "terminal/state.h"

namespace corvane {

Terminal::Terminal(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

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

void Terminal::ready() {}

void Terminal::process(double /*delta*/) {}

void Terminal::draw() {}

void Terminal::gui_input(GDExtensionConstTypePtr /*event*/) {}

void Terminal::notification(int32_t /*what*/) {}

} // namespace corvane
