#include "sync/editor_queries.h"

#include "godot/collections.h"
#include "godot/editor_calls.h"
#include "godot/engine_classes.h"
#include "godot/object_calls.h"
#include "godot/project_calls.h"
#include "pty/unix/pty_env.h"

namespace corvane {

std::string global_path(std::string_view p_path) {
	return godot::project_settings_globalize_path(godot::String(p_path)).utf8();
}

void insert_global_paths(const godot::PackedStringArray &p_paths, PathSet &r_set) {
	for (const godot::String &path : godot::packed_string_array_strings(p_paths)) {
		r_set.insert(godot::project_settings_globalize_path(path).utf8());
	}
}

std::optional<godot::String> res_path(std::string_view p_path) {
	if (!is_valid_utf8(p_path)) {
		return std::nullopt;
	}
	return godot::project_settings_localize_path(godot::String(p_path));
}

void reload_scene(std::string_view p_path) {
	if (auto path = res_path(p_path)) {
		godot::editor_reload_scene_from_path(*path);
	}
}

GDExtensionObjectPtr find_editor_node() {
	for (GDExtensionObjectPtr node = godot::editor_base_control(); node; node = godot::node_get_parent(node)) {
		if (godot::object_get_class(node) == "EditorNode") {
			return node;
		}
	}
	return nullptr;
}

bool exclusive_window_open() {
	GDExtensionObjectPtr editor = find_editor_node();
	if (!editor) {
		return false;
	}
	const godot::Array windows = godot::node_find_children(editor, "*", "Window", true, false);
	for (const godot::Variant &item : godot::array_items(windows)) {
		if (item.type() != GDEXTENSION_VARIANT_TYPE_OBJECT) {
			continue;
		}
		GDExtensionObjectPtr window = item.as_object();
		if (window && godot::object_is_class(window, std::string_view("Window")) && godot::window_is_visible(window) &&
				godot::window_is_exclusive(window)) {
			return true;
		}
	}
	return false;
}

GDExtensionObjectPtr focus_owner() {
	GDExtensionObjectPtr base = godot::editor_base_control();
	GDExtensionObjectPtr viewport = base ? godot::node_get_viewport(base) : nullptr;
	return viewport ? godot::viewport_gui_get_focus_owner(viewport) : nullptr;
}

bool auto_reload_enabled() {
	const godot::RefHandle settings = godot::editor_settings();
	if (!settings) {
		return true;
	}
	const godot::Variant value = godot::editor_settings_get(settings.get(), AUTO_RELOAD_SETTING);
	return value.type() == GDEXTENSION_VARIANT_TYPE_BOOL ? value.as_bool() : true;
}

} // namespace corvane
