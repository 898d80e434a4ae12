# realengine: mode=project timeout=120
extends "res://realengine/harness/realengine_test.gd"

const Processes := preload("res://realengine/harness/processes.gd")
## Freeing a Terminal whose shell ignores the hang-up signal: the shell is killed and reaped
## (no process of ours is left, not even a zombie) and every descriptor it took is closed.


func run_test() -> void:
	var pid_file := OS.get_user_data_dir().path_join("stubborn.pid")
	DirAccess.remove_absolute(pid_file)
	var script := OS.get_user_data_dir().path_join("stubborn.sh")
	var file := FileAccess.open(script, FileAccess.WRITE)
	file.store_string("#!/bin/sh\ntrap '' HUP\necho $$ > '%s'\nexec sleep 1000\n" % pid_file)
	file.close()
	OS.execute("chmod", ["+x", script])

	var descriptors := Processes.open_descriptors()
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	add_child(terminal)
	check(not terminal.is_exited(), "the shell started")
	var deadline := Time.get_ticks_msec() + 10000
	while not FileAccess.file_exists(pid_file) and Time.get_ticks_msec() < deadline:
		await get_tree().process_frame
	var pid := FileAccess.get_file_as_string(pid_file).strip_edges().to_int()
	check(pid > 0, "the shell wrote its process id")
	check(Processes.engine_child_ids().has(pid), "the shell is a child of the engine")

	var started := Time.get_ticks_msec()
	terminal.free()
	var took := Time.get_ticks_msec() - started
	check(took >= 150, "the hang-up was given its time before the kill (%d ms)" % took)
	check_equal(Processes.engine_child_ids(), [], "children of the engine after the free")
	check(not DirAccess.dir_exists_absolute("/proc/%d" % pid), "no process (or zombie) %d" % pid)
	check_equal(Processes.open_descriptors(), descriptors, "open descriptors after the free")
