// Containers, controls, buttons, labels and the TabBar as the class reference describes
// them, without layout or drawing: settings are stored and read back, tabs keep their
// titles, icons and metadata, and the TabBar reports its changes through its signals.
#include "gui_methods.h"

#include <algorithm>
#include <memory>

#include "engine_impl.h"
#include "notifications.h"

namespace standin {

using namespace rt;

namespace {

GuiState &gui_of(Object *p_o) {
	if (!p_o->gui) {
		p_o->gui = std::make_shared<GuiState>();
	}
	return *p_o->gui;
}

// A plain property: the setter stores its converted argument, the getter answers it or the
// class reference's default.
struct PlainProperty {
	const char *cls;
	const char *setter;
	const char *getter;
	const char *key;
	Value default_value;
};

std::vector<PlainProperty> plain_properties() {
	return {
		{ "CanvasItem", "set_modulate", "get_modulate", "modulate", Value(Color{ 1, 1, 1, 1 }) },
		{ "Control", "set_h_size_flags", "get_h_size_flags", "size_flags_horizontal", Value(1) },
		{ "Control", "set_v_size_flags", "get_v_size_flags", "size_flags_vertical", Value(1) },
		{ "Control", "set_tooltip_text", "get_tooltip_text", "tooltip_text", Value("") },
		{ "Control", "set_theme_type_variation", "get_theme_type_variation", "theme_type_variation",
				Value(StringName{}) },
		{ "Control", "set_custom_minimum_size", "get_custom_minimum_size", "custom_minimum_size", Value(Vector2{}) },
		{ "Button", "set_text", "get_text", "text", Value("") },
		{ "Button", "set_flat", "is_flat", "flat", Value(false) },
		{ "Button", "set_button_icon", "get_button_icon", "icon", Value(ObjectRef{}) },
		{ "Label", "set_text", "get_text", "text", Value("") },
		{ "Label", "set_horizontal_alignment", "get_horizontal_alignment", "horizontal_alignment", Value(0) },
		{ "TabBar", "set_clip_tabs", "get_clip_tabs", "clip_tabs", Value(true) },
		{ "TabBar", "set_max_tab_width", "get_max_tab_width", "max_tab_width", Value(0) },
		{ "TabBar", "set_tab_close_display_policy", "get_tab_close_display_policy", "tab_close_display_policy",
				Value(0) },
		{ "TabBar", "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled", "drag_to_rearrange_enabled",
				Value(false) },
		{ "TabBar", "set_deselect_enabled", "get_deselect_enabled", "deselect_enabled", Value(false) },
	};
}

Value property(Object *p_o, const std::string &p_key, const Value &p_default) {
	const GuiState &gui = gui_of(p_o);
	auto it = gui.properties.find(p_key);
	return it == gui.properties.end() ? p_default : it->second;
}

// ---------------------------------------------------------------------------------------
// TabBar

int64_t tab_count(Object *p_bar) {
	return static_cast<int64_t>(gui_of(p_bar).tabs.size());
}

// The engine's index check: an error line naming the index and the count.
bool check_tab_index(EngineImpl &p_engine, Object *p_bar, int64_t p_index) {
	if (p_index >= 0 && p_index < tab_count(p_bar)) {
		return true;
	}
	p_engine.engine_error("Index p_tab = " + std::to_string(p_index) +
			" is out of bounds (tabs.size() = " + std::to_string(tab_count(p_bar)) + ").");
	return false;
}

void emit_tab_signal(EngineImpl &p_engine, Object *p_bar, const char *p_signal, int64_t p_tab) {
	p_engine.emit(p_bar, p_signal, { Value(p_tab) });
}

void set_current_tab(EngineImpl &p_engine, Object *p_bar, int64_t p_tab) {
	GuiState &gui = gui_of(p_bar);
	const bool deselect = property(p_bar, "deselect_enabled", Value(false)).as_bool();
	if (!(p_tab == -1 && deselect) && !check_tab_index(p_engine, p_bar, p_tab)) {
		return;
	}
	const ObjectId id = p_bar->id;
	if (gui.current_tab == p_tab) {
		emit_tab_signal(p_engine, p_bar, "tab_selected", p_tab);
		return;
	}
	gui.previous_tab = gui.current_tab;
	gui.current_tab = p_tab;
	emit_tab_signal(p_engine, p_bar, "tab_selected", p_tab);
	if (p_engine.get(id)) {
		emit_tab_signal(p_engine, p_bar, "tab_changed", p_tab);
	}
}

void add_tab(EngineImpl &p_engine, Object *p_bar, const std::string &p_title, ObjectId p_icon) {
	GuiState &gui = gui_of(p_bar);
	gui.tabs.push_back(TabRecord{ p_title, p_icon, Value() });
	// A bar without a current tab (deselection off) switches to the tab it gains.
	const bool deselect = property(p_bar, "deselect_enabled", Value(false)).as_bool();
	if (gui.current_tab < 0 && !deselect) {
		gui.current_tab = tab_count(p_bar) - 1;
		emit_tab_signal(p_engine, p_bar, "tab_changed", gui.current_tab);
	}
}

void remove_tab(EngineImpl &p_engine, Object *p_bar, int64_t p_tab) {
	if (!check_tab_index(p_engine, p_bar, p_tab)) {
		return;
	}
	GuiState &gui = gui_of(p_bar);
	gui.tabs.erase(gui.tabs.begin() + p_tab);
	const bool was_current = gui.current_tab == p_tab;
	if (gui.current_tab >= p_tab && gui.current_tab > 0) {
		--gui.current_tab;
	}
	if (gui.previous_tab >= p_tab && gui.previous_tab > 0) {
		--gui.previous_tab;
	}
	if (gui.tabs.empty()) {
		gui.current_tab = -1;
		gui.previous_tab = -1;
		return;
	}
	if (was_current) {
		emit_tab_signal(p_engine, p_bar, "tab_changed", gui.current_tab);
	}
}

// The current tab stays the same tab wherever it moves; no signal.
void move_tab(EngineImpl &p_engine, Object *p_bar, int64_t p_from, int64_t p_to) {
	if (!check_tab_index(p_engine, p_bar, p_from) || !check_tab_index(p_engine, p_bar, p_to) || p_from == p_to) {
		return;
	}
	GuiState &gui = gui_of(p_bar);
	TabRecord moved = std::move(gui.tabs[size_t(p_from)]);
	gui.tabs.erase(gui.tabs.begin() + p_from);
	gui.tabs.insert(gui.tabs.begin() + p_to, std::move(moved));
	auto follow = [&](int64_t p_index) {
		if (p_index == p_from) {
			return p_to;
		}
		if (p_from < p_index && p_index <= p_to) {
			return p_index - 1;
		}
		if (p_to <= p_index && p_index < p_from) {
			return p_index + 1;
		}
		return p_index;
	};
	gui.current_tab = follow(gui.current_tab);
	gui.previous_tab = follow(gui.previous_tab);
}

void register_tab_bar(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ "TabBar", p_name }] = std::move(p_fn);
	};
	def("add_tab", [](EngineCall &p_c) {
		add_tab(p_c.engine, p_c.self, p_c.args[0].as_string(), p_c.args[1].as_object());
		return Value();
	});
	def("get_tab_count", [](EngineCall &p_c) { return Value(tab_count(p_c.self)); });
	def("get_current_tab", [](EngineCall &p_c) { return Value(gui_of(p_c.self).current_tab); });
	def("get_previous_tab", [](EngineCall &p_c) { return Value(gui_of(p_c.self).previous_tab); });
	def("set_current_tab", [](EngineCall &p_c) {
		set_current_tab(p_c.engine, p_c.self, p_c.args[0].as_int());
		return Value();
	});
	def("remove_tab", [](EngineCall &p_c) {
		remove_tab(p_c.engine, p_c.self, p_c.args[0].as_int());
		return Value();
	});
	def("move_tab", [](EngineCall &p_c) {
		move_tab(p_c.engine, p_c.self, p_c.args[0].as_int(), p_c.args[1].as_int());
		return Value();
	});
	def("set_tab_title", [](EngineCall &p_c) {
		if (check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].title = p_c.args[1].as_string();
		}
		return Value();
	});
	def("get_tab_title", [](EngineCall &p_c) {
		if (!check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			return Value("");
		}
		return Value(gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].title);
	});
	def("set_tab_metadata", [](EngineCall &p_c) {
		if (check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].metadata = p_c.args[1];
		}
		return Value();
	});
	def("get_tab_metadata", [](EngineCall &p_c) {
		if (!check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			return Value();
		}
		return gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].metadata;
	});
	def("set_tab_icon", [](EngineCall &p_c) {
		if (check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].icon = p_c.args[1].as_object();
		}
		return Value();
	});
	def("get_tab_icon", [](EngineCall &p_c) {
		if (!check_tab_index(p_c.engine, p_c.self, p_c.args[0].as_int())) {
			return Value(ObjectRef{});
		}
		return Value(ObjectRef{ gui_of(p_c.self).tabs[size_t(p_c.args[0].as_int())].icon });
	});
}

// ---------------------------------------------------------------------------------------
// Visibility

void visibility_reached(EngineImpl &p_engine, Object *p_node) {
	const ObjectId id = p_node->id;
	p_engine.notify(p_node, NOTIFICATION_VISIBILITY_CHANGED);
	if (!p_engine.get(id)) {
		return;
	}
	p_engine.emit(p_node, "visibility_changed", {});
	if (p_engine.get(id) && !p_engine.is_visible_in_tree(p_node)) {
		p_engine.emit(p_node, "hidden", {});
	}
}

// Descendants whose own flag is set change with their ancestor; a hidden one, and
// everything below it, stays hidden.
void propagate_visibility(EngineImpl &p_engine, Object *p_node) {
	std::vector<ObjectId> kids;
	for (Object *child : p_node->children) {
		kids.push_back(child->id);
	}
	for (ObjectId kid : kids) {
		Object *child = p_engine.get(kid);
		if (!child || child->parent != p_node || !child->canvas_item || !child->visible) {
			continue;
		}
		visibility_reached(p_engine, child);
		if ((child = p_engine.get(kid))) {
			propagate_visibility(p_engine, child);
		}
	}
}

bool parent_shows(EngineImpl &p_engine, Object *p_node) {
	return p_node->in_tree && (!p_node->parent || p_engine.is_visible_in_tree(p_node->parent));
}

} // namespace

void visibility_changed(EngineImpl &p_engine, Object *p_node) {
	const ObjectId id = p_node->id;
	visibility_reached(p_engine, p_node);
	Object *node = p_engine.get(id);
	if (node && parent_shows(p_engine, node)) {
		propagate_visibility(p_engine, node);
	}
}

bool drag_tab(EngineImpl &p_engine, Object *p_tab_bar, int64_t p_from, int64_t p_to) {
	const int64_t count = tab_count(p_tab_bar);
	if (!property(p_tab_bar, "drag_to_rearrange_enabled", Value(false)).as_bool() || p_from < 0 || p_from >= count ||
			p_to < 0 || p_to >= count) {
		return false;
	}
	const ObjectId id = p_tab_bar->id;
	set_current_tab(p_engine, p_tab_bar, p_from);
	Object *bar = p_engine.get(id);
	if (!bar) {
		return true;
	}
	move_tab(p_engine, bar, p_from, p_to);
	emit_tab_signal(p_engine, bar, "active_tab_rearranged", p_to);
	return true;
}

void register_gui_methods(EngineImpl &p_engine) {
	for (const PlainProperty &p : plain_properties()) {
		const std::string key = p.key;
		const Value fallback = p.default_value;
		p_engine.engine_methods[{ p.cls, p.setter }] = [key](EngineCall &p_c) {
			gui_of(p_c.self).properties[key] = p_c.args[0];
			return Value();
		};
		p_engine.engine_methods[{ p.cls, p.getter }] = [key, fallback](EngineCall &p_c) {
			return property(p_c.self, key, fallback);
		};
	}
	register_tab_bar(p_engine);

	p_engine.engine_methods[{ "Node", "get_index" }] = [](EngineCall &p_c) {
		Object *parent = p_c.self->parent;
		if (!parent) {
			return Value(-1);
		}
		auto &siblings = parent->children;
		return Value(int64_t(std::find(siblings.begin(), siblings.end(), p_c.self) - siblings.begin()));
	};
	p_engine.engine_methods[{ "Node", "move_child" }] = [](EngineCall &p_c) {
		Object *child = p_c.engine.get(p_c.args[0].as_object());
		auto &children = p_c.self->children;
		auto it = std::find(children.begin(), children.end(), child);
		if (!child || it == children.end()) {
			p_c.engine.engine_error("Condition \"p_child->data.parent != this\" is true.");
			return Value();
		}
		int64_t to = p_c.args[1].as_int();
		const int64_t count = int64_t(children.size());
		if (to < 0) {
			to += count;
		}
		if (to < 0 || to >= count) {
			p_c.engine.engine_error("Index p_index = " + std::to_string(p_c.args[1].as_int()) +
					" is out of bounds (data.children.size() + 1 = " + std::to_string(count + 1) + ").");
			return Value();
		}
		children.erase(it);
		children.insert(children.begin() + to, child);
		return Value();
	};

	// The theme's icons; a name the theme lacks gives null (the stand-in's fallback icon).
	p_engine.engine_methods[{ "Control", "get_theme_icon" }] = [](EngineCall &p_c) {
		auto key = std::make_pair(p_c.args[1].as<StringName>().name, p_c.args[0].as<StringName>().name);
		auto it = p_c.engine.theme_icons.find(key);
		return Value(ObjectRef{ it == p_c.engine.theme_icons.end() ? 0 : it->second });
	};
	p_engine.engine_methods[{ "Control", "has_theme_icon" }] = [](EngineCall &p_c) {
		auto key = std::make_pair(p_c.args[1].as<StringName>().name, p_c.args[0].as<StringName>().name);
		return Value(p_c.engine.theme_icons.count(key) > 0);
	};
}

} // namespace standin
