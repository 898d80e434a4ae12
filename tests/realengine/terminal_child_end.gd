# realengine: mode=project timeout=180 quit-after=20000
extends "res://realengine/harness/realengine_test.gd"
## How a Terminal's child ends, as a script sees it:
## - six terminals whose programs write megabytes, set a title and exit: each reports exited only
##   once everything was fed, with the last title no later than in the exit's own frame;
## - a child killed by the script with OS.kill, which the engine reaps: the Terminal still
##   reports that it exited;
## - a child that closes every descriptor on its terminal and opens /dev/tty again: what it
##   writes after that arrives whole.

const Processes := preload("res://realengine/harness/processes.gd")

const FLOODS := 6


class Watch:
	extends RefCounted
	var titles: Array[String] = []
	var title_frames: Array[int] = []
	var exit_code := -1
	var exit_frame := -1

	func on_title(title: String) -> void:
		titles.append(title)
		title_frames.append(Engine.get_process_frames())

	func on_exited(code: int) -> void:
		exit_code = code
		exit_frame = Engine.get_process_frames()


func run_test() -> void:
	await _floods_end_after_their_output()
	await _a_child_killed_by_the_script()
	await _a_child_that_opens_its_terminal_again()


func _floods_end_after_their_output() -> void:
	var script := _script("flood", "seq 1 400000; printf '\\033]2;END\\007'; exit 3")
	var watched := []
	for i in FLOODS:
		watched.append(_start(script))
	await wait_until(func() -> bool: return watched.all(func(p: Array) -> bool: return p[1].exit_code >= 0), 60000)
	# The title goes out right after the exit in its frame: a frame more for it.
	await get_tree().process_frame
	for pair in watched:
		var watch: Watch = pair[1]
		check_equal(watch.exit_code, 3, "a flood's exit code")
		check(not watch.titles.is_empty() and watch.titles.back() == "END",
				"the flood's last title is END (got %s)" % str(watch.titles))
		if not watch.titles.is_empty():
			check(watch.title_frames.back() <= watch.exit_frame,
					"the title END came by the exit's frame (title %d, exit %d)" % [watch.title_frames.back(), watch.exit_frame])
		pair[0].free()


func _a_child_killed_by_the_script() -> void:
	var pid_file := OS.get_user_data_dir().path_join("killed.pid")
	DirAccess.remove_absolute(pid_file)
	var pair := _start(_script("killed", "echo $$ > '%s'; exec sleep 1000" % pid_file))
	await wait_until(func() -> bool: return FileAccess.file_exists(pid_file), 10000)
	var pid := FileAccess.get_file_as_string(pid_file).strip_edges().to_int()
	check(pid > 0, "the child wrote its process id")
	# The engine kills and reaps it: the Terminal can only learn that the child is gone.
	check_equal(OS.kill(pid), OK, "OS.kill of the child")
	await wait_until(func() -> bool: return pair[1].exit_code >= 0, 10000)
	check_equal(pair[1].exit_code, 1, "the exit of a child reaped by the engine")
	check(pair[0].is_exited(), "is_exited() after the engine reaped the child")
	pair[0].free()
	check_equal(await Processes.settle(get_tree(), []), [], "the engine's children after the free")


func _a_child_that_opens_its_terminal_again() -> void:
	var pair := _start(_script("reopen",
			"exec </dev/null >/dev/null 2>&1; sleep 0.3; stty raw -echo </dev/tty; " +
			"head -c 1048576 /dev/zero | tr '\\000' x >/dev/tty; printf '\\033]2;DONE\\007' >/dev/tty; exit 5"))
	await wait_until(func() -> bool: return pair[1].exit_code >= 0, 30000)
	await get_tree().process_frame
	check_equal(pair[1].exit_code, 5, "the exit of the child that opened its terminal again")
	check(pair[1].titles.has("DONE"), "what it wrote after opening /dev/tty again arrived (%s)" % str(pair[1].titles))
	pair[0].free()


## A Terminal running `script`, watched: [terminal, Watch].
func _start(script: String) -> Array:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.size = Vector2(316, 196)
	var watch := Watch.new()
	terminal.title_changed.connect(watch.on_title)
	terminal.exited.connect(watch.on_exited)
	add_child(terminal)
	return [terminal, watch]


## A /bin/sh script of the body, in the user data folder.
func _script(name: String, body: String) -> String:
	return write_script(name + ".sh", "#!/bin/sh\n%s\n" % body)
