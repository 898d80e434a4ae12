# realengine: mode=project timeout=180
extends "res://realengine/harness/realengine_test.gd"

const Processes := preload("res://realengine/harness/processes.gd")
## Fifty Terminals, each started with a shell and freed, leave nothing behind: no child
## process, no descriptor, no error now and no leak at exit.

const COUNT := 50


func run_test() -> void:
	var script := OS.get_user_data_dir().path_join("cat.sh")
	var file := FileAccess.open(script, FileAccess.WRITE)
	file.store_string("#!/bin/sh\nexec cat\n")
	file.close()
	OS.execute("chmod", ["+x", script])

	var descriptors := Processes.open_descriptors()
	for i in COUNT:
		var terminal: Control = ClassDB.instantiate("Terminal")
		terminal.shell = script
		terminal.login_shell = false
		terminal.size = Vector2(400, 300)
		add_child(terminal)
		check(not terminal.is_exited(), "terminal %d started" % i)
		await get_tree().process_frame
		if i == 0:
			check_equal(Processes.engine_child_ids().size(), 1, "the first terminal's shell is a child of the engine")
		if i % 2 == 0:
			terminal.free()
		else:
			terminal.queue_free()
			await get_tree().process_frame
	await get_tree().process_frame
	check_equal(get_child_count(), 0, "terminals left in the tree")
	check_equal(Processes.engine_child_ids(), [], "children of the engine")
	check_equal(Processes.open_descriptors(), descriptors, "open descriptors")
