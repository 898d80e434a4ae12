/*
 * Converts paths between the engine's resource form and the file-system form through the project
 * settings, and answers editor questions by walking the node tree outward from the editor's base
 * control. find_editor_node climbs through the parents, exclusive_window_open searches below the
 * node it finds, and objects_of filters the engine's list answer into raw object pointers. A
 * missing engine object ends each query with a null pointer or false, and the auto-reload setting
 * falls back to true.
 */
#include "sync/editor_queries.h"

#include "godot/containers.h"
#include "godot/editor_calls.h"
#include "godot/engine_classes.h"
#include "godot/object_calls.h"
#include "godot/project_calls.h"

namespace corvane {

std::string global_path(std::string_view p_path) {
	return godot::project_settings_globalize_path(godot::String(p_path)).utf8();
}

void insert_global_paths(const godot::PackedStringArray &p_paths, PathSet &r_set) {
	for (const std::string &path : godot::packed_string_array_items(p_paths)) {
		r_set.insert(global_path(path));
	}
}

std::optional<godot::String> res_path(std::string_view p_path) {
	// Invalid UTF-8 never reaches the engine string, so reload_scene does nothing for such a path.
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
	// Stops at the first ancestor whose class is exactly "EditorNode"; passing the root gives
	// null.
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
	// A recursive search for nodes of type "Window" below the editor node; each result is checked
	// for the class again before the window calls.
	for (GDExtensionObjectPtr window : objects_of(godot::node_find_children(editor, "*", "Window", true, false))) {
		if (godot::object_is_class(window, "Window") && godot::window_is_visible(window) &&
				godot::window_is_exclusive(window)) {
			return true;
		}
	}
	return false;
}

GDExtensionObjectPtr focus_owner() {
	GDExtensionObjectPtr base = godot::editor_base_control();
	// Each step is null-checked, so a missing base control or viewport yields null.
	GDExtensionObjectPtr viewport = base ? godot::node_get_viewport(base) : nullptr;
	return viewport ? godot::viewport_gui_get_focus_owner(viewport) : nullptr;
}

bool auto_reload_enabled() {
	const godot::RefHandle settings = godot::editor_settings();
	if (!settings) {
		// With no settings object this gives the same default as a stored value that is not a
		// bool.
		return true;
	}
	const godot::Variant value = godot::editor_settings_get(settings.get(), AUTO_RELOAD_SETTING);
	return value.type() == GDEXTENSION_VARIANT_TYPE_BOOL ? value.as_bool() : true;
}

std::vector<GDExtensionObjectPtr> objects_of(const godot::Array &p_list) {
	std::vector<GDExtensionObjectPtr> objects;
	const int64_t count = godot::array_size(p_list);
	for (int64_t i = 0; i < count; ++i) {
		// An absent slot, a value that is not an object, or a null object is skipped, and the
		// order is kept.
		const std::optional<godot::Variant> item = godot::array_get(p_list, i);
		if (item && item->type() == GDEXTENSION_VARIANT_TYPE_OBJECT) {
			if (GDExtensionObjectPtr object = item->as_object()) {
				objects.push_back(object);
			}
		}
	}
	return objects;
}

} // namespace corvane
