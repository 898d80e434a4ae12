# realengine: mode=project timeout=120
extends "res://realengine/harness/realengine_test.gd"

const Processes := preload("res://realengine/harness/processes.gd")
## Freeing Terminals whose shells ignore the hang-up signal: each shell is given its time, then
## killed and reaped (no process of ours is left, not even a zombie) and every descriptor it took
## is closed; the free itself does not wait for that. Ten such terminals freed at once (an
## editor quitting) are hung up together and gone together, not one after another.

const TEN := 10


func run_test() -> void:
	var descriptors := Processes.open_descriptors()
	var one := await _stubborn_terminals(1)
	var started := Time.get_ticks_msec()
	one[0][0].free()
	var freed_in := Time.get_ticks_msec() - started
	check(freed_in < 150, "the free did not wait for the shell (%d ms)" % freed_in)
	check_equal(await Processes.settle(get_tree(), []), [], "children of the engine after the free")
	var gone_in := Time.get_ticks_msec() - started
	check(gone_in >= 150, "the hang-up was given its time before the kill (%d ms)" % gone_in)
	check(not DirAccess.dir_exists_absolute("/proc/%d" % one[0][1]), "no process (or zombie) %d" % one[0][1])
	check_equal(Processes.open_descriptors(), descriptors, "open descriptors after the free")

	var ten := await _stubborn_terminals(TEN)
	started = Time.get_ticks_msec()
	for pair in ten:
		pair[0].free()
	check_equal(await Processes.settle(get_tree(), []), [], "children of the engine after ten frees")
	gone_in = Time.get_ticks_msec() - started
	# One after another, each would have its 200 ms: two seconds at least.
	check(gone_in < 1000, "ten stubborn shells were gone together (%d ms)" % gone_in)
	check_equal(Processes.open_descriptors(), descriptors, "open descriptors after ten frees")


## Starts `count` Terminals whose shells ignore the hang-up and neither read nor write the
## terminal; answers [terminal, pid] pairs once every shell has written its process id.
func _stubborn_terminals(count: int) -> Array:
	var made := []
	for i in count:
		var pid_file := OS.get_user_data_dir().path_join("stubborn%d.pid" % i)
		DirAccess.remove_absolute(pid_file)
		var script := write_script("stubborn%d.sh" % i,
				"#!/bin/sh\ntrap '' HUP\necho $$ > '%s'\nexec sleep 1000 </dev/null >/dev/null 2>&1\n" % pid_file)
		var terminal: Control = ClassDB.instantiate("Terminal")
		terminal.shell = script
		terminal.login_shell = false
		add_child(terminal)
		made.append([terminal, pid_file])
	var deadline := Time.get_ticks_msec() + 10000
	var pairs := []
	for entry in made:
		while not FileAccess.file_exists(entry[1]) and Time.get_ticks_msec() < deadline:
			await get_tree().process_frame
		var pid := FileAccess.get_file_as_string(entry[1]).strip_edges().to_int()
		check(pid > 0 and Processes.engine_child_ids().has(pid), "shell %d is a child of the engine" % pid)
		pairs.append([entry[0], pid])
	return pairs
