// The editor's state that the external-change sync reads, set by tests, and the record of
// what the add-on asked of the editor, the extension manager and configuration files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/engine.h"

namespace standin {

struct EditorWorld {
	// Resource paths of the scenes open in the editor, and of those with unsaved edits.
	// Reloading an open scene from disk drops it from the unsaved list.
	std::vector<std::string> open_scenes;
	std::vector<std::string> unsaved_scenes;
	// Whether EditorInterface answers a script editor and a resource file system.
	bool has_script_editor = true;
	bool has_resource_filesystem = true;
	// Resource paths of the scripts the script editor holds with unsaved edits.
	std::vector<std::string> unsaved_scripts;
	// GDExtensionManager's loaded extensions, in load order: the add-on's own extension file
	// (its resource path) once it is loaded, then whatever a test adds.
	std::vector<std::string> loaded_extensions;
	// What the editor does when its root node gets NOTIFICATION_APPLICATION_FOCUS_IN (2016),
	// its check for files changed outside it: a test models the editor's reaction here (its
	// dialog taking keyboard focus, say). Nothing by default.
	std::function<void()> on_external_change_check;
	// Every call the add-on made on these objects, in order, as "<node name or class>.<method>(<args>)":
	// "EditorFileSystem.scan_sources()", "EditorInterface.reload_scene_from_path(res://a.tscn)",
	// "EditorNode.notification(2016)", "GDExtensionManager.reload_extension(res://x.gdextension)".
	// Not recorded: the post-initialise notification of new objects, and ConfigFile's reads
	// after `load`.
	std::vector<std::string> calls;
};

EditorWorld &editor_world(Engine &p_engine);

// The editor's root node, of class "EditorNode", parent of the base control and of the
// editor plug-ins; 0 outside the editor.
ObjectId editor_root_node(Engine &p_engine);

// Makes another node the one EditorInterface.get_base_control answers (0: none); for tests of
// editors built differently.
void set_editor_base_control(Engine &p_engine, ObjectId p_node);

// A node of one of the editor's internal classes that the engine's data does not list
// ("EditorNode", "TextShaderEditor"), as the editor builds them; 0 for any other name.
ObjectId make_editor_internal_node(Engine &p_engine, std::string_view p_class, std::string_view p_name = {});

} // namespace standin
