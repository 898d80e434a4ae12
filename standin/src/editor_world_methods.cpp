// The editor as the external-change sync sees it: its open and unsaved scenes, the script
// editor, the resource file system, the editor's root node, windows, text editors and focus.
// Every call the add-on makes on them is recorded in the editor world (see editor_world.h).
#include <algorithm>

#include "engine_impl.h"
#include "notifications.h"
#include "world_state.h"

namespace standin {

using namespace rt;

namespace {

// The editor's own classes that the engine's data does not list, with their parents.
struct InternalClass {
	const char *name;
	const char *parent;
};
constexpr InternalClass INTERNAL_CLASSES[] = {
	{ "EditorNode", "Node" },
	{ "ShaderEditor", "Control" },
	{ "TextShaderEditor", "ShaderEditor" },
};

std::string text_arg(EngineCall &p_c, size_t p_i) {
	const Value &v = p_c.args[p_i];
	if (v.is<StringName>()) {
		return v.as<StringName>().name;
	}
	return v.is<std::string>() ? v.as_string() : v.to_string();
}

Value obj(const Object *p_o) {
	return Value(ObjectRef{ p_o ? p_o->id : 0 });
}

void record(EngineImpl &p_e, const Object *p_self, const std::string &p_method, const std::string &p_args = {}) {
	p_e.world.editor.calls.push_back(p_self->name + "." + p_method + "(" + p_args + ")");
}

bool contains(const std::vector<std::string> &p_list, const std::string &p_item) {
	return std::find(p_list.begin(), p_list.end(), p_item) != p_list.end();
}

// String.match: "*" is any run of characters, "?" any one character; case-sensitive.
bool wildcard_match(std::string_view p_pattern, std::string_view p_text) {
	if (p_pattern.empty()) {
		return p_text.empty();
	}
	if (p_pattern.front() == '*') {
		for (size_t skip = 0; skip <= p_text.size(); ++skip) {
			if (wildcard_match(p_pattern.substr(1), p_text.substr(skip))) {
				return true;
			}
		}
		return false;
	}
	if (p_text.empty() || (p_pattern.front() != '?' && p_pattern.front() != p_text.front())) {
		return false;
	}
	return wildcard_match(p_pattern.substr(1), p_text.substr(1));
}

void find_children(EngineImpl &p_e, const Object *p_node, const std::string &p_pattern, const std::string &p_type,
		bool p_recursive, Array &r_out) {
	for (const Object *child : p_node->children) {
		if (wildcard_match(p_pattern, child->name) && (p_type.empty() || p_e.inherits(child->class_name(), p_type))) {
			r_out.items.push_back(obj(child));
		}
		if (p_recursive) {
			find_children(p_e, child, p_pattern, p_type, p_recursive, r_out);
		}
	}
}

// An editor object made on first request, kept as a child of the editor's root node.
Object *editor_object(EngineImpl &p_e, ObjectId &r_id, const char *p_class, Object *p_parent) {
	if (Object *o = p_e.get(r_id)) {
		return o;
	}
	Object *o = p_e.new_object(p_class);
	r_id = o->id;
	if (p_parent) {
		p_e.add_child(p_parent, o);
	}
	return o;
}

} // namespace

const char *internal_class_parent(std::string_view p_class) {
	for (const InternalClass &c : INTERNAL_CLASSES) {
		if (p_class == c.name) {
			return c.parent;
		}
	}
	return nullptr;
}

void register_editor_world_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};
	// Recorded versions of methods the core model already has. The post-initialise
	// notification that completes every new object is construction, not a request: not recorded.
	auto recorded = [&p_engine](const char *p_cls, const char *p_name, auto p_args_text) {
		EngineMethodFn base = p_engine.engine_methods[{ p_cls, p_name }];
		p_engine.engine_methods[{ p_cls, p_name }] = [base, p_name, p_args_text](EngineCall &p_c) {
			if (std::optional<std::string> args = p_args_text(p_c)) {
				record(p_c.engine, p_c.self, p_name, *args);
			}
			return base(p_c);
		};
	};
	recorded("Object", "notification", [](EngineCall &p_c) -> std::optional<std::string> {
		const int64_t what = p_c.args[0].as_int();
		return what == NOTIFICATION_POSTINITIALIZE ? std::nullopt : std::optional(std::to_string(what));
	});
	// The editor's check for outside changes: whatever the test made of it.
	EngineMethodFn notification = p_engine.engine_methods[{ "Object", "notification" }];
	def("Object", "notification", [notification](EngineCall &p_c) {
		Value result = notification(p_c);
		const std::function<void()> &check = p_c.engine.world.editor.on_external_change_check;
		if (p_c.args[0].as_int() == NOTIFICATION_APPLICATION_FOCUS_IN && p_c.self->class_name() == "EditorNode" &&
				check) {
			check();
		}
		return result;
	});
	recorded("Control", "grab_focus",
			[](EngineCall &p_c) -> std::optional<std::string> { return p_c.args[0].as_bool() ? "true" : "false"; });

	def("EditorInterface", "get_open_scenes", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_open_scenes");
		return Value(PackedStringArray{ p_c.engine.world.editor.open_scenes });
	});
	def("EditorInterface", "get_unsaved_scenes", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_unsaved_scenes");
		return Value(PackedStringArray{ p_c.engine.world.editor.unsaved_scenes });
	});
	def("EditorInterface", "reload_scene_from_path", [](EngineCall &p_c) {
		const std::string path = text_arg(p_c, 0);
		record(p_c.engine, p_c.self, "reload_scene_from_path", path);
		EditorWorld &w = p_c.engine.world.editor;
		if (contains(w.open_scenes, path)) {
			// The scene now holds what is on disk: its unsaved edits are gone.
			std::erase(w.unsaved_scenes, path);
		}
		return Value();
	});
	def("EditorInterface", "get_resource_filesystem", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_resource_filesystem");
		EngineImpl &e = p_c.engine;
		if (!e.world.editor.has_resource_filesystem) {
			return obj(nullptr);
		}
		return obj(editor_object(e, e.world.resource_filesystem, "EditorFileSystem", e.editor_node));
	});
	def("EditorInterface", "get_script_editor", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_script_editor");
		EngineImpl &e = p_c.engine;
		if (!e.world.editor.has_script_editor) {
			return obj(nullptr);
		}
		return obj(editor_object(e, e.world.script_editor, "ScriptEditor", e.base_control));
	});
	def("EditorFileSystem", "scan_sources", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "scan_sources");
		return Value();
	});
	def("ScriptEditor", "get_unsaved_files", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_unsaved_files");
		return Value(PackedStringArray{ p_c.engine.world.editor.unsaved_scripts });
	});
	def("ScriptEditor", "reload_open_files", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "reload_open_files");
		return Value();
	});

	def("Node", "find_children", [](EngineCall &p_c) {
		Array found;
		find_children(p_c.engine, p_c.self, text_arg(p_c, 0), text_arg(p_c, 1), p_c.args[2].as_bool(), found);
		return Value(std::move(found));
	});
	def("Viewport", "gui_get_focus_owner", [](EngineCall &p_c) {
		Object *owner = p_c.engine.focus_owner;
		return obj(owner && p_c.self == p_c.engine.root ? owner : nullptr);
	});

	def("Window", "is_visible", [](EngineCall &p_c) { return Value(p_c.self->visible); });
	def("Window", "set_visible", [](EngineCall &p_c) {
		p_c.self->visible = p_c.args[0].as_bool();
		return Value();
	});
	def("Window", "is_exclusive", [](EngineCall &p_c) {
		auto &windows = p_c.engine.world.exclusive_windows;
		auto it = windows.find(p_c.self->id);
		return Value(it != windows.end() && it->second);
	});
	def("Window", "set_exclusive", [](EngineCall &p_c) {
		p_c.engine.world.exclusive_windows[p_c.self->id] = p_c.args[0].as_bool();
		return Value();
	});

	def("TextEdit", "set_text", [](EngineCall &p_c) {
		++p_c.engine.world.text_edits[p_c.self->id].version;
		return Value();
	});
	def("TextEdit", "tag_saved_version", [](EngineCall &p_c) {
		TextEditVersions &v = p_c.engine.world.text_edits[p_c.self->id];
		v.saved_version = v.version;
		return Value();
	});
	def("TextEdit", "get_version",
			[](EngineCall &p_c) { return Value(p_c.engine.world.text_edits[p_c.self->id].version); });
	def("TextEdit", "get_saved_version",
			[](EngineCall &p_c) { return Value(p_c.engine.world.text_edits[p_c.self->id].saved_version); });
}

void register_sync_engine_methods(EngineImpl &p_engine) {
	register_project_methods(p_engine);
	register_editor_world_methods(p_engine);
}

EditorWorld &editor_world(Engine &p_engine) {
	return p_engine.get_impl().world.editor;
}

ObjectId editor_root_node(Engine &p_engine) {
	const Object *node = p_engine.get_impl().editor_node;
	return node ? node->id : 0;
}

void set_editor_base_control(Engine &p_engine, ObjectId p_node) {
	EngineImpl &e = p_engine.get_impl();
	e.base_control = e.get(p_node);
}

ObjectId make_editor_internal_node(Engine &p_engine, std::string_view p_class, std::string_view p_name) {
	if (!internal_class_parent(p_class)) {
		return 0;
	}
	EngineImpl &e = p_engine.get_impl();
	Object *o = e.new_object(p_class);
	if (!p_name.empty()) {
		o->name = std::string(p_name);
	}
	e.notify(o, NOTIFICATION_POSTINITIALIZE);
	return o->id;
}

} // namespace standin
