// TerminalPanel: the editor plug-in that hosts the terminals in the editor. The editor
// creates the one instance (the class is handed to it as an editor plug-in) and calls its
// virtual methods; commands and signal connections reach its registered methods by name.
//
// Main thread only; every entry point has exclusive use of the instance. The nodes the
// plug-in names are the engine's; the fields name them by instance id.
#pragma once

#include <cstdint>

#include "godot/builtins.h"
#include "godot/class_db.h"
#include "godot/object_handle.h"
#include "godot/ref.h"

namespace corvane {

class TerminalPanel : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalPanel";
	explicit TerminalPanel(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// Virtual methods the editor asks of every plug-in.
	void _ready() {}
	void _enter_tree();
	void _exit_tree();
	void _shortcut_input(GDExtensionObjectPtr p_event);
	bool _has_main_screen() const { return true; }
	// The main-screen tab's name, by which the plug-in also selects it.
	godot::String _get_plugin_name() const { return godot::String("Terminal"); }
	// The editor icon "Terminal", else "Window", else none.
	godot::Ref _get_plugin_icon() const;
	// Shows or hides the main-screen tab strip with the main-screen tab.
	void _make_visible(bool p_visible);

	// Registered methods, reached from the command palette and from signals.
	void cmd_new_dock_terminal();
	void cmd_new_panel_terminal();
	void cmd_new_main_terminal();
	void on_exited(int64_t p_code, const godot::Variant &p_terminal);
	void on_scene_saved(const godot::String &p_path);
	void on_editor_settings_changed();
	void on_focus_changed(const godot::Variant &p_control);
	void on_title_changed(const godot::String &p_title, const godot::Variant &p_terminal);

	// The tab strip in the bottom panel and the one on the main screen.
	godot::ObjectHandle bottom_tabs;
	godot::ObjectHandle main_tabs;
};

} // namespace corvane
