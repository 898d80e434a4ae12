@tool
extends EditorPlugin
## Runs the editor-mode test named on the command line (after "--",
## --realengine-script=res://...) once the editor has entered its tree. Without that
## argument, as in the import runs, it does nothing.


func _enter_tree() -> void:
	var script_path := ""
	var test_name := ""
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with("--realengine-script="):
			script_path = argument.trim_prefix("--realengine-script=")
		elif argument.begins_with("--realengine-test="):
			test_name = argument.trim_prefix("--realengine-test=")
	if script_path.is_empty():
		return
	var script: Script = load(script_path)
	if script == null:
		printerr("REALENGINE FAIL: cannot load " + script_path)
		get_tree().quit(1)
		return
	# The test is a child of the plug-in, so it goes when the editor frees its plug-ins.
	var test: Node = script.new()
	test.name = test_name
	test.test_name = test_name
	add_child(test)
