// Entering and leaving the editor, and the small virtual methods the editor asks of every
// plug-in. The handlers that entering connects are in terminal_panel_handlers.cpp.
#include "plugin/terminal_panel.h"

#include <utility>

#include "classes.h"
#include "godot/editor_plugin_calls.h"
#include "godot/engine_classes.h"
#include "godot/gui_classes.h"
#include "godot/object_calls.h"
#include "godot/scene_classes.h"
#include "plugin/editor_terminal.h"
#include "plugin/plugin_settings.h"

namespace corvane {

namespace {

// The bottom-panel terminals are never squeezed below this height.
constexpr godot::Vector2 BOTTOM_TABS_MIN_SIZE = { 0.0f, 300.0f };

void connect_to_self(GDExtensionObjectPtr p_source, std::string_view p_signal, GDExtensionObjectPtr p_self,
		std::string_view p_method, int64_t p_flags) {
	godot::object_connect(p_source, p_signal, godot::Callable(p_self, godot::StringName(p_method)), p_flags);
}

// Only a connection that is there: the engine reports the removal of a missing one.
void disconnect_from_self(GDExtensionObjectPtr p_source, std::string_view p_signal, GDExtensionObjectPtr p_self,
		std::string_view p_method) {
	const godot::Callable handler(p_self, godot::StringName(p_method));
	if (godot::object_is_connected(p_source, p_signal, handler)) {
		godot::object_disconnect(p_source, p_signal, handler);
	}
}

// The engine objects whose signals reach the plug-in's handlers while it is in the tree: its
// viewport's focus changes, its own saved scenes, the editor settings' changes.
void connect_handlers(GDExtensionObjectPtr p_self) {
	// Deferred: the handler runs after the engine has finished moving the focus.
	if (GDExtensionObjectPtr viewport = godot::node_get_viewport(p_self)) {
		connect_to_self(viewport, "gui_focus_changed", p_self, "on_focus_changed", godot::CONNECT_DEFERRED);
	}
	connect_to_self(p_self, "scene_saved", p_self, "on_scene_saved", godot::CONNECT_IMMEDIATE);
	if (const godot::RefHandle settings = godot::editor_settings()) {
		connect_to_self(
				settings.get(), "settings_changed", p_self, "on_editor_settings_changed", godot::CONNECT_IMMEDIATE);
	}
}

// Undoes connect_handlers, so that entering the tree again connects afresh rather than a
// second time, and no handler runs for a plug-in outside the tree.
void disconnect_handlers(GDExtensionObjectPtr p_self) {
	if (GDExtensionObjectPtr viewport = godot::node_get_viewport(p_self)) {
		disconnect_from_self(viewport, "gui_focus_changed", p_self, "on_focus_changed");
	}
	disconnect_from_self(p_self, "scene_saved", p_self, "on_scene_saved");
	if (const godot::RefHandle settings = godot::editor_settings()) {
		disconnect_from_self(settings.get(), "settings_changed", p_self, "on_editor_settings_changed");
	}
}

void add_palette_commands(GDExtensionObjectPtr p_self) {
	GDExtensionObjectPtr palette = godot::editor_get_command_palette();
	if (!palette) {
		return;
	}
	for (const CommandSpec &command : palette_commands_table()) {
		godot::command_palette_add_command(palette, godot::String(command.shown_name), godot::String(command.key),
				godot::Callable(p_self, godot::StringName(command.method)), godot::String("None"));
	}
}

void remove_palette_commands() {
	GDExtensionObjectPtr palette = godot::editor_get_command_palette();
	if (!palette) {
		return;
	}
	for (const CommandSpec &command : palette_commands_table()) {
		godot::command_palette_remove_command(palette, godot::String(command.key));
	}
}

// Takes the object out of a handle, leaving it empty: the live object, or null.
GDExtensionObjectPtr take(godot::ObjectHandle &r_handle) {
	return std::exchange(r_handle, godot::ObjectHandle()).get();
}

} // namespace

void TerminalPanel::_enter_tree() {
	GDExtensionObjectPtr self = get_owner();
	add_palette_commands(self);
	if (const godot::RefHandle settings = godot::editor_settings()) {
		register_editor_settings(settings.get());
		register_editor_shortcuts(settings.get());
	}

	GDExtensionObjectPtr bottom = godot::create_object(terminal_tabs_class());
	godot::control_set_custom_minimum_size(bottom, BOTTOM_TABS_MIN_SIZE);
	godot::editor_plugin_add_control_to_bottom_panel(self, bottom, godot::String(PLUGIN_NAME));
	bottom_tabs = godot::ObjectHandle::of(bottom);

	// Hidden until the user picks the plug-in's main-screen tab (_make_visible).
	GDExtensionObjectPtr main = godot::create_object(terminal_tabs_class());
	godot::control_set_v_size_flags(main, godot::SIZE_EXPAND_FILL);
	godot::control_set_h_size_flags(main, godot::SIZE_EXPAND_FILL);
	godot::canvas_item_set_visible(main, false);
	if (GDExtensionObjectPtr screen = godot::editor_get_main_screen()) {
		godot::node_add_child(screen, main);
	}
	main_tabs = godot::ObjectHandle::of(main);

	godot::node_set_process_shortcut_input(self, true);
	connect_handlers(self);
	on_editor_settings_changed();

	godot::Ref filter = godot::Ref::adopt(godot::create_object(export_plugin_class()));
	godot::editor_plugin_add_export_plugin(self, filter.get());
	export_plugin = std::move(filter);
}

void TerminalPanel::_exit_tree() {
	GDExtensionObjectPtr self = get_owner();
	disconnect_handlers(self);
	if (const godot::Ref filter = std::exchange(export_plugin, godot::Ref())) {
		godot::editor_plugin_remove_export_plugin(self, filter.get());
	}
	if (GDExtensionObjectPtr sync = take(sync_node)) {
		godot::node_queue_free(sync);
	}
	remove_palette_commands();
	// The strips and dock terminals go at once, so their shells are stopped before the
	// editor goes on; one that was freed meanwhile reads as absent and is not freed again.
	if (GDExtensionObjectPtr bottom = take(bottom_tabs)) {
		godot::editor_plugin_remove_control_from_bottom_panel(self, bottom);
		godot::object_free(bottom);
	}
	if (GDExtensionObjectPtr main = take(main_tabs)) {
		if (GDExtensionObjectPtr parent = godot::node_get_parent(main)) {
			godot::node_remove_child(parent, main);
		}
		godot::object_free(main);
	}
	for (godot::ObjectHandle &handle : std::exchange(dock_terminals, {})) {
		if (GDExtensionObjectPtr terminal = handle.get()) {
			godot::editor_plugin_remove_control_from_docks(self, terminal);
			godot::object_free(terminal);
		}
	}
}

godot::String TerminalPanel::_get_plugin_name() const {
	return godot::String(PLUGIN_NAME);
}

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

} // namespace corvane
