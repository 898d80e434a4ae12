// Engine classes: the methods the stand-in models. Each is one entry: the class that
// declares it in the data, its name, and a lambda over the converted arguments. The hash
// and the signature come from the data (api_table.inc); a method of the data without an
// entry here still gets a bind, which logs that it is not modelled.
#include <filesystem>

#include "classdb_methods.h"
#include "editor_host_state.h"
#include "engine_impl.h"
#include "gui_methods.h"
#include "input_methods.h"
#include "notifications.h"
#include "registry.h"
#include "standin/gdextension_file.h"

namespace standin {

using namespace rt;

namespace {

Object *obj_arg(EngineCall &p_c, size_t p_i) {
	return p_c.engine.get(p_c.args[p_i].as_object());
}
std::string str_arg(EngineCall &p_c, size_t p_i) {
	const Value &v = p_c.args[p_i];
	if (v.is<StringName>()) {
		return v.as<StringName>().name;
	}
	if (v.is<NodePath>()) {
		return v.as<NodePath>().path;
	}
	return v.as_string();
}
Value obj(Object *p_o) {
	return Value(ObjectRef{ p_o ? p_o->id : 0 });
}

void fail(EngineCall &p_c, const std::string &p_text) {
	p_c.engine.engine_error(p_text);
}

} // namespace

void EngineImpl::register_engine_methods() {
	auto def = [this](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};

	// Engine, OS, ProjectSettings, DisplayServer
	def("Engine", "is_editor_hint", [](EngineCall &p_c) { return Value(p_c.engine.cfg.editor); });
	def("OS", "has_feature",
			[](EngineCall &p_c) { return Value(platform_features(p_c.engine.cfg).count(str_arg(p_c, 0)) > 0); });
	def("ProjectSettings", "globalize_path", [](EngineCall &p_c) {
		std::string p = str_arg(p_c, 0);
		std::filesystem::path dir =
				p_c.engine.cfg.project_dir.empty() ? std::filesystem::current_path() : p_c.engine.cfg.project_dir;
		if (p.starts_with("res://")) {
			std::string rest = p.substr(6);
			std::string base = dir.string();
			if (!base.empty() && base.back() == '/') {
				base.pop_back();
			}
			return Value(rest.empty() ? base : base + "/" + rest);
		}
		if (p.starts_with("user://")) {
			return Value((dir / ".godot" / "user").string() + "/" + p.substr(7));
		}
		return Value(p);
	});
	def("DisplayServer", "is_dark_mode_supported",
			[](EngineCall &p_c) { return Value(p_c.engine.dark_mode_supported); });
	def("DisplayServer", "is_dark_mode",
			[](EngineCall &p_c) { return Value(p_c.engine.dark_mode_supported && p_c.engine.dark_mode); });

	// Object
	def("Object", "notification", [](EngineCall &p_c) {
		p_c.engine.notify(p_c.self, static_cast<int>(p_c.args[0].as_int()), p_c.args[1].as_bool());
		return Value();
	});
	def("Object", "get_instance_id", [](EngineCall &p_c) { return Value(int64_t(p_c.self->id)); });
	def("Object", "get_class", [](EngineCall &p_c) { return Value(p_c.self->class_name()); });
	def("Object", "is_class",
			[](EngineCall &p_c) { return Value(p_c.engine.inherits(p_c.self->class_name(), str_arg(p_c, 0))); });
	def("Object", "connect", [](EngineCall &p_c) {
		return Value(int64_t(p_c.engine.connect(
				p_c.self, str_arg(p_c, 0), p_c.args[1].as<Callable>(), static_cast<uint32_t>(p_c.args[2].as_int()))));
	});
	def("Object", "disconnect", [](EngineCall &p_c) {
		p_c.engine.disconnect(p_c.self, str_arg(p_c, 0), p_c.args[1].as<Callable>());
		return Value();
	});
	def("Object", "is_connected", [](EngineCall &p_c) {
		return Value(p_c.engine.is_connected(p_c.self, str_arg(p_c, 0), p_c.args[1].as<Callable>()));
	});
	def("Object", "has_signal",
			[](EngineCall &p_c) { return Value(p_c.engine.has_signal(p_c.self, str_arg(p_c, 0))); });
	def("Object", "add_user_signal", [](EngineCall &p_c) {
		p_c.self->user_signals.push_back(str_arg(p_c, 0));
		return Value();
	});
	def("Object", "emit_signal", [](EngineCall &p_c) {
		std::vector<Value> rest(p_c.args.begin() + 1, p_c.args.end());
		return Value(int64_t(p_c.engine.emit(p_c.self, str_arg(p_c, 0), std::move(rest))));
	});
	def("Object", "call_deferred", [](EngineCall &p_c) {
		std::vector<Value> rest(p_c.args.begin() + 1, p_c.args.end());
		p_c.engine.push_message(Callable::method(p_c.self->id, str_arg(p_c, 0)), std::move(rest));
		return Value();
	});
	def("Object", "call", [](EngineCall &p_c) {
		std::vector<Value> rest(p_c.args.begin() + 1, p_c.args.end());
		return p_c.engine.call_method(p_c.self, str_arg(p_c, 0), std::move(rest), p_c.error);
	});
	def("Object", "has_method", [](EngineCall &p_c) {
		std::string m = str_arg(p_c, 0);
		for (const ExtensionClass *k = p_c.self->ext; k; k = p_c.engine.ext_class(k->parent)) {
			if (k->find_method(m)) {
				return Value(true);
			}
		}
		return Value(p_c.engine.find_engine_method(p_c.self->engine_class, m) != nullptr);
	});
	def("RefCounted", "init_ref", [](EngineCall &p_c) { return Value(++p_c.self->refcount > 0); });
	def("RefCounted", "reference", [](EngineCall &p_c) { return Value(++p_c.self->refcount > 0); });
	def("RefCounted", "unreference", [](EngineCall &p_c) { return Value(--p_c.self->refcount <= 0); });
	def("RefCounted", "get_reference_count", [](EngineCall &p_c) { return Value(int64_t(p_c.self->refcount)); });

	// Node
	def("Node", "add_child", [](EngineCall &p_c) {
		if (Object *child = obj_arg(p_c, 0)) {
			p_c.engine.add_child(p_c.self, child);
		} else {
			fail(p_c, "Parameter \"p_child\" is null.");
		}
		return Value();
	});
	def("Node", "remove_child", [](EngineCall &p_c) {
		if (Object *child = obj_arg(p_c, 0)) {
			p_c.engine.remove_child(p_c.self, child);
		} else {
			fail(p_c, "Parameter \"p_child\" is null.");
		}
		return Value();
	});
	def("Node", "get_parent", [](EngineCall &p_c) { return obj(p_c.self->parent); });
	def("Node", "get_child_count", [](EngineCall &p_c) { return Value(int64_t(p_c.self->children.size())); });
	def("Node", "get_child", [](EngineCall &p_c) {
		int64_t i = p_c.args[0].as_int(), n = int64_t(p_c.self->children.size());
		if (i < 0) {
			i += n;
		}
		if (i < 0 || i >= n) {
			fail(p_c, "Index p_index = " + std::to_string(p_c.args[0].as_int()) + " is out of bounds.");
			return obj(nullptr);
		}
		return obj(p_c.self->children[size_t(i)]);
	});
	def("Node", "is_inside_tree", [](EngineCall &p_c) { return Value(p_c.self->in_tree); });
	def("Node", "is_node_ready", [](EngineCall &p_c) { return Value(p_c.self->ready); });
	def("Node", "queue_free", [](EngineCall &p_c) {
		if (!p_c.self->queued_free) {
			p_c.self->queued_free = true;
			p_c.engine.delete_queue.push_back(p_c.self->id);
		}
		return Value();
	});
	def("Object", "is_queued_for_deletion", [](EngineCall &p_c) { return Value(p_c.self->queued_free); });
	def("Node", "set_process", [](EngineCall &p_c) {
		p_c.self->process = p_c.args[0].as_bool();
		return Value();
	});
	def("Node", "is_processing", [](EngineCall &p_c) { return Value(p_c.self->process); });
	def("Node", "set_process_shortcut_input", [](EngineCall &p_c) {
		p_c.self->process_input = p_c.args[0].as_bool();
		return Value();
	});
	def("Node", "set_name", [](EngineCall &p_c) {
		p_c.self->name = str_arg(p_c, 0);
		return Value();
	});
	def("Node", "get_name", [](EngineCall &p_c) { return Value(StringName{ p_c.self->name }); });
	def("Node", "get_viewport", [](EngineCall &p_c) { return obj(p_c.self->in_tree ? p_c.engine.root : nullptr); });

	// CanvasItem
	def("CanvasItem", "get_canvas_item", [](EngineCall &p_c) { return Value(Rid{ p_c.self->canvas_item }); });
	def("CanvasItem", "queue_redraw", [](EngineCall &p_c) {
		if (p_c.self->in_tree) {
			p_c.self->redraw_queued = true;
		}
		return Value();
	});
	def("CanvasItem", "draw_rect", [](EngineCall &p_c) {
		if (p_c.engine.drawing != p_c.self) {
			fail(p_c,
					"Drawing is only allowed inside this node's `_draw()`, functions connected to its `draw` signal, or when it receives NOTIFICATION_DRAW.");
			return Value();
		}
		DrawCommand d;
		d.kind = "rect";
		d.rect = p_c.args[0].as<Rect2>();
		d.color = p_c.args[1].as<Color>();
		d.filled = p_c.args[2].as_bool();
		d.width = p_c.args[3].as_float();
		d.antialiased = p_c.args[4].as_bool();
		p_c.engine.canvas_items[p_c.self->canvas_item].commands.push_back(d);
		return Value();
	});
	def("CanvasItem", "is_visible_in_tree",
			[](EngineCall &p_c) { return Value(p_c.engine.is_visible_in_tree(p_c.self)); });
	def("CanvasItem", "is_visible", [](EngineCall &p_c) { return Value(p_c.self->visible); });
	def("CanvasItem", "set_visible", [](EngineCall &p_c) {
		bool v = p_c.args[0].as_bool();
		if (v != p_c.self->visible) {
			p_c.self->visible = v;
			if (v) {
				p_c.self->redraw_queued = p_c.self->in_tree;
			}
			visibility_changed(p_c.engine, p_c.self);
		}
		return Value();
	});

	// Control
	def("Control", "set_focus_mode", [](EngineCall &p_c) {
		p_c.self->focus_mode = p_c.args[0].as_int();
		if (p_c.self->focus_mode == 0) {
			p_c.engine.release_focus(p_c.self);
		}
		return Value();
	});
	def("Control", "get_focus_mode", [](EngineCall &p_c) { return Value(p_c.self->focus_mode); });
	def("Control", "set_clip_contents", [](EngineCall &p_c) {
		p_c.self->clip_contents = p_c.args[0].as_bool();
		return Value();
	});
	def("Control", "is_clipping_contents", [](EngineCall &p_c) { return Value(p_c.self->clip_contents); });
	def("Control", "get_size", [](EngineCall &p_c) { return Value(p_c.self->size); });
	def("Control", "set_size", [](EngineCall &p_c) {
		Vector2 s = p_c.args[0].as<Vector2>();
		if (!(s == p_c.self->size)) {
			p_c.self->size = s;
			p_c.engine.notify(p_c.self, NOTIFICATION_RESIZED);
			p_c.self->redraw_queued = p_c.self->in_tree;
		}
		return Value();
	});
	def("Control", "grab_focus", [](EngineCall &p_c) {
		p_c.engine.grab_focus(p_c.self);
		return Value();
	});
	def("Control", "release_focus", [](EngineCall &p_c) {
		p_c.engine.release_focus(p_c.self);
		return Value();
	});
	def("Control", "has_focus", [](EngineCall &p_c) { return Value(p_c.engine.focus_owner == p_c.self); });
	def("Control", "has_theme_color", [](EngineCall &p_c) {
		return Value(p_c.engine.theme_colors.count({ str_arg(p_c, 1), str_arg(p_c, 0) }) > 0);
	});
	def("Control", "get_theme_color", [](EngineCall &p_c) {
		auto it = p_c.engine.theme_colors.find({ str_arg(p_c, 1), str_arg(p_c, 0) });
		return Value(it == p_c.engine.theme_colors.end() ? Color{ 0, 0, 0, 1 } : it->second);
	});

	// The editor
	def("EditorInterface", "get_editor_scale", [](EngineCall &p_c) { return Value(p_c.engine.editor_scale); });
	def("EditorInterface", "get_base_control", [](EngineCall &p_c) { return obj(p_c.engine.base_control); });
	def("EditorInterface", "get_editor_settings", [](EngineCall &p_c) { return obj(p_c.engine.editor_settings_obj); });
	def("EditorSettings", "has_setting",
			[](EngineCall &p_c) { return Value(p_c.engine.editor_settings.count(str_arg(p_c, 0)) > 0); });
	def("EditorSettings", "get_setting", [](EngineCall &p_c) {
		auto it = p_c.engine.editor_settings.find(str_arg(p_c, 0));
		return it == p_c.engine.editor_settings.end() ? Value() : it->second;
	});
	def("EditorSettings", "set_setting", [](EngineCall &p_c) {
		p_c.engine.store_editor_setting(str_arg(p_c, 0), p_c.args[1]);
		return Value();
	});

	// RenderingServer: canvas items are recorded.
	def("RenderingServer", "canvas_item_create",
			[](EngineCall &p_c) { return Value(Rid{ p_c.engine.new_canvas_item(0) }); });
	def("RenderingServer", "canvas_item_set_parent", [](EngineCall &p_c) {
		auto it = p_c.engine.canvas_items.find(p_c.args[0].as<Rid>().id);
		if (it == p_c.engine.canvas_items.end() || it->second.freed) {
			fail(p_c, "RenderingServer::canvas_item_set_parent: invalid canvas item RID");
			return Value();
		}
		it->second.parent = p_c.args[1].as<Rid>();
		return Value();
	});
	register_font_methods(*this);
	register_canvas_methods(*this);
	def("RenderingServer", "free_rid", [](EngineCall &p_c) {
		auto it = p_c.engine.canvas_items.find(p_c.args[0].as<Rid>().id);
		if (it == p_c.engine.canvas_items.end() || it->second.freed) {
			fail(p_c,
					"RenderingServer::free_rid: invalid or already freed RID " +
							std::to_string(p_c.args[0].as<Rid>().id));
			return Value();
		}
		it->second.freed = true;
		return Value();
	});

	register_input_methods(*this);
	register_gui_methods(*this);
	register_sync_engine_methods(*this);
	register_classdb_methods(*this);
	register_input_event_methods(*this);
	register_editor_host_methods(*this); // after the methods it wraps
}

} // namespace standin
