# realengine: mode=editor
@tool
extends "res://realengine/harness/realengine_test.gd"
## The editor reloads the add-on (as it does when the library changes on disk): the engine
## de-initialises every level, loads the library again from the Scene level, re-creates the
## instances of the live objects and gives them back their property values.

const EXTENSION := "res://addons/corvane/corvane.gdextension"


func run_test() -> void:
	check(GDExtensionManager.get_loaded_extensions().has(EXTENSION), "the add-on is loaded")
	var terminal: Object = ClassDB.instantiate("Terminal")
	var values := {"font_size": 33, "scrollback": 4294967295, "shell": "/bin/sh", "color_scheme": 2,
			"ligatures": false, "run_in_editor": false}
	for property in values:
		terminal.set(property, values[property])
	add_child(terminal)
	await get_tree().process_frame

	check_equal(GDExtensionManager.reload_extension(EXTENSION), GDExtensionManager.LOAD_STATUS_OK, "reload status")
	for i in 3:
		await get_tree().process_frame

	for cls in ["Terminal", "TerminalTabs", "SyncNode", "TerminalPanel", "CorvaneExportPlugin"]:
		check(ClassDB.class_exists(cls), cls + " is registered again")
	check(is_instance_valid(terminal), "the Terminal lives through the reload")
	check_equal(terminal.get_class(), "Terminal", "its class")
	for property in values:
		check_equal(terminal.get(property), values[property], property + " after the reload")
	check(terminal.is_exited(), "a Terminal that never started still reports exited")
	terminal.font_size = 12
	check_equal(terminal.font_size, 12, "the re-created instance takes new values")
	terminal.free()
	var fresh: Object = ClassDB.instantiate("Terminal")
	check_equal(fresh.font_size, 14, "a Terminal made after the reload starts from the defaults")
	fresh.free()
	check_equal(get_tree().root.find_children("*", "TerminalPanel", true, false).size(), 1,
			"TerminalPanel plug-ins after the reload")
