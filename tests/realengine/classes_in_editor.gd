# realengine: mode=editor
@tool
extends "res://realengine/harness/realengine_test.gd"
## The add-on's five classes as the editor registers them: Terminal a tool class that users
## can add, the other four internal; the editor runs the plug-in.

const CLASSES := [
	# name, engine base, API type, exposed
	["Terminal", "Control", ClassDB.API_EXTENSION, true],
	["TerminalTabs", "VBoxContainer", ClassDB.API_EXTENSION, false],
	["SyncNode", "Node", ClassDB.API_EXTENSION, false],
	["TerminalPanel", "EditorPlugin", ClassDB.API_EDITOR_EXTENSION, false],
	["CorvaneExportPlugin", "EditorExportPlugin", ClassDB.API_EDITOR_EXTENSION, false],
]


func run_test() -> void:
	check(Engine.is_editor_hint(), "runs in the editor")
	for row in CLASSES:
		var cls: String = row[0]
		check(ClassDB.class_exists(cls), cls + " is registered")
		check_equal(String(ClassDB.get_parent_class(cls)), row[1], cls + " base class")
		check_equal(ClassDB.class_get_api_type(cls), row[2], cls + " API type")
		check_equal(ClassDB.can_instantiate(cls), row[3], cls + " can be instantiated by users")
		if not row[3]:
			expect_errors(["Class '%s' isn't exposed." % cls], func(): ClassDB.instantiate(cls),
					cls + " refused to users")

	# A tool class gets a real instance in the editor, not a placeholder without its methods.
	var terminal: Object = ClassDB.instantiate("Terminal")
	check_equal(terminal.get_class(), "Terminal", "a Terminal made in the editor")
	check(terminal.has_method("get_font_size"), "an editor Terminal has its methods")
	check_equal(terminal.get_font_size(), 14, "an editor Terminal answers its getter")
	terminal.free()

	var panels := get_tree().root.find_children("*", "TerminalPanel", true, false)
	check_equal(panels.size(), 1, "editor plug-ins of class TerminalPanel in the editor")
