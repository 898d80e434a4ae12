// Engine classes: the methods the stand-in models. Each is one entry: the class that
// declares it in the data, its name, and a lambda over the converted arguments. The hash
// and the signature come from the data (api_table.inc); a method of the data without an
// entry here still gets a bind, which logs that it is not modelled.
#include <filesystem>

#include "engine_impl.h"
#include "notifications.h"
#include "registry.h"

namespace standin {

using namespace rt;

namespace {

Object *obj_arg(EngineCall &c, size_t i) {
	return c.engine.get(c.args[i].as_object());
}
std::string str_arg(EngineCall &c, size_t i) {
	const Value &v = c.args[i];
	if (v.is<StringName>())
		return v.as<StringName>().name;
	if (v.is<NodePath>())
		return v.as<NodePath>().path;
	return v.as_string();
}
Value obj(Object *o) {
	return Value(ObjectRef{ o ? o->id : 0 });
}

void fail(EngineCall &c, const std::string &text) {
	c.engine.engine_error(text);
}

} // namespace

void EngineImpl::register_engine_methods() {
	auto def = [this](const char *cls, const char *name, EngineMethodFn fn) {
		engine_methods[{ cls, name }] = std::move(fn);
	};

	// Engine, OS, ProjectSettings, DisplayServer
	def("Engine", "is_editor_hint", [](EngineCall &c) { return Value(c.engine.cfg.editor); });
	def("OS", "has_feature", [](EngineCall &c) {
		std::string tag = str_arg(c, 0);
		const EngineConfig &k = c.engine.cfg;
		if (tag == "editor")
			return Value(k.editor);
		if (tag == "template")
			return Value(!k.editor);
		if (tag == "single")
			return Value(k.feature_single);
		if (tag == "double")
			return Value(k.feature_double);
		return Value(
				tag == "linux" || tag == "x86_64" || tag == "64" || tag == "pc" || tag == "linuxbsd" || tag == "debug");
	});
	def("ProjectSettings", "globalize_path", [](EngineCall &c) {
		std::string p = str_arg(c, 0);
		std::filesystem::path dir =
				c.engine.cfg.project_dir.empty() ? std::filesystem::current_path() : c.engine.cfg.project_dir;
		if (p.starts_with("res://")) {
			std::string rest = p.substr(6);
			std::string base = dir.string();
			if (!base.empty() && base.back() == '/')
				base.pop_back();
			return Value(rest.empty() ? base : base + "/" + rest);
		}
		if (p.starts_with("user://"))
			return Value((dir / ".godot" / "user").string() + "/" + p.substr(7));
		return Value(p);
	});
	def("DisplayServer", "is_dark_mode_supported", [](EngineCall &c) { return Value(c.engine.dark_mode_supported); });
	def("DisplayServer", "is_dark_mode",
			[](EngineCall &c) { return Value(c.engine.dark_mode_supported && c.engine.dark_mode); });

	// Object
	def("Object", "notification", [](EngineCall &c) {
		c.engine.notify(c.self, static_cast<int>(c.args[0].as_int()), c.args[1].as_bool());
		return Value();
	});
	def("Object", "get_instance_id", [](EngineCall &c) { return Value(int64_t(c.self->id)); });
	def("Object", "get_class", [](EngineCall &c) { return Value(c.self->class_name()); });
	def("Object", "is_class",
			[](EngineCall &c) { return Value(c.engine.inherits(c.self->class_name(), str_arg(c, 0))); });
	def("Object", "connect", [](EngineCall &c) {
		return Value(int64_t(c.engine.connect(
				c.self, str_arg(c, 0), c.args[1].as<Callable>(), static_cast<uint32_t>(c.args[2].as_int()))));
	});
	def("Object", "disconnect", [](EngineCall &c) {
		c.engine.disconnect(c.self, str_arg(c, 0), c.args[1].as<Callable>());
		return Value();
	});
	def("Object", "is_connected", [](EngineCall &c) {
		return Value(c.engine.is_connected(c.self, str_arg(c, 0), c.args[1].as<Callable>()));
	});
	def("Object", "has_signal", [](EngineCall &c) { return Value(c.engine.has_signal(c.self, str_arg(c, 0))); });
	def("Object", "add_user_signal", [](EngineCall &c) {
		c.self->user_signals.push_back(str_arg(c, 0));
		return Value();
	});
	def("Object", "emit_signal", [](EngineCall &c) {
		std::vector<Value> rest(c.args.begin() + 1, c.args.end());
		return Value(int64_t(c.engine.emit(c.self, str_arg(c, 0), std::move(rest))));
	});
	def("Object", "call_deferred", [](EngineCall &c) {
		std::vector<Value> rest(c.args.begin() + 1, c.args.end());
		c.engine.push_message(Callable::method(c.self->id, str_arg(c, 0)), std::move(rest));
		return Value();
	});
	def("Object", "call", [](EngineCall &c) {
		std::vector<Value> rest(c.args.begin() + 1, c.args.end());
		return c.engine.call_method(c.self, str_arg(c, 0), std::move(rest), c.error);
	});
	def("Object", "has_method", [](EngineCall &c) {
		std::string m = str_arg(c, 0);
		for (const ExtensionClass *k = c.self->ext; k; k = c.engine.ext_class(k->parent))
			if (k->find_method(m))
				return Value(true);
		return Value(c.engine.find_engine_method(c.self->engine_class, m) != nullptr);
	});
	def("RefCounted", "init_ref", [](EngineCall &c) { return Value(++c.self->refcount > 0); });
	def("RefCounted", "reference", [](EngineCall &c) { return Value(++c.self->refcount > 0); });
	def("RefCounted", "unreference", [](EngineCall &c) { return Value(--c.self->refcount <= 0); });
	def("RefCounted", "get_reference_count", [](EngineCall &c) { return Value(int64_t(c.self->refcount)); });

	// Node
	def("Node", "add_child", [](EngineCall &c) {
		if (Object *child = obj_arg(c, 0))
			c.engine.add_child(c.self, child);
		else
			fail(c, "Parameter \"p_child\" is null.");
		return Value();
	});
	def("Node", "remove_child", [](EngineCall &c) {
		if (Object *child = obj_arg(c, 0))
			c.engine.remove_child(c.self, child);
		else
			fail(c, "Parameter \"p_child\" is null.");
		return Value();
	});
	def("Node", "get_parent", [](EngineCall &c) { return obj(c.self->parent); });
	def("Node", "get_child_count", [](EngineCall &c) { return Value(int64_t(c.self->children.size())); });
	def("Node", "get_child", [](EngineCall &c) {
		int64_t i = c.args[0].as_int(), n = int64_t(c.self->children.size());
		if (i < 0)
			i += n;
		if (i < 0 || i >= n) {
			fail(c, "Index p_index = " + std::to_string(c.args[0].as_int()) + " is out of bounds.");
			return obj(nullptr);
		}
		return obj(c.self->children[size_t(i)]);
	});
	def("Node", "is_inside_tree", [](EngineCall &c) { return Value(c.self->in_tree); });
	def("Node", "is_node_ready", [](EngineCall &c) { return Value(c.self->ready); });
	def("Node", "queue_free", [](EngineCall &c) {
		if (!c.self->queued_free) {
			c.self->queued_free = true;
			c.engine.delete_queue.push_back(c.self->id);
		}
		return Value();
	});
	def("Object", "is_queued_for_deletion", [](EngineCall &c) { return Value(c.self->queued_free); });
	def("Node", "set_process", [](EngineCall &c) {
		c.self->process = c.args[0].as_bool();
		return Value();
	});
	def("Node", "is_processing", [](EngineCall &c) { return Value(c.self->process); });
	def("Node", "set_process_shortcut_input", [](EngineCall &c) {
		c.self->process_input = c.args[0].as_bool();
		return Value();
	});
	def("Node", "set_name", [](EngineCall &c) {
		c.self->name = str_arg(c, 0);
		return Value();
	});
	def("Node", "get_name", [](EngineCall &c) { return Value(StringName{ c.self->name }); });
	def("Node", "get_viewport", [](EngineCall &c) { return obj(c.self->in_tree ? c.engine.root : nullptr); });

	// CanvasItem
	def("CanvasItem", "get_canvas_item", [](EngineCall &c) { return Value(Rid{ c.self->canvas_item }); });
	def("CanvasItem", "queue_redraw", [](EngineCall &c) {
		if (c.self->in_tree)
			c.self->redraw_queued = true;
		return Value();
	});
	def("CanvasItem", "draw_rect", [](EngineCall &c) {
		if (c.engine.drawing != c.self) {
			fail(c, "Drawing is only allowed inside this node's `_draw()`, functions connected to its `draw` signal, or when it receives NOTIFICATION_DRAW.");
			return Value();
		}
		DrawCommand d;
		d.kind = "rect";
		d.rect = c.args[0].as<Rect2>();
		d.color = c.args[1].as<Color>();
		d.filled = c.args[2].as_bool();
		d.width = c.args[3].as_float();
		d.antialiased = c.args[4].as_bool();
		c.engine.canvas_items[c.self->canvas_item].commands.push_back(d);
		return Value();
	});
	def("CanvasItem", "is_visible_in_tree", [](EngineCall &c) { return Value(c.engine.is_visible_in_tree(c.self)); });
	def("CanvasItem", "is_visible", [](EngineCall &c) { return Value(c.self->visible); });
	def("CanvasItem", "set_visible", [](EngineCall &c) {
		bool v = c.args[0].as_bool();
		if (v != c.self->visible) {
			c.self->visible = v;
			c.engine.notify(c.self, NOTIFICATION_VISIBILITY_CHANGED);
			if (v)
				c.self->redraw_queued = c.self->in_tree;
		}
		return Value();
	});

	// Control
	def("Control", "set_focus_mode", [](EngineCall &c) {
		c.self->focus_mode = c.args[0].as_int();
		if (c.self->focus_mode == 0)
			c.engine.release_focus(c.self);
		return Value();
	});
	def("Control", "get_focus_mode", [](EngineCall &c) { return Value(c.self->focus_mode); });
	def("Control", "set_clip_contents", [](EngineCall &c) {
		c.self->clip_contents = c.args[0].as_bool();
		return Value();
	});
	def("Control", "is_clipping_contents", [](EngineCall &c) { return Value(c.self->clip_contents); });
	def("Control", "get_size", [](EngineCall &c) { return Value(c.self->size); });
	def("Control", "set_size", [](EngineCall &c) {
		Vector2 s = c.args[0].as<Vector2>();
		if (!(s == c.self->size)) {
			c.self->size = s;
			c.engine.notify(c.self, NOTIFICATION_RESIZED);
			c.self->redraw_queued = c.self->in_tree;
		}
		return Value();
	});
	def("Control", "grab_focus", [](EngineCall &c) {
		c.engine.grab_focus(c.self);
		return Value();
	});
	def("Control", "release_focus", [](EngineCall &c) {
		c.engine.release_focus(c.self);
		return Value();
	});
	def("Control", "has_focus", [](EngineCall &c) { return Value(c.engine.focus_owner == c.self); });
	def("Control", "has_theme_color", [](EngineCall &c) {
		return Value(c.engine.theme_colors.count({ str_arg(c, 1), str_arg(c, 0) }) > 0);
	});
	def("Control", "get_theme_color", [](EngineCall &c) {
		auto it = c.engine.theme_colors.find({ str_arg(c, 1), str_arg(c, 0) });
		return Value(it == c.engine.theme_colors.end() ? Color{ 0, 0, 0, 1 } : it->second);
	});

	// The editor
	def("EditorInterface", "get_editor_scale", [](EngineCall &c) { return Value(c.engine.editor_scale); });
	def("EditorInterface", "get_base_control", [](EngineCall &c) { return obj(c.engine.base_control); });
	def("EditorInterface", "get_editor_settings", [](EngineCall &c) { return obj(c.engine.editor_settings_obj); });
	def("EditorSettings", "has_setting",
			[](EngineCall &c) { return Value(c.engine.editor_settings.count(str_arg(c, 0)) > 0); });
	def("EditorSettings", "get_setting", [](EngineCall &c) {
		auto it = c.engine.editor_settings.find(str_arg(c, 0));
		return it == c.engine.editor_settings.end() ? Value() : it->second;
	});
	def("EditorSettings", "set_setting", [](EngineCall &c) {
		c.engine.editor_settings[str_arg(c, 0)] = c.args[1];
		c.engine.settings_changed_pending = true;
		return Value();
	});

	// RenderingServer: canvas items are recorded.
	def("RenderingServer", "canvas_item_create",
			[](EngineCall &c) { return Value(Rid{ c.engine.new_canvas_item(0) }); });
	def("RenderingServer", "canvas_item_set_parent", [](EngineCall &c) {
		auto it = c.engine.canvas_items.find(c.args[0].as<Rid>().id);
		if (it == c.engine.canvas_items.end() || it->second.freed) {
			fail(c, "RenderingServer::canvas_item_set_parent: invalid canvas item RID");
			return Value();
		}
		it->second.parent = c.args[1].as<Rid>();
		return Value();
	});
	def("RenderingServer", "free_rid", [](EngineCall &c) {
		auto it = c.engine.canvas_items.find(c.args[0].as<Rid>().id);
		if (it == c.engine.canvas_items.end() || it->second.freed) {
			fail(c,
					"RenderingServer::free_rid: invalid or already freed RID " +
							std::to_string(c.args[0].as<Rid>().id));
			return Value();
		}
		it->second.freed = true;
		return Value();
	});
}

} // namespace standin
