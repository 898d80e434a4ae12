# realengine: mode=editor timeout=180 quit-after=20000 expose=SyncNode
@tool
extends "res://realengine/harness/realengine_test.gd"
## The reconcile pass in the real editor, on a small project of one scene and one script,
## both open, changed on disk by another process.
##
## Godot 4.6 cannot say which scenes and scripts have unsaved edits, nor reload the script
## editor's scripts on request (EditorInterface.get_unsaved_scenes,
## ScriptEditor.get_unsaved_files and ScriptEditor.reload_open_files came with 4.7). So here
## the pass reloads no scene itself: every changed open scene goes to the editor's own
## "Files have been modified outside Godot" dialog, whose "Reload from disk" brings the new
## content and whose cancel keeps the user's edits; and the script editor gets the
## application focus-in notification, on which it reloads the scripts without unsaved edits
## (when the editor's auto-reload setting is on) and asks about the others.

const Outside := preload("res://realengine/harness/outside_world.gd")
const SCENE := "res://synced/level.tscn"
const SCRIPT := "res://synced/mover.gd"
const AUTO_RELOAD := "text_editor/behavior/files/auto_reload_scripts_on_external_change"
const DIALOG_TITLE := "Files have been modified outside Godot"


func run_test() -> void:
	await _make_project()
	var node := Outside.make_sync_node()
	if not check(node != null, "a SyncNode"):
		return
	add_child(node)
	check(await _until(func(): return Outside.watcher_threads() == 1, 300), "the watcher runs")

	await _a_changed_scene_goes_to_the_editors_dialog()
	await _unsaved_scene_edits_survive_an_outside_change()
	await _a_changed_script_reaches_the_script_editor()
	await _unsaved_script_edits_survive_an_outside_change()
	await _with_auto_reload_off_the_script_editor_is_left_alone()

	node.free()
	check_equal(Outside.watcher_threads(), 0, "watcher threads after the node was freed")
	await _the_reload_a_47_engine_gets_works_here_too()


func _a_changed_scene_goes_to_the_editors_dialog() -> void:
	check(Outside.write_from_outside(SCENE, _scene_text("Second")), "outside write of the scene")
	var dialog: ConfirmationDialog = await _wait_for_dialog()
	if not check(dialog != null, "the editor's dialog for the changed scene"):
		return
	check_equal(_scene_children(), ["First"], "the open scene before the dialog is answered")
	dialog.get_ok_button().pressed.emit()
	check(await _until(func(): return _scene_children() == ["Second"], 120),
			"after \"Reload from disk\" the editor shows the new scene: %s" % [_scene_children()])


func _unsaved_scene_edits_survive_an_outside_change() -> void:
	var root := EditorInterface.get_edited_scene_root()
	var edit := Node.new()
	edit.name = "Edited"
	root.add_child(edit)
	edit.owner = root
	EditorInterface.mark_scene_as_unsaved()
	check(Outside.write_from_outside(SCENE, _scene_text("Third")), "outside write of the edited scene")
	var dialog: ConfirmationDialog = await _wait_for_dialog()
	check_equal(_scene_children(), ["Second", "Edited"], "the unsaved edit after the change was handled")
	if not check(dialog != null, "the editor's dialog for the edited scene"):
		return
	dialog.get_cancel_button().pressed.emit()
	await _seconds(1.5)
	check_equal(_scene_children(), ["Second", "Edited"], "the unsaved edit after the dialog was cancelled")
	check(_visible_dialog() == null, "no dialog comes back for the same change")


# Where the engine can tell that a changed open scene has no unsaved edits (4.7), the pass
# reloads it at once with EditorInterface.reload_scene_from_path: that call, made here by
# hand, brings the new content in this engine too.
func _the_reload_a_47_engine_gets_works_here_too() -> void:
	check(Outside.write_from_outside(SCENE, _scene_text("Fourth")), "outside write of the scene")
	EditorInterface.reload_scene_from_path(SCENE)
	await _frames(5)
	check_equal(_scene_children(), ["Fourth"], "the open scene after reload_scene_from_path")


func _a_changed_script_reaches_the_script_editor() -> void:
	check(Outside.write_from_outside(SCRIPT, _script_text(2)), "outside write of the script")
	check(await _until(func(): return _script_editor_text() == _script_text(2), 600),
			"the script editor shows the script as changed on disk: %s" % _script_editor_text().c_escape())
	check(_visible_dialog() == null, "no dialog for a script without unsaved edits")


func _unsaved_script_edits_survive_an_outside_change() -> void:
	var edited := _script_text(2) + "# edited in the editor\n"
	_code_edit().text = edited
	check(Outside.write_from_outside(SCRIPT, _script_text(3)), "outside write of the edited script")
	var dialog: ConfirmationDialog = await _wait_for_dialog()
	check_equal(_script_editor_text(), edited, "the unsaved script edit after the change was handled")
	if not check(dialog != null, "the script editor's dialog for the edited script"):
		return
	dialog.get_ok_button().pressed.emit()
	check(await _until(func(): return _script_editor_text() == _script_text(3), 120),
			"after \"Reload from disk\" the script editor shows the file: %s" % _script_editor_text().c_escape())


func _with_auto_reload_off_the_script_editor_is_left_alone() -> void:
	var settings := EditorInterface.get_editor_settings()
	settings.set_setting(AUTO_RELOAD, false)
	check(Outside.write_from_outside(SCRIPT, _script_text(4)), "outside write with auto-reload off")
	await _seconds(2.0)
	check_equal(_script_editor_text(), _script_text(3), "the script editor's text with auto-reload off")
	check(_visible_dialog() == null, "no dialog with auto-reload off")
	settings.set_setting(AUTO_RELOAD, true)


# --- the project -------------------------------------------------------------------------


func _make_project() -> void:
	DirAccess.make_dir_recursive_absolute("res://synced")
	_write(SCENE, _scene_text("First"))
	_write(SCRIPT, _script_text(1))
	var file_system := EditorInterface.get_resource_filesystem()
	file_system.scan()
	await _frames(2)
	while file_system.is_scanning():
		await get_tree().process_frame
	EditorInterface.open_scene_from_path(SCENE)
	EditorInterface.edit_script(load(SCRIPT))
	await _frames(5)
	check_equal(_scene_children(), ["First"], "the open scene")
	check_equal(_script_editor_text(), _script_text(1), "the open script")


func _scene_text(child: String) -> String:
	return "[gd_scene format=3]\n\n[node name=\"Level\" type=\"Node2D\"]\n\n[node name=\"%s\" type=\"Node\" parent=\".\"]\n" % child


func _script_text(value: int) -> String:
	return "extends Node\n\nconst VALUE := %d\n" % value


func _write(path: String, text: String) -> void:
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(text)
	file.close()


# --- what the editor shows ---------------------------------------------------------------


func _scene_children() -> Array:
	var root := EditorInterface.get_edited_scene_root()
	return root.get_children().map(func(child): return String(child.name)) if root else []


func _code_edit() -> CodeEdit:
	var editor := EditorInterface.get_script_editor().get_current_editor()
	return editor.get_base_editor() if editor else null


func _script_editor_text() -> String:
	var code := _code_edit()
	return code.text if code else ""


func _editor_node() -> Node:
	var node: Node = EditorInterface.get_base_control()
	while node and node.get_class() != "EditorNode":
		node = node.get_parent()
	return node


func _visible_dialog() -> ConfirmationDialog:
	for window in _editor_node().find_children("*", "ConfirmationDialog", true, false):
		if window.visible and window.title == DIALOG_TITLE:
			return window
	return null


func _wait_for_dialog() -> ConfirmationDialog:
	await _until(func(): return _visible_dialog() != null, 900)
	return _visible_dialog()


# --- time --------------------------------------------------------------------------------


func _frames(count: int) -> void:
	for i in count:
		await get_tree().process_frame


func _seconds(seconds: float) -> void:
	await get_tree().create_timer(seconds).timeout


## Waits up to `frames` frames for the condition; true when it held.
func _until(condition: Callable, frames: int) -> bool:
	for i in frames:
		if condition.call():
			return true
		await get_tree().process_frame
	return condition.call()
