# realengine: mode=project timeout=120
extends "res://realengine/harness/realengine_test.gd"
## A Terminal running a small shell script in the real engine: the script sets the same title
## twice, rings the bell and exits with status 3. The Terminal emits title_changed once, then
## bell, then exited(3), each after the frame whose _process found it. When the three happen
## before one frame looks, that frame emits exited, title_changed, bell in this order.

## Runs after the Terminal in tree order: its last processed frame tells whether a signal
## came from inside the Terminal's _process (this frame not processed yet) or after it.
class Sentinel:
	extends Node
	var processed_frame := -1

	func _process(_delta: float) -> void:
		processed_frame = Engine.get_process_frames()


var _events: Array = []
var _sentinel: Sentinel


func run_test() -> void:
	await _spread_out()
	await _in_one_frame()


func _spread_out() -> void:
	var terminal := _terminal("spread.sh", "printf '\\033]2;build\\007'; sleep 1; printf '\\033]2;build\\007'; sleep 1; printf '\\007'; sleep 1; exit 3")
	await _until_exited(terminal)
	check_equal(_names(), ["title_changed", "bell", "exited"], "signals of the spread-out script")
	check_equal(_args_of("title_changed"), [["build"]], "the title, once")
	check_equal(_args_of("exited"), [[3]], "the exit status")
	_check_after_the_frame()
	check(terminal.is_exited(), "is_exited after the exit")
	terminal.free()


func _in_one_frame() -> void:
	var terminal := _terminal("burst.sh", "printf '\\033]2;build\\007\\033]2;build\\007\\007'; exit 3")
	# Hold the main thread until the script has written everything and ended.
	OS.delay_msec(500)
	await _until_exited(terminal)
	check_equal(_names(), ["exited", "title_changed", "bell"], "signals of one frame")
	var frames := _events.map(func(e): return e.frame)
	check(frames.all(func(f): return f == frames[0]), "all three in one frame: %s" % var_to_str(frames))
	_check_after_the_frame()
	terminal.free()


func _terminal(script_name: String, body: String) -> Control:
	var path := OS.get_user_data_dir().path_join(script_name)
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string("#!/bin/sh\n" + body + "\n")
	file.close()
	OS.execute("chmod", ["+x", path])
	_events.clear()
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = path
	terminal.login_shell = false
	terminal.size = Vector2(808, 408)
	for signal_name in ["title_changed", "bell", "exited"]:
		terminal.connect(signal_name, _record.bind(signal_name))
	add_child(terminal)
	if _sentinel == null:
		_sentinel = Sentinel.new()
	elif _sentinel.get_parent():
		remove_child(_sentinel)
	add_child(_sentinel)
	return terminal


func _record(a = null, b = null) -> void:
	# The signal's name is bound last; title_changed and exited carry one argument first.
	var args := [a, b].filter(func(x): return x != null)
	var signal_name: String = args.pop_back()
	_events.append({
		"name": signal_name, "args": args, "frame": Engine.get_process_frames(),
		"sentinel": _sentinel.processed_frame,
	})


func _until_exited(terminal: Control) -> void:
	var deadline := Time.get_ticks_msec() + 15000
	while not _names().has("exited") and Time.get_ticks_msec() < deadline:
		await get_tree().process_frame
	check(_names().has("exited"), "exited within 15 s")
	# A few more frames: nothing more may come.
	for i in 40:
		await get_tree().process_frame


func _names() -> Array:
	return _events.map(func(e): return e.name)


func _args_of(signal_name: String) -> Array:
	return _events.filter(func(e): return e.name == signal_name).map(func(e): return e.args)


func _check_after_the_frame() -> void:
	for e in _events:
		check_equal(e.sentinel, e.frame, "%s emitted after every _process of its frame" % e.name)
