#include "plugin/terminal_panel.h"

#include "godot/gui_classes.h"
#include "plugin/editor_terminal.h"

namespace corvane {

// Entering and leaving the editor (commands, settings, shortcuts, the two tab strips, focus
// tracking, the sync switch and the export filter) is not built yet: the plug-in adds
// nothing to the editor so far.
void TerminalPanel::_enter_tree() {}
void TerminalPanel::_exit_tree() {}

// Not built yet: the shortcut that shows or hides the bottom-panel terminals.
void TerminalPanel::_shortcut_input(GDExtensionObjectPtr /*event*/) {}

godot::Ref TerminalPanel::_get_plugin_icon() const {
	if (godot::Ref icon = editor_icon("Terminal")) {
		return icon;
	}
	return editor_icon("Window");
}

void TerminalPanel::_make_visible(bool p_visible) {
	if (GDExtensionObjectPtr tabs = main_tabs.get()) {
		godot::canvas_item_set_visible(tabs, p_visible);
	}
}

// The command and signal handlers below are registered so that the editor reaches them by
// name; their work (dock terminals, the bottom-panel and main-screen commands, retitling and
// closing dock terminals, focus memory, the sync switch and saved-scene records) is not
// built yet, so each does nothing.
void TerminalPanel::cmd_new_dock_terminal() {}
void TerminalPanel::cmd_new_panel_terminal() {}
void TerminalPanel::cmd_new_main_terminal() {}
void TerminalPanel::on_exited(int64_t /*code*/, const godot::Variant & /*terminal*/) {}
void TerminalPanel::on_scene_saved(const godot::String & /*path*/) {}
void TerminalPanel::on_editor_settings_changed() {}
void TerminalPanel::on_focus_changed(const godot::Variant & /*control*/) {}
void TerminalPanel::on_title_changed(const godot::String & /*title*/, const godot::Variant & /*terminal*/) {}

} // namespace corvane
