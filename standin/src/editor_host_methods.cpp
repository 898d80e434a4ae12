// The editor as its plug-ins see it: EditorPlugin's bottom panel, docks and export plug-ins,
// EditorInterface's command palette and main screen, EditorCommandPalette, the registration
// calls of EditorSettings, EditorExportPlugin.skip, TabContainer tabs, windows, and the
// delivery of unhandled keys to `_shortcut_input`. Modelled on the class reference; guesses
// are listed in README.md ("The editor host").
#include <algorithm>
#include <array>

#include "editor_host_state.h"
#include "engine_impl.h"
#include "gui_methods.h"
#include "standin/editor_host.h"

namespace standin {

using namespace rt;

namespace {

// EditorPlugin.DockSlot: -1 closes the dock; 0 to 8 are slots; DOCK_SLOT_MAX (9) is none.
constexpr int64_t DOCK_SLOT_NONE = -1;
constexpr int64_t DOCK_SLOT_MAX = 9;

// The names of the editor's own main-screen editors.
constexpr std::array<const char *, 5> BUILT_IN_MAIN_SCREENS = { "2D", "3D", "Script", "Game", "AssetLib" };

// Object::data keys of the objects modelled here.
constexpr const char *SKIPPED = "export_skipped"; // on an EditorExportPlugin, during one _export_file
constexpr const char *SHORTCUT_INPUT = "shortcut_input"; // set_process_shortcut_input, once called
constexpr const char *TITLE = "title"; // on a Window
constexpr const char *TAB_TITLES = "tab_titles"; // on a TabContainer: child id to its set title

Value obj(const Object *p_o) {
	return Value(ObjectRef{ p_o ? p_o->id : 0 });
}

std::string text_arg(EngineCall &p_c, size_t p_i) {
	const Value &v = p_c.args[p_i];
	return v.is<StringName>() ? v.as<StringName>().name : v.as_string();
}

EditorHostState &host(EngineImpl &p_e) {
	if (!p_e.editor_host) {
		p_e.editor_host = std::make_shared<EditorHostState>();
	}
	return *p_e.editor_host;
}

// A node of the editor's own, made on first use under the base control (or the root when the
// editor has none).
Object *host_node(EngineImpl &p_e, ObjectId &r_id, const char *p_class, const char *p_name, bool p_visible = true) {
	if (Object *o = p_e.get(r_id)) {
		return o;
	}
	Object *o = p_e.new_object(p_class);
	o->name = p_name;
	o->visible = p_visible;
	r_id = o->id;
	p_e.add_child(p_e.base_control ? p_e.base_control : p_e.root, o);
	return o;
}

void set_visible(EngineImpl &p_e, Object *p_o, bool p_visible) {
	CallError err;
	p_e.call_method(p_o, "set_visible", { Value(p_visible) }, err);
}

Object *arg_object(EngineCall &p_c, size_t p_i) {
	return p_c.engine.get(p_c.args[p_i].as_object());
}

// ---------------------------------------------------------------------------------------
// Bottom panel

Value add_control_to_bottom_panel(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	Object *control = arg_object(p_c, 0);
	if (!control) {
		e.engine_error("Parameter \"p_control\" is null.");
		return obj(nullptr);
	}
	Object *panel = host_node(e, h.bottom_panel, "VBoxContainer", "EditorBottomPanel");
	Object *buttons = host_node(e, h.bottom_buttons, "HBoxContainer", "EditorBottomPanelButtons");
	// An item stays hidden until the user (or make_bottom_panel_item_visible) picks it.
	set_visible(e, control, false);
	if ((control = e.get(p_c.args[0].as_object())) && control->parent) {
		e.remove_child(control->parent, control);
	}
	if (!(control = e.get(p_c.args[0].as_object()))) {
		return obj(nullptr);
	}
	e.add_child(panel, control);
	Object *button = e.new_object("Button");
	button->name = text_arg(p_c, 1);
	e.add_child(buttons, button);
	CallError err;
	e.call_method(button, "set_text", { Value(text_arg(p_c, 1)) }, err);
	h.bottom_items.push_back(BottomPanelItem{ control->id, button->id, text_arg(p_c, 1) });
	return obj(button);
}

std::vector<BottomPanelItem>::iterator find_bottom_item(EditorHostState &p_h, ObjectId p_control) {
	return std::find_if(p_h.bottom_items.begin(), p_h.bottom_items.end(),
			[p_control](const BottomPanelItem &p_item) { return p_item.control == p_control; });
}

Value make_bottom_panel_item_visible(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const ObjectId item = p_c.args[0].as_object();
	if (find_bottom_item(h, item) == h.bottom_items.end()) {
		e.engine_error("The bottom panel has no item for this control.");
		return Value();
	}
	if (h.shown_bottom_item != item) {
		if (Object *old = e.get(h.shown_bottom_item)) {
			set_visible(e, old, false);
		}
	}
	h.shown_bottom_item = item;
	if (Object *shown = e.get(item)) {
		set_visible(e, shown, true);
	}
	return Value();
}

Value hide_bottom_panel(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	if (Object *shown = e.get(std::exchange(h.shown_bottom_item, 0))) {
		set_visible(e, shown, false);
	}
	return Value();
}

Value remove_control_from_bottom_panel(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const ObjectId control = p_c.args[0].as_object();
	auto it = find_bottom_item(h, control);
	if (it == h.bottom_items.end()) {
		e.engine_error("The bottom panel has no item for this control.");
		return Value();
	}
	const ObjectId button = it->button;
	h.bottom_items.erase(it);
	if (h.shown_bottom_item == control) {
		h.shown_bottom_item = 0;
	}
	if (Object *o = e.get(control); o && o->parent) {
		e.remove_child(o->parent, o);
	}
	if (Object *b = e.get(button)) {
		e.destroy(b);
	}
	return Value();
}

// ---------------------------------------------------------------------------------------
// Docks

Value add_control_to_dock(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const int64_t slot = p_c.args[0].as_int();
	Object *control = arg_object(p_c, 1);
	if (slot < DOCK_SLOT_NONE || slot >= DOCK_SLOT_MAX) {
		e.engine_error("Index p_slot = " + std::to_string(slot) +
				" is out of bounds (DOCK_SLOT_MAX = " + std::to_string(DOCK_SLOT_MAX) + ").");
		return Value();
	}
	if (!control) {
		e.engine_error("Parameter \"p_control\" is null.");
		return Value();
	}
	Object *holder = slot == DOCK_SLOT_NONE ?
			host_node(e, h.closed_docks, "Control", "EditorClosedDocks", false) :
			host_node(e, h.dock_slots[size_t(slot)], "TabContainer", ("EditorDockSlot" + std::to_string(slot)).c_str());
	if (control->parent) {
		e.remove_child(control->parent, control);
	}
	// The editor wraps the control in a dock of its own, named as the control is now: that
	// wrapper is the tab of the slot's TabContainer.
	Object *wrapper = e.new_object("MarginContainer");
	wrapper->name = control->name;
	e.add_child(wrapper, control);
	e.add_child(holder, wrapper);
	h.docked.push_back(DockedControl{ control->id, slot, holder->id, wrapper->id });
	return Value();
}

Value remove_control_from_docks(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const ObjectId control = p_c.args[0].as_object();
	auto it = std::find_if(
			h.docked.begin(), h.docked.end(), [control](const DockedControl &p_d) { return p_d.control == control; });
	if (it == h.docked.end()) {
		e.engine_error("The control is in no dock.");
		return Value();
	}
	const ObjectId wrapper = it->wrapper;
	h.docked.erase(it);
	if (Object *o = e.get(control); o && o->parent) {
		e.remove_child(o->parent, o);
	}
	if (Object *w = e.get(wrapper)) {
		e.destroy(w);
	}
	return Value();
}

// ---------------------------------------------------------------------------------------
// TabContainer: one tab per child control, titled by the child's name until a title is set.

std::vector<Object *> tab_controls(EngineImpl &p_e, Object *p_container) {
	std::vector<Object *> out;
	for (Object *child : p_container->children) {
		if (p_e.inherits(child->class_name(), "Control")) {
			out.push_back(child);
		}
	}
	return out;
}

Object *tab_control_at(EngineCall &p_c, int64_t p_index) {
	const std::vector<Object *> tabs = tab_controls(p_c.engine, p_c.self);
	if (p_index < 0 || p_index >= int64_t(tabs.size())) {
		p_c.engine.engine_error("Index p_tab_idx = " + std::to_string(p_index) +
				" is out of bounds (get_tab_count() = " + std::to_string(tabs.size()) + ").");
		return nullptr;
	}
	return tabs[size_t(p_index)];
}

std::string tab_title(const Object *p_container, const Object *p_control) {
	auto it = p_container->data.find(TAB_TITLES);
	if (it != p_container->data.end()) {
		if (const Value *title = it->second.as<Dictionary>().find(Value(int64_t(p_control->id)))) {
			return title->as_string();
		}
	}
	return p_control->name;
}

void register_tab_container(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ "TabContainer", p_name }] = std::move(p_fn);
	};
	def("get_tab_count", [](EngineCall &p_c) { return Value(int64_t(tab_controls(p_c.engine, p_c.self).size())); });
	def("get_tab_idx_from_control", [](EngineCall &p_c) {
		const std::vector<Object *> tabs = tab_controls(p_c.engine, p_c.self);
		const ObjectId control = p_c.args[0].as_object();
		auto it = std::find_if(tabs.begin(), tabs.end(), [control](Object *p_o) { return p_o->id == control; });
		if (it == tabs.end()) {
			p_c.engine.engine_error("Condition \"p_child->get_parent() != this\" is true. Returning: -1");
			return Value(int64_t(-1));
		}
		return Value(int64_t(it - tabs.begin()));
	});
	def("get_tab_control", [](EngineCall &p_c) { return obj(tab_control_at(p_c, p_c.args[0].as_int())); });
	def("set_tab_title", [](EngineCall &p_c) {
		if (Object *control = tab_control_at(p_c, p_c.args[0].as_int())) {
			Dictionary titles;
			if (auto it = p_c.self->data.find(TAB_TITLES); it != p_c.self->data.end()) {
				titles = it->second.as<Dictionary>();
			}
			const Value key(int64_t(control->id));
			auto entry = std::find_if(titles.items.begin(), titles.items.end(),
					[&key](const std::pair<Value, Value> &p_item) { return p_item.first == key; });
			if (entry != titles.items.end()) {
				entry->second = Value(text_arg(p_c, 1));
			} else {
				titles.items.emplace_back(key, Value(text_arg(p_c, 1)));
			}
			p_c.self->data[TAB_TITLES] = Value(std::move(titles));
		}
		return Value();
	});
	def("get_tab_title", [](EngineCall &p_c) {
		const Object *control = tab_control_at(p_c, p_c.args[0].as_int());
		return Value(control ? tab_title(p_c.self, control) : std::string());
	});
}

// ---------------------------------------------------------------------------------------
// Main screen

// Every plug-in instance of the editor with a main screen, and its name.
std::vector<std::pair<Object *, std::string>> main_screen_plugins(EngineImpl &p_e) {
	std::vector<std::pair<Object *, std::string>> out;
	for (const auto &[cls, id] : p_e.plugin_instances) {
		Object *plugin = p_e.get(id);
		Value has;
		Value name;
		if (plugin && p_e.call_virtual(plugin, "_has_main_screen", {}, &has) && has.as_bool() &&
				p_e.call_virtual(plugin, "_get_plugin_name", {}, &name)) {
			out.emplace_back(plugin, name.as_string());
		}
	}
	return out;
}

Value set_main_screen_editor(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const std::string name = text_arg(p_c, 0);
	const auto plugins = main_screen_plugins(e);
	auto chosen = std::find_if(plugins.begin(), plugins.end(), [&name](const auto &p_p) { return p_p.second == name; });
	const bool built_in =
			std::find(BUILT_IN_MAIN_SCREENS.begin(), BUILT_IN_MAIN_SCREENS.end(), name) != BUILT_IN_MAIN_SCREENS.end();
	if (chosen == plugins.end() && !built_in) {
		e.engine_error("The editor name '" + name + "' was not found.");
		return Value();
	}
	if (h.main_screen_name == name) {
		return Value();
	}
	const std::string previous = std::exchange(h.main_screen_name, name);
	for (const auto &[plugin, plugin_name] : plugins) {
		if (plugin_name == previous && e.get(plugin->id)) {
			e.call_virtual(plugin, "_make_visible", { Value(false) }, nullptr);
		}
	}
	if (chosen != plugins.end() && e.get(chosen->first->id)) {
		e.call_virtual(chosen->first, "_make_visible", { Value(true) }, nullptr);
	}
	return Value();
}

// ---------------------------------------------------------------------------------------
// Command palette

Value add_command(EngineCall &p_c) {
	EditorHostState &h = host(p_c.engine);
	PaletteCommand command{ text_arg(p_c, 0), text_arg(p_c, 1), text_arg(p_c, 3), p_c.args[2].as<Callable>() };
	auto it = std::find_if(h.commands.begin(), h.commands.end(),
			[&command](const PaletteCommand &p_o) { return p_o.key == command.key; });
	if (it != h.commands.end()) {
		*it = std::move(command);
	} else {
		h.commands.push_back(std::move(command));
	}
	return Value();
}

Value remove_command(EngineCall &p_c) {
	EditorHostState &h = host(p_c.engine);
	const std::string key = text_arg(p_c, 0);
	std::erase_if(h.commands, [&key](const PaletteCommand &p_o) { return p_o.key == key; });
	return Value();
}

// ---------------------------------------------------------------------------------------
// Export plug-ins

Value add_export_plugin(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	Object *plugin = arg_object(p_c, 0);
	if (!plugin) {
		e.engine_error("Parameter \"p_exporter\" is null.");
		return Value();
	}
	// The editor keeps its own reference for as long as it holds the plug-in.
	++plugin->refcount;
	host(e).export_plugins.push_back(plugin->id);
	return Value();
}

Value remove_export_plugin(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	EditorHostState &h = host(e);
	const ObjectId id = p_c.args[0].as_object();
	auto it = std::find(h.export_plugins.begin(), h.export_plugins.end(), id);
	if (it == h.export_plugins.end()) {
		return Value();
	}
	h.export_plugins.erase(it);
	if (Object *plugin = e.get(id)) {
		e.release_reference(plugin);
	}
	return Value();
}

// ---------------------------------------------------------------------------------------
// EditorSettings registration

Value set_initial_value(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	const std::string name = text_arg(p_c, 0);
	host(e).initial_values[name] = p_c.args[1];
	if (p_c.args[2].as_bool()) {
		e.store_editor_setting(name, p_c.args[1]);
	}
	return Value();
}

Value add_property_info(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	const Dictionary info = p_c.args[0].as<Dictionary>();
	const Value *name = info.find(Value(std::string("name")));
	if (!name || !info.find(Value(std::string("type")))) {
		e.engine_error("Property info needs a \"name\" and a \"type\".");
		return Value();
	}
	host(e).property_infos[name->is<StringName>() ? name->as<StringName>().name : name->as_string()] = info;
	return Value();
}

Value erase_setting(EngineCall &p_c) {
	EngineImpl &e = p_c.engine;
	e.editor_settings.erase(text_arg(p_c, 0));
	return Value();
}

// ---------------------------------------------------------------------------------------
// Windows

Object *window_of(EngineImpl &p_e, Object *p_node) {
	if (!p_node->in_tree) {
		return nullptr;
	}
	for (Object *n = p_node; n; n = n->parent) {
		if (p_e.inherits(n->class_name(), "Window")) {
			return n;
		}
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------------
// Shortcut input: nodes that asked for it (or whose class answers `_shortcut_input`, which
// turns it on by itself), deepest first, until one marks the event handled.

bool wants_shortcut_input(EngineImpl &p_e, Object *p_node) {
	auto it = p_node->data.find(SHORTCUT_INPUT);
	if (it != p_node->data.end()) {
		return it->second.as_bool();
	}
	return p_e.has_virtual_impl(p_node, "_shortcut_input");
}

} // namespace

bool deliver_shortcut_input(EngineImpl &p_e, ObjectId p_event, const char *p_handled_key) {
	if (!p_e.root) {
		return false;
	}
	std::vector<Object *> nodes;
	p_e.collect_tree(p_e.root, nodes);
	std::vector<ObjectId> ids;
	for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
		ids.push_back((*it)->id);
	}
	for (ObjectId id : ids) {
		Object *node = p_e.get(id);
		if (!node || !node->in_tree || !wants_shortcut_input(p_e, node)) {
			continue;
		}
		p_e.call_virtual(node, "_shortcut_input", { Value(ObjectRef{ p_event }) }, nullptr);
		if (p_e.root) {
			auto handled = p_e.root->data.find(p_handled_key);
			if (handled != p_e.root->data.end() && handled->second.as_bool()) {
				return true;
			}
		}
	}
	return false;
}

void register_editor_host_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};
	def("EditorPlugin", "add_control_to_bottom_panel", add_control_to_bottom_panel);
	def("EditorPlugin", "remove_control_from_bottom_panel", remove_control_from_bottom_panel);
	def("EditorPlugin", "make_bottom_panel_item_visible", make_bottom_panel_item_visible);
	def("EditorPlugin", "hide_bottom_panel", hide_bottom_panel);
	def("EditorPlugin", "add_control_to_dock", add_control_to_dock);
	def("EditorPlugin", "remove_control_from_docks", remove_control_from_docks);
	def("EditorPlugin", "add_export_plugin", add_export_plugin);
	def("EditorPlugin", "remove_export_plugin", remove_export_plugin);

	def("EditorInterface", "get_command_palette", [](EngineCall &p_c) {
		EditorHostState &h = host(p_c.engine);
		if (!h.parts.command_palette) {
			return obj(nullptr);
		}
		return obj(host_node(p_c.engine, h.palette, "EditorCommandPalette", "EditorCommandPalette", false));
	});
	def("EditorInterface", "get_editor_main_screen", [](EngineCall &p_c) {
		EditorHostState &h = host(p_c.engine);
		return obj(h.parts.main_screen ? host_node(p_c.engine, h.main_screen, "VBoxContainer", "EditorMainScreen") :
										 nullptr);
	});
	def("EditorInterface", "set_main_screen_editor", set_main_screen_editor);
	EngineMethodFn get_settings = p_engine.engine_methods[{ "EditorInterface", "get_editor_settings" }];
	def("EditorInterface", "get_editor_settings", [get_settings](EngineCall &p_c) {
		return host(p_c.engine).parts.editor_settings ? get_settings(p_c) : obj(nullptr);
	});
	def("EditorCommandPalette", "add_command", add_command);
	def("EditorCommandPalette", "remove_command", remove_command);

	def("EditorSettings", "set_initial_value", set_initial_value);
	def("EditorSettings", "add_property_info", add_property_info);
	def("EditorSettings", "erase", erase_setting);

	def("EditorExportPlugin", "skip", [](EngineCall &p_c) {
		p_c.self->data[SKIPPED] = Value(true);
		return Value();
	});

	register_tab_container(p_engine);

	def("Node", "get_window", [](EngineCall &p_c) { return obj(window_of(p_c.engine, p_c.self)); });
	def("Window", "set_title", [](EngineCall &p_c) {
		p_c.self->data[TITLE] = Value(text_arg(p_c, 0));
		return Value();
	});
	def("Window", "get_title", [](EngineCall &p_c) {
		auto it = p_c.self->data.find(TITLE);
		return it == p_c.self->data.end() ? Value(std::string()) : it->second;
	});

	// A Shortcut holds its events as references, as any Array of reference-counted objects does.
	EngineMethodFn set_events = p_engine.engine_methods[{ "Shortcut", "set_events" }];
	def("Shortcut", "set_events", [set_events](EngineCall &p_c) {
		CallError err;
		const Value old = p_c.engine.call_method(p_c.self, "get_events", {}, err);
		for (const Value &item : p_c.args[0].as<Array>().items) {
			if (Object *event = item.is<ObjectRef>() ? p_c.engine.get(item.as_object()) : nullptr) {
				++event->refcount;
			}
		}
		Value result = set_events(p_c);
		if (old.is<Array>()) {
			for (const Value &item : old.as<Array>().items) {
				if (Object *event = item.is<ObjectRef>() ? p_c.engine.get(item.as_object()) : nullptr) {
					p_c.engine.release_reference(event);
				}
			}
		}
		return result;
	});

	EngineMethodFn set_shortcut_input = p_engine.engine_methods[{ "Node", "set_process_shortcut_input" }];
	def("Node", "set_process_shortcut_input", [set_shortcut_input](EngineCall &p_c) {
		p_c.self->data[SHORTCUT_INPUT] = p_c.args[0];
		return set_shortcut_input(p_c);
	});
	def("Node", "is_processing_shortcut_input",
			[](EngineCall &p_c) { return Value(wants_shortcut_input(p_c.engine, p_c.self)); });
}

// --- the test API (standin/editor_host.h) ----------------------------------------------

void set_editor_parts(Engine &p_engine, const EditorParts &p_parts) {
	host(p_engine.get_impl()).parts = p_parts;
}

ObjectId command_palette(Engine &p_engine) {
	EngineImpl &e = p_engine.get_impl();
	EditorHostState &h = host(e);
	return h.parts.command_palette ?
			host_node(e, h.palette, "EditorCommandPalette", "EditorCommandPalette", false)->id :
			0;
}

std::vector<PaletteCommand> palette_commands(Engine &p_engine) {
	return host(p_engine.get_impl()).commands;
}

bool run_palette_command(Engine &p_engine, std::string_view p_key) {
	EngineImpl &e = p_engine.get_impl();
	const std::vector<PaletteCommand> &commands = host(e).commands;
	auto it = std::find_if(
			commands.begin(), commands.end(), [p_key](const PaletteCommand &p_c) { return p_c.key == p_key; });
	if (it == commands.end()) {
		return false;
	}
	const Callable callable = it->callable;
	CallError err;
	e.call_callable(callable, {}, err);
	return err.ok();
}

std::vector<BottomPanelItem> bottom_panel_items(Engine &p_engine) {
	return host(p_engine.get_impl()).bottom_items;
}

ObjectId shown_bottom_panel_item(Engine &p_engine) {
	return host(p_engine.get_impl()).shown_bottom_item;
}

ObjectId editor_main_screen(Engine &p_engine) {
	EngineImpl &e = p_engine.get_impl();
	return host_node(e, host(e).main_screen, "VBoxContainer", "EditorMainScreen")->id;
}

std::string current_main_screen(Engine &p_engine) {
	return host(p_engine.get_impl()).main_screen_name;
}

void select_main_screen(Engine &p_engine, const std::string &p_name) {
	EngineImpl &e = p_engine.get_impl();
	std::vector<Value> args = { Value(p_name) };
	EngineCall call{ e, e.singleton("EditorInterface"), args, {} };
	set_main_screen_editor(call);
}

std::vector<DockedControl> docked_controls(Engine &p_engine) {
	return host(p_engine.get_impl()).docked;
}

std::vector<ObjectId> export_plugins(Engine &p_engine) {
	return host(p_engine.get_impl()).export_plugins;
}

std::vector<std::string> export_files(Engine &p_engine, const std::vector<std::string> &p_paths) {
	EngineImpl &e = p_engine.get_impl();
	std::vector<std::string> skipped;
	for (const std::string &path : p_paths) {
		bool skip = false;
		for (ObjectId id : std::vector<ObjectId>(host(e).export_plugins)) {
			Object *plugin = e.get(id);
			if (!plugin) {
				continue;
			}
			plugin->data[SKIPPED] = Value(false);
			e.call_virtual(
					plugin, "_export_file", { Value(path), Value(std::string()), Value(PackedStringArray{}) }, nullptr);
			if ((plugin = e.get(id))) {
				skip = skip || plugin->data[SKIPPED].as_bool();
				plugin->data.erase(SKIPPED);
			}
		}
		if (skip) {
			skipped.push_back(path);
		}
	}
	return skipped;
}

std::optional<Value> editor_setting_initial_value(Engine &p_engine, const std::string &p_name) {
	const auto &values = host(p_engine.get_impl()).initial_values;
	auto it = values.find(p_name);
	return it == values.end() ? std::nullopt : std::optional<Value>(it->second);
}

std::optional<Dictionary> editor_setting_property_info(Engine &p_engine, const std::string &p_name) {
	const auto &infos = host(p_engine.get_impl()).property_infos;
	auto it = infos.find(p_name);
	return it == infos.end() ? std::nullopt : std::optional<Dictionary>(it->second);
}

void save_scene(Engine &p_engine, const std::string &p_path) {
	EngineImpl &e = p_engine.get_impl();
	for (const auto &[cls, id] : std::map<std::string, ObjectId>(e.plugin_instances)) {
		if (Object *plugin = e.get(id)) {
			e.emit(plugin, "scene_saved", { Value(p_path) });
		}
	}
}

ObjectId make_editor_window(Engine &p_engine, std::string_view p_title) {
	EngineImpl &e = p_engine.get_impl();
	Object *window = e.new_object("Window");
	window->data[TITLE] = Value(std::string(p_title));
	e.add_child(e.root, window);
	return window->id;
}

} // namespace standin
