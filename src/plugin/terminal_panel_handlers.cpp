// What the plug-in does after entering the editor: the three commands, the dock terminals and
// their titles and exits, the memory of the last focused control and the bottom-panel toggle,
// the sync switch and the relay of saved scenes to the sync.
#include <algorithm>
#include <optional>

#include "classes.h"
#include "godot/editor_plugin_calls.h"
#include "godot/engine_classes.h"
#include "godot/gui_classes.h"
#include "godot/input_events.h"
#include "godot/object_calls.h"
#include "godot/scene_classes.h"
#include "plugin/editor_terminal.h"
#include "plugin/plugin_settings.h"
#include "plugin/terminal_panel.h"
#include "plugin/terminal_tabs.h"
#include "sync/sync_node.h"
#include "terminal/shortcuts.h"
#include "terminal/terminal.h"

namespace corvane {

namespace {

constexpr godot::Vector2 DOCK_TERMINAL_MIN_SIZE = { 200.0f, 150.0f };

// Whether the ancestor is one of the node's parents (a node is not inside itself).
bool is_inside(GDExtensionObjectPtr p_node, GDExtensionObjectPtr p_ancestor) {
	for (GDExtensionObjectPtr parent = godot::node_get_parent(p_node); parent;
			parent = godot::node_get_parent(parent)) {
		if (parent == p_ancestor) {
			return true;
		}
	}
	return false;
}

// The live object a signal argument holds when it is of the class; null otherwise.
GDExtensionObjectPtr live_of_class(const godot::Variant &p_value, std::string_view p_class) {
	GDExtensionObjectPtr object = godot::live_object_of(p_value);
	return object && godot::object_is_class(object, p_class) ? object : nullptr;
}

GDExtensionObjectPtr live_terminal(const godot::Variant &p_value) {
	return live_of_class(p_value, Terminal::CLASS_NAME);
}

std::optional<int64_t> integer_setting(GDExtensionObjectPtr p_settings, const char *p_key) {
	const godot::Variant value = godot::editor_settings_get(p_settings, p_key);
	if (value.type() != GDEXTENSION_VARIANT_TYPE_INT) {
		return std::nullopt;
	}
	return value.as_int();
}

std::optional<bool> boolean_setting(GDExtensionObjectPtr p_settings, const char *p_key) {
	const godot::Variant value = godot::editor_settings_get(p_settings, p_key);
	if (value.type() != GDEXTENSION_VARIANT_TYPE_BOOL) {
		return std::nullopt;
	}
	return value.as_bool();
}

// Runs a body on the tab strip behind the object with exclusive use of it, as the engine's
// calls into the strip do; nothing when the object is no tab strip or the strip is busy.
template <typename Body>
void with_tab_strip(GDExtensionObjectPtr p_tabs, Body &&p_body) {
	auto *strip = static_cast<TerminalTabs *>(godot::instance_of(p_tabs, terminal_tabs_class()));
	if (!strip) {
		return;
	}
	godot::InstanceUse use(*strip, godot::Use::EXCLUSIVE);
	if (use.ok()) {
		p_body(*strip);
	}
}

void add_terminal_to(GDExtensionObjectPtr p_tabs) {
	with_tab_strip(p_tabs, [](TerminalTabs &p_strip) { p_strip.add_terminal(); });
}

// The tab container a docked control sits in, and the node directly below it on the way up
// from the control (the control itself when it is the container's child).
struct DockTab {
	GDExtensionObjectPtr container = nullptr;
	GDExtensionObjectPtr tab_control = nullptr;
};

DockTab find_dock_tab(GDExtensionObjectPtr p_node) {
	GDExtensionObjectPtr below = p_node;
	for (GDExtensionObjectPtr parent = godot::node_get_parent(p_node); parent;
			parent = godot::node_get_parent(parent)) {
		if (godot::object_is_class(parent, "TabContainer")) {
			return { parent, below };
		}
		below = parent;
	}
	return {};
}

} // namespace

void TerminalPanel::cmd_new_dock_terminal() {
	const std::string name = next_dock_terminal_name(!dock_terminals.empty(), dock_counter, default_title());
	GDExtensionObjectPtr terminal = make_editor_terminal(get_owner());
	if (!terminal) {
		return;
	}
	godot::node_set_name(terminal, godot::String(name));
	godot::control_set_custom_minimum_size(terminal, DOCK_TERMINAL_MIN_SIZE);
	std::optional<int64_t> slot_setting;
	if (const godot::RefHandle settings = godot::editor_settings()) {
		slot_setting = integer_setting(settings.get(), DOCK_SLOT_SETTING_KEY);
	}
	godot::editor_plugin_add_control_to_dock(get_owner(), dock_slot_from_setting(slot_setting), terminal);
	godot::object_call_deferred(terminal, "grab_focus");
	dock_terminals.push_back(godot::ObjectHandle::of(terminal));
}

void TerminalPanel::cmd_new_panel_terminal() {
	GDExtensionObjectPtr tabs = bottom_tabs.get();
	if (!tabs) {
		return;
	}
	add_terminal_to(tabs);
	godot::editor_plugin_make_bottom_panel_item_visible(get_owner(), tabs);
}

void TerminalPanel::cmd_new_main_terminal() {
	GDExtensionObjectPtr tabs = main_tabs.get();
	if (!tabs) {
		return;
	}
	// The switch comes at the end of the frame, after the terminal is in place, so the strip
	// shows with a tab and opens none of its own.
	if (GDExtensionObjectPtr editor = godot::editor_interface()) {
		godot::object_call_deferred(editor, "set_main_screen_editor", godot::Variant(godot::String(PLUGIN_NAME)));
	}
	add_terminal_to(tabs);
}

void TerminalPanel::on_exited(int64_t /*code*/, const godot::Variant &p_terminal) {
	GDExtensionObjectPtr terminal = live_terminal(p_terminal);
	if (!terminal) {
		return;
	}
	godot::editor_plugin_remove_control_from_docks(get_owner(), terminal);
	const uint64_t id = godot::object_instance_id(terminal);
	std::erase_if(dock_terminals, [id](const godot::ObjectHandle &p_handle) { return p_handle.instance_id() == id; });
	godot::object_free(terminal);
}

void TerminalPanel::on_scene_saved(const godot::String &p_path) {
	GDExtensionObjectPtr node = sync_node.get();
	if (!node) {
		return;
	}
	auto *sync = static_cast<SyncNode *>(godot::instance_of(node, sync_node_class()));
	if (!sync) {
		return;
	}
	godot::InstanceUse use(*sync, godot::Use::EXCLUSIVE);
	if (use.ok()) {
		sync->record_saved(p_path.utf8());
	}
}

void TerminalPanel::on_editor_settings_changed() {
	std::optional<bool> setting;
	if (const godot::RefHandle settings = godot::editor_settings()) {
		setting = boolean_setting(settings.get(), SYNC_SETTING_KEY);
	} else {
		// Without editor settings the sync stays on.
		setting = true;
	}
	if (sync_enabled_from_setting(setting)) {
		// A node freed behind the plug-in's back counts as none.
		if (!sync_node.get()) {
			GDExtensionObjectPtr node = godot::create_object(sync_node_class());
			godot::node_add_child(get_owner(), node);
			sync_node = godot::ObjectHandle::of(node);
		}
		return;
	}
	if (GDExtensionObjectPtr node = std::exchange(sync_node, godot::ObjectHandle()).get()) {
		godot::node_queue_free(node);
	}
}

void TerminalPanel::on_focus_changed(const godot::Variant &p_control) {
	GDExtensionObjectPtr control = live_of_class(p_control, "Control");
	if (!control) {
		return;
	}
	for (const godot::ObjectHandle *strip : { &bottom_tabs, &main_tabs }) {
		GDExtensionObjectPtr tabs = strip->get();
		if (tabs && is_inside(control, tabs)) {
			return;
		}
	}
	prev_focus = godot::ObjectHandle::of(control);
}

void TerminalPanel::on_title_changed(const godot::String &p_title, const godot::Variant &p_terminal) {
	GDExtensionObjectPtr terminal = live_terminal(p_terminal);
	if (!terminal || p_title.utf8().empty()) {
		return;
	}
	if (const DockTab tab = find_dock_tab(terminal); tab.container) {
		if (godot::object_is_class(tab.tab_control, "Control")) {
			const int64_t index = godot::tab_container_get_tab_idx_from_control(tab.container, tab.tab_control);
			if (index >= 0) {
				godot::tab_container_set_tab_title(tab.container, index, p_title);
			}
		}
		return;
	}
	// A floating dock has a window of its own; the editor's main window keeps its title.
	GDExtensionObjectPtr base = godot::editor_base_control();
	GDExtensionObjectPtr editor_window = base ? godot::node_get_window(base) : nullptr;
	GDExtensionObjectPtr window = godot::node_get_window(terminal);
	if (window && window != editor_window) {
		godot::window_set_title(window, p_title);
	}
}

void TerminalPanel::_shortcut_input(GDExtensionObjectPtr p_event) {
	if (!p_event || !godot::input_event_is_pressed(p_event) || godot::input_event_is_echo(p_event) ||
			!shortcut_matches(TOGGLE_SHORTCUT, p_event)) {
		return;
	}
	GDExtensionObjectPtr viewport = godot::node_get_viewport(get_owner());
	toggle_bottom_panel(viewport);
	// Handled even without a bottom panel: the key is the plug-in's.
	if (viewport) {
		godot::viewport_set_input_as_handled(viewport);
	}
}

void TerminalPanel::toggle_bottom_panel(GDExtensionObjectPtr p_viewport) {
	GDExtensionObjectPtr tabs = bottom_tabs.get();
	if (!tabs) {
		return;
	}
	GDExtensionObjectPtr focus = p_viewport ? godot::viewport_gui_get_focus_owner(p_viewport) : nullptr;
	if (focus && is_inside(focus, tabs)) {
		godot::editor_plugin_hide_bottom_panel(get_owner());
		if (GDExtensionObjectPtr previous = prev_focus.get()) {
			godot::object_call_deferred(previous, "grab_focus");
		}
		return;
	}
	godot::editor_plugin_make_bottom_panel_item_visible(get_owner(), tabs);
	with_tab_strip(tabs, [](TerminalTabs &p_strip) {
		GDExtensionObjectPtr bar = p_strip.tab_bar.get();
		if (!bar) {
			return;
		}
		const int64_t current = godot::tab_bar_get_current_tab(bar);
		if (current < 0) {
			p_strip.add_terminal();
			return;
		}
		GDExtensionObjectPtr area = p_strip.terminal_area.get();
		// Asked only for an index the area has, which the engine would report as an error.
		GDExtensionObjectPtr terminal =
				area && current < godot::node_get_child_count(area) ? godot::node_get_child(area, current) : nullptr;
		if (terminal) {
			godot::object_call_deferred(terminal, "grab_focus");
		}
	});
}

} // namespace corvane
