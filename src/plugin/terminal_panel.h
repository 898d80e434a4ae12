// TerminalPanel: the editor plug-in that hosts the terminals in the editor: a tab strip in the
// bottom panel, another on its own main-screen tab, single terminals in editor docks, the
// command-palette commands, editor settings and shortcuts, the sync node and the export
// filter. The editor creates the one instance (the class is handed to it as an editor
// plug-in) and calls its virtual methods; commands and signal connections reach its
// registered methods by name.
//
// Main thread only; every entry point has exclusive use of the instance. The nodes the
// plug-in names are the engine's (they live in the editor's tree); the fields name them by
// instance id, so a node freed behind the plug-in's back reads as absent. The plug-in frees
// the nodes it made itself and removes the signal connections it made when it leaves the
// tree, so that it can enter it again, and holds one reference to the export filter from
// entering the tree to leaving it.
#pragma once

#include <cstdint>
#include <vector>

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
	godot::String _get_plugin_name() const;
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
	// The sync switch: adds the sync node when the setting is on and there is none, queues it
	// for freeing when the setting is off.
	void on_editor_settings_changed();
	void on_focus_changed(const godot::Variant &p_control);
	void on_title_changed(const godot::String &p_title, const godot::Variant &p_terminal);

	// The tab strip in the bottom panel and the one on the main screen.
	godot::ObjectHandle bottom_tabs;
	godot::ObjectHandle main_tabs;
	// The control that last got the focus outside both tab strips; the toggle gives it back.
	godot::ObjectHandle prev_focus;
	// A child of the plug-in while the sync setting is on.
	godot::ObjectHandle sync_node;
	godot::Ref export_plugin;
	// The terminals put into docks, in order of creation.
	std::vector<godot::ObjectHandle> dock_terminals;
	// Numbers the names of dock terminals while at least one is open.
	uint32_t dock_counter = 0;

private:
	// The bottom-panel toggle: hides the panel when the focus is in its terminals (and gives
	// the focus back), shows it and focuses its current terminal otherwise.
	void toggle_bottom_panel(GDExtensionObjectPtr p_viewport);
};

} // namespace corvane
