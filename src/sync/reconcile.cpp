// The reconcile pass: brings the editor in line with the files that changed on disk, and
// keeps what it cannot do now for a later pass.
#include <optional>
#include <string>
#include <vector>

#include "godot/editor_calls.h"
#include "godot/engine_classes.h"
#include "godot/log.h"
#include "godot/object_calls.h"
#include "godot/project_calls.h"
#include "godot/scene_classes.h"
#include "sync/editor_queries.h"
#include "sync/external_sync.h"

namespace corvane {

namespace {

// The seen-times map is pruned of deleted files once it holds more than 2048 entries.
constexpr size_t SEEN_PRUNE_THRESHOLD = 2049;
// NOTIFICATION_APPLICATION_FOCUS_IN: the editor checks its files for outside changes, and
// an open shader editor its shader file.
constexpr int32_t NOTIFICATION_APPLICATION_FOCUS_IN = 2016;
// The add-on's own library and extension file are never reloaded under it.
constexpr std::string_view OWN_NAME = "corvane";

bool exists(const FileTime &p_time) {
	return p_time.has_value();
}

// The time recorded in a map equals the file's time now (a missing entry equals nothing).
bool recorded_equal(const MtimeMap &p_map, const std::string &p_path, const FileTime &p_now) {
	const auto it = p_map.find(p_path);
	return it != p_map.end() && it->second == p_now;
}

// The scenes open in the editor and those of them with unsaved edits, as file-system paths.
// An engine that cannot tell which scenes have unsaved edits (one without the 4.7 editor's
// query) has every open scene counted as unsaved: none is reloaded behind the user's back,
// the editor's own dialog decides for each.
struct OpenScenes {
	PathSet open;
	std::optional<PathSet> unsaved;

	static OpenScenes read() {
		OpenScenes scenes;
		insert_global_paths(godot::editor_get_open_scenes(), scenes.open);
		if (const std::optional<godot::PackedStringArray> unsaved = godot::editor_get_unsaved_scenes()) {
			insert_global_paths(*unsaved, scenes.unsaved.emplace());
		}
		return scenes;
	}

	bool has_unsaved_edits(const std::string &p_path) const { return !unsaved || unsaved->contains(p_path); }
	bool knows_unsaved_edits() const { return unsaved.has_value(); }
};

// A scene whose change was held back, judged once its unsaved edits are gone: reloaded when
// the file is still the version whose change was handled and the editor did not save it since.
void reload_if_still_the_handled_version(const ExternalSync &p_sync, const std::string &p_path) {
	const FileTime now = file_mtime(p_path);
	if (exists(now) && recorded_equal(p_sync.seen_mtimes, p_path, now) &&
			!recorded_equal(p_sync.saved_mtimes, p_path, now)) {
		reload_scene(p_path);
	}
}

// Drops the changes already handled (the same time again, or a file still missing) and
// remembers the time of the others.
std::vector<std::string> fresh_changes(ExternalSync &r_sync, const PathSet &p_changed) {
	std::vector<std::string> fresh;
	for (const std::string &path : p_changed) {
		const FileTime now = file_mtime(path);
		auto [entry, inserted] = r_sync.seen_mtimes.try_emplace(path, now);
		if (!inserted) {
			if (entry->second == now) {
				continue;
			}
			entry->second = now;
		}
		fresh.push_back(path);
	}
	return fresh;
}

void rescan() {
	godot::editor_file_system_scan_sources(godot::editor_get_resource_filesystem());
}

// A changed library or extension file of a loaded extension has the engine reload the
// extension, later, outside the pass.
void reload_extensions(ExternalSync &r_sync, const std::vector<std::string> &p_fresh) {
	for (const std::string &path : p_fresh) {
		const std::optional<std::string_view> name = path_file_name(path);
		if (name && is_valid_utf8(*name) && name->find(OWN_NAME) != std::string_view::npos) {
			continue;
		}
		const bool extension_file = path_extension(path) == "gdextension";
		std::optional<godot::String> extension;
		if (const auto mapped = r_sync.library_map.find(path); mapped != r_sync.library_map.end()) {
			extension = mapped->second;
		} else if (extension_file) {
			extension = res_path(path);
		}
		if (!extension || !godot::gdextension_manager_is_extension_loaded(*extension)) {
			continue;
		}
		godot::object_call_deferred(godot::gdextension_manager(), "reload_extension", godot::Variant(*extension));
		if (extension_file) {
			// The file's list of libraries may have changed with it.
			r_sync.library_map = build_library_map();
		}
	}
}

// Open scenes without unsaved edits are reloaded now; those with unsaved edits wait for the
// editor's own dialog; a change of the project file owes that dialog too.
void take_scene_changes(ExternalSync &r_sync, const std::vector<std::string> &p_fresh) {
	const OpenScenes scenes = OpenScenes::read();
	const std::string project_file = path_join(r_sync.root, "project.godot");
	for (const std::string &path : p_fresh) {
		if (paths_equal(path, project_file)) {
			r_sync.project_changed = true;
			continue;
		}
		if (!scenes.open.contains(path)) {
			continue;
		}
		const FileTime now = file_mtime(path);
		if (!exists(now)) {
			continue;
		}
		// The editor's own save: nothing to reload, and the record stays for the next one.
		if (recorded_equal(r_sync.saved_mtimes, path, now)) {
			continue;
		}
		r_sync.saved_mtimes.erase(path);
		if (scenes.has_unsaved_edits(path)) {
			r_sync.scene_conflicts.insert(path);
		} else {
			reload_scene(path);
		}
	}
}

void take_shader_changes(ExternalSync &r_sync, const std::vector<std::string> &p_fresh) {
	for (const std::string &path : p_fresh) {
		const auto ext = path_extension(path);
		if ((ext == "gdshader" || ext == "gdshaderinc") && exists(file_mtime(path))) {
			r_sync.shader_changes.insert(path);
		}
	}
}

// Scenes the editor's dialog was shown for: reloaded once their unsaved edits are gone
// (discarded, not saved), dropped once closed, kept while they still have unsaved edits.
void settle_scene_prompts(ExternalSync &r_sync) {
	const OpenScenes scenes = OpenScenes::read();
	for (const std::string &path : std::exchange(r_sync.scene_prompts, PathSet{})) {
		if (!scenes.open.contains(path)) {
			continue;
		}
		if (scenes.has_unsaved_edits(path)) {
			r_sync.scene_prompts.insert(path);
			continue;
		}
		reload_if_still_the_handled_version(r_sync, path);
	}
}

// Has the script editor bring its open scripts in line with the disk. It reloads the scripts
// without unsaved edits and asks about the others. An engine without reload_open_files gets
// the application focus-in notification on the script editor instead, on which the script
// editor runs that same check.
void ask_script_editor_to_reload(GDExtensionObjectPtr p_script_editor) {
	if (!godot::script_editor_reload_open_files(p_script_editor)) {
		godot::object_notification(p_script_editor, NOTIFICATION_APPLICATION_FOCUS_IN);
	}
}

// Has the script editor reload its open scripts, unless the editor's setting forbids it, a
// modal window is open, or scripts with unsaved edits clash with their files. True when the
// script editor was asked to reload.
bool reload_scripts(ExternalSync &r_sync) {
	if (!auto_reload_enabled()) {
		r_sync.script_changes.clear();
		r_sync.script_conflicts.clear();
		return false;
	}
	GDExtensionObjectPtr script_editor = godot::editor_get_script_editor();
	if (!script_editor) {
		return false;
	}
	bool resolved = false;
	std::vector<std::string> new_conflicts;
	if (const std::optional<godot::PackedStringArray> unsaved_files =
					godot::script_editor_get_unsaved_files(script_editor)) {
		PathSet unsaved;
		insert_global_paths(*unsaved_files, unsaved);
		retain_unsaved(r_sync.script_conflicts, unsaved, resolved);
		for (const std::string &path : r_sync.script_changes) {
			if (is_unsaved_conflict(unsaved, r_sync.seen_mtimes, path)) {
				new_conflicts.push_back(path);
			}
		}
	}
	// Otherwise the engine cannot tell which scripts have unsaved edits, so no clash could
	// ever be seen to end: none is held back, and each change goes to the script editor,
	// whose own check asks about the scripts with unsaved edits.
	if (new_conflicts.empty()) {
		// Held until the clashing scripts are saved or their edits discarded.
		if (!r_sync.script_conflicts.empty() || (r_sync.script_changes.empty() && !resolved)) {
			return false;
		}
	}
	if (exclusive_window_open()) {
		return false;
	}
	for (std::string &path : new_conflicts) {
		r_sync.script_conflicts.insert(std::move(path));
	}
	r_sync.script_changes.clear();
	ask_script_editor_to_reload(script_editor);
	return true;
}

// Open shader editors whose text has no unsaved edits look at their files again.
void refresh_shader_editors(ExternalSync &r_sync) {
	r_sync.shader_changes.clear();
	if (!auto_reload_enabled()) {
		return;
	}
	GDExtensionObjectPtr base = godot::editor_base_control();
	if (!base) {
		return;
	}
	for (GDExtensionObjectPtr shader_editor :
			objects_of(godot::node_find_children(base, "*", "TextShaderEditor", true, false))) {
		const std::vector<GDExtensionObjectPtr> code_edits =
				objects_of(godot::node_find_children(shader_editor, "*", "CodeEdit", true, false));
		GDExtensionObjectPtr code = code_edits.empty() ? nullptr : code_edits.front();
		if (code && godot::text_edit_get_version(code) == godot::text_edit_get_saved_version(code)) {
			godot::object_notification(shader_editor, NOTIFICATION_APPLICATION_FOCUS_IN);
		}
	}
}

// Gives focus back to the control that had it when the pass began, if the editor's reaction
// moved it elsewhere; a control freed meanwhile, or no focus at all now, leaves focus alone.
void restore_focus(uint64_t p_focus_at_start) {
	GDExtensionObjectPtr control = godot::object_from_instance_id(p_focus_at_start);
	if (!control) {
		return;
	}
	GDExtensionObjectPtr now = focus_owner();
	if (now && godot::object_instance_id(now) != p_focus_at_start) {
		godot::control_grab_focus(control, false);
	}
}

} // namespace

void ExternalSync::reconcile(PathSet p_changed) {
	const uint64_t focus_at_start = godot::object_instance_id(focus_owner());

	std::vector<std::string> fresh = fresh_changes(*this, p_changed);
	if (seen_mtimes.size() >= SEEN_PRUNE_THRESHOLD) {
		prune_seen(seen_mtimes);
	}

	if (!fresh.empty()) {
		rescan();
		reload_extensions(*this, fresh);
		take_scene_changes(*this, fresh);
		take_shader_changes(*this, fresh);
		// Any change may matter to an open script (a resource it loads, a deleted file).
		for (std::string &path : fresh) {
			script_changes.insert(std::move(path));
		}
	}

	if (!scene_prompts.empty()) {
		settle_scene_prompts(*this);
	}

	bool scripts_reloaded = false;
	if (!script_changes.empty() || !script_conflicts.empty()) {
		scripts_reloaded = reload_scripts(*this);
	}

	// The editor's dialog waits one retry after a script reload, and while a modal window is open.
	if ((!scene_conflicts.empty() || project_changed) && !scripts_reloaded && !exclusive_window_open()) {
		present_scene_dialog();
	}

	if (!shader_changes.empty()) {
		refresh_shader_editors(*this);
	}

	if (focus_at_start != 0) {
		restore_focus(focus_at_start);
	}
}

void ExternalSync::present_scene_dialog() {
	const OpenScenes scenes = OpenScenes::read();
	bool dialog_needed = std::exchange(project_changed, false);
	for (const std::string &path : std::exchange(scene_conflicts, PathSet{})) {
		if (!scenes.open.contains(path)) {
			continue;
		}
		// Still unsaved and still the version whose change was handled (a deleted file counts:
		// both times are absent): the editor's dialog decides. Where the engine cannot tell
		// unsaved edits, nothing could ever show that they were discarded: the scene waits for
		// no later pass, the dialog's answer is the end of it.
		if (scenes.has_unsaved_edits(path) && recorded_equal(seen_mtimes, path, file_mtime(path))) {
			if (scenes.knows_unsaved_edits()) {
				scene_prompts.insert(path);
			}
			dialog_needed = true;
			continue;
		}
		reload_if_still_the_handled_version(*this, path);
	}
	if (!dialog_needed) {
		return;
	}
	if (GDExtensionObjectPtr editor_node = find_editor_node()) {
		godot::object_notification(editor_node, NOTIFICATION_APPLICATION_FOCUS_IN);
	} else {
		godot::log_warning("EditorNode not found; refocus the editor to resolve external changes",
				"ExternalSync::present_scene_dialog", __FILE__, __LINE__);
	}
}

} // namespace corvane
