# realengine: mode=project
extends "res://realengine/harness/realengine_test.gd"
## The add-on's classes in a running project. Debian's engine is an editor build, which runs
## the Editor initialisation level for a project too: the editor classes are registered,
## but nothing makes an editor plug-in.

const SCENE_CLASSES := [["Terminal", "Control"], ["TerminalTabs", "VBoxContainer"], ["SyncNode", "Node"]]
const EDITOR_CLASSES := [["TerminalPanel", "EditorPlugin"], ["CorvaneExportPlugin", "EditorExportPlugin"]]


func run_test() -> void:
	check(not Engine.is_editor_hint(), "runs as a project, not the editor")
	for row in SCENE_CLASSES:
		check(ClassDB.class_exists(row[0]), row[0] + " is registered")
		check_equal(String(ClassDB.get_parent_class(row[0])), row[1], row[0] + " base class")
	check(ClassDB.can_instantiate("Terminal"), "Terminal can be instantiated")
	for row in EDITOR_CLASSES:
		check(ClassDB.class_exists(row[0]), row[0] + " is registered by an editor build")
		check_equal(ClassDB.class_get_api_type(row[0]), ClassDB.API_EDITOR_EXTENSION, row[0] + " API type")
	check_equal(get_tree().root.find_children("*", "TerminalPanel", true, false).size(), 0,
			"TerminalPanel instances in a running project")

	var terminal: Object = ClassDB.instantiate("Terminal")
	check(terminal.is_exited(), "a Terminal that has not started reports exited")
	add_child(terminal)
	await get_tree().process_frame
	check(terminal.is_inside_tree(), "a Terminal enters a running project's tree")
	# Outside the editor nothing gates the start: the user's shell runs.
	check(not terminal.is_exited(), "a Terminal in a running project starts its shell")
	terminal.free()
