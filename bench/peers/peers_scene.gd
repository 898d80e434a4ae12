extends "res://realengine/harness/realengine_test.gd"
## The scene bench/peers/run runs in the real engine (headless, or under Xvfb with OpenGL). It
## extends the real-engine test harness for its verdict line and its error checks; what it
## measures it prints as lines "PEERS ..." for the runner to read.
##
## Options after "--" on the engine's command line:
##   --peers-mode=probe|drain|frames
##   --peers-bin=DIR          the folder of the benchmark's scripts (probe.sh, yes.sh, screens.sh)
##   --peers-result=PATH      probe: where probe.sh writes the cell size
##   --peers-control=WxH      drain and frames: the size of each Terminal, a 200 x 60 grid
##   --peers-shells=A,B       drain: the programs of the Terminals run one after the other
##   --peers-names=a,b        drain: their names in the START and END lines
##   --peers-timeout-s=S      drain: how long one Terminal may take to exit
##   --peers-frames=N         frames: frames measured per case
##   --peers-frame-seconds=S  frames: a case ends after this long even before N frames
##   --peers-lines=PATH       frames: the lines screens.sh shows
##   --peers-costly=PATH      frames: the file costly.sh writes over and over
##   --peers-cases=A,B        frames: only the cases whose names begin so (default: all)
##
## probe: one Terminal runs probe.sh, which asks it for its cell size; prints
##   "PEERS CELL WIDTH HEIGHT".
## drain: each program runs in a fresh Terminal until it exits (drain.sh cats a file and writes
##   its own timings); prints "PEERS DRAIN START name" as the Terminal is added and
##   "PEERS DRAIN END name frames=N seconds=S" when it has exited, so that a profiler can be
##   attached in between.
## frames: the frame measurements, each case printed as "PEERS FRAMES {json}", then the time
##   from Ctrl+C to the bell that answers it beside nine floods, "PEERS INTERRUPT {json}".

const FONT_SIZE := 14
## Before a case is measured its terminals run this many frames, or this long when frames are
## slow.
const WARM_UP_FRAMES := 30
const WARM_UP_MS := 3000
const CLOCK_PRIORITY := 1000000
## The idle shells draw their prompts within this time before their frames are measured.
const PROMPT_SETTLE_MS := 2000
## A small pane: 34 x 9 cells of 9 x 20 px.
const PANE := Vector2(316, 196)
## Ctrl+C presses per interrupt case, and how long each waits for its bell.
const INTERRUPTS := 5
const INTERRUPT_WAIT_MS := 10000
## The floods run this long before the first Ctrl+C, and between two.
const FLOOD_SETTLE_MS := 2000

var _options := {
	"mode": "",
	"bin": "",
	"result": "",
	"control": "1808x1208",
	"shells": "",
	"names": "",
	"timeout-s": "600",
	"frames": "600",
	"frame-seconds": "20",
	"lines": "",
	"costly": "",
	"cases": "",
}
var _control := Vector2.ZERO
var _first_clock: Clock
var _last_clock: Clock


## Notes when its _process runs; the last one of a frame keeps the time since the first's.
class Clock:
	extends Node

	var first: Clock
	var stamp := 0
	var recording := false
	var process_ms := PackedFloat64Array()

	func _process(_delta: float) -> void:
		stamp = Time.get_ticks_usec()
		if recording and first != null:
			process_ms.append((stamp - first.stamp) / 1000.0)


func run_test() -> void:
	_read_options()
	var parts: PackedStringArray = _options["control"].split("x")
	_control = Vector2(parts[0].to_float(), parts[1].to_float())
	match _options["mode"]:
		"probe":
			await _probe()
		"drain":
			await _drain()
		"frames":
			await _frames()
		_:
			fail("unknown --peers-mode %s" % _options["mode"])


func _probe() -> void:
	var path: String = _options["result"]
	var terminal := _terminal(_program("probe", [_options["bin"].path_join("probe.sh"), path]))
	terminal.size = Vector2(808, 408)
	add_child(terminal)
	var deadline := Time.get_ticks_msec() + 20000
	while not FileAccess.file_exists(path) and Time.get_ticks_msec() < deadline:
		await get_tree().process_frame
	var answer := FileAccess.get_file_as_string(path).strip_edges().split(";")
	if check(answer.size() == 3 and answer[0] == "6", "the cell size answer: %s" % [answer]):
		print("PEERS CELL %d %d" % [answer[2].to_int(), answer[1].to_int()])
	terminal.free()


func _drain() -> void:
	var shells: PackedStringArray = _options["shells"].split(",")
	var names: PackedStringArray = _options["names"].split(",")
	var timeout_usec := int(_options["timeout-s"]) * 1000000
	for i in shells.size():
		var terminal := _terminal(shells[i])
		print("PEERS DRAIN START " + names[i])
		var started := Time.get_ticks_usec()
		var frames := 0
		add_child(terminal)
		while not terminal.is_exited() and Time.get_ticks_usec() - started < timeout_usec:
			await get_tree().process_frame
			frames += 1
		var seconds := (Time.get_ticks_usec() - started) / 1e6
		print("PEERS DRAIN END %s frames=%d seconds=%.3f" % [names[i], frames, seconds])
		check(terminal.is_exited(), "%s: the terminal's program exited within %s s" % [names[i], _options["timeout-s"]])
		terminal.free()
		await get_tree().process_frame


## The frame measurements. Frames are paced at 60 a second as in the editor, except for the
## repaint cases (50 a second: every frame then repaints, since a repaint may follow the last
## one after 1/60 s).
func _frames() -> void:
	var bin: String = _options["bin"]
	# The engine's own process-time monitor holds the longest frame of the last second, so
	# the frames are timed here: the first clock's _process runs before every other node's,
	# the last clock's after them.
	_first_clock = Clock.new()
	_first_clock.process_priority = -CLOCK_PRIORITY
	_last_clock = Clock.new()
	_last_clock.process_priority = CLOCK_PRIORITY
	_last_clock.first = _first_clock
	add_child(_first_clock)
	add_child(_last_clock)
	await _case("empty scene", [], 60)
	await _case("yes in 1 terminal", _terminals(1, bin.path_join("yes.sh")), 60)
	await _case("yes in 10 terminals", _terminals(10, bin.path_join("yes.sh")), 60)
	await _case("10 idle shells", _terminals(10, "/bin/bash"), 60, PROMPT_SETTLE_MS)
	for kind in ["new", "scroll"]:
		var script := _program("screens-" + kind, [bin.path_join("screens.sh"), kind, _options["lines"]])
		for shown in [true, false]:
			var terminals := _terminals(1, script)
			terminals[0].visible = shown
			await _case("screens %s %s" % [kind, "shown" if shown else "hidden"], terminals, 50)
	var costly := _program("costly", [bin.path_join("costly.sh"), _options["costly"]])
	await _case("costly in 1 pane", _terminals(1, costly, PANE), 60)
	await _case("costly in 10 panes", _terminals(10, costly, PANE), 60)
	await _interrupt_case(bin)


## Ten terminals flood coloured lines; the first answers each Ctrl+C with a bell (interrupt.sh).
## Prints the time from each Ctrl+C, pushed into the viewport as a key press, to that bell.
func _interrupt_case(bin: String) -> void:
	if not _chosen("interrupt"):
		return
	Engine.max_fps = 60
	var terminals := _terminals(1, _program("interrupt", [bin.path_join("interrupt.sh")]))
	terminals.append_array(_terminals(9, bin.path_join("coloured.sh")))
	for terminal in terminals:
		add_child(terminal)
	var first: Control = terminals[0]
	var bells := [0]
	first.bell.connect(func() -> void: bells[0] += 1)
	var latencies := []
	var missed := 0
	for i in INTERRUPTS:
		var settle_until := Time.get_ticks_msec() + FLOOD_SETTLE_MS
		while Time.get_ticks_msec() < settle_until:
			await get_tree().process_frame
		first.grab_focus()
		var before: int = bells[0]
		var pressed := Time.get_ticks_usec()
		for down in [true, false]:
			var key := InputEventKey.new()
			key.keycode = KEY_C
			key.ctrl_pressed = true
			key.pressed = down
			get_viewport().push_input(key)
		var deadline := Time.get_ticks_msec() + INTERRUPT_WAIT_MS
		while bells[0] == before and Time.get_ticks_msec() < deadline:
			await get_tree().process_frame
		if bells[0] == before:
			missed += 1
		else:
			latencies.append((Time.get_ticks_usec() - pressed) / 1000.0)
	var running := terminals.filter(func(t: Control) -> bool: return not t.is_exited()).size()
	check(running == terminals.size(), "interrupt: every terminal's program kept running")
	for terminal in terminals:
		terminal.free()
	print("PEERS INTERRUPT " + JSON.stringify({
		"case": "Ctrl+C beside 9 coloured floods",
		"latencies_ms": latencies,
		"missed": missed,
	}))
	Engine.max_fps = 0


## Adds the terminals, lets them start (and, for a settle time, draw), measures up to the
## frame count or the time limit, then frees them. Prints one "PEERS FRAMES" line: per frame,
## the time the nodes' _process calls took (the terminals' frame loops, between the two clock
## nodes) and the time between frames, as median and maximum in ms, and the engine's CPU time
## (all its threads, and the main thread alone) per frame.
func _case(name: String, terminals: Array, fps: int, settle_ms := 0) -> void:
	if not _chosen(name):
		for terminal in terminals:
			terminal.free()
		return
	Engine.max_fps = fps
	for terminal in terminals:
		add_child(terminal)
	var warm_until := Time.get_ticks_msec() + WARM_UP_MS
	for i in WARM_UP_FRAMES:
		await get_tree().process_frame
		if Time.get_ticks_msec() > warm_until:
			break
	var settle_until := Time.get_ticks_msec() + settle_ms
	while Time.get_ticks_msec() < settle_until:
		await get_tree().process_frame
	var limit_usec := int(_options["frame-seconds"].to_float() * 1e6)
	var wanted := int(_options["frames"])
	var frame_ms := PackedFloat64Array()
	await get_tree().process_frame
	_last_clock.process_ms.clear()
	_last_clock.recording = true
	var cpu_before := _cpu_ns()
	var started := Time.get_ticks_usec()
	var last := started
	while frame_ms.size() < wanted and last - started < limit_usec:
		await get_tree().process_frame
		var now := Time.get_ticks_usec()
		frame_ms.append((now - last) / 1000.0)
		last = now
	var cpu_after := _cpu_ns()
	_last_clock.recording = false
	var process_ms := _last_clock.process_ms
	var frames := frame_ms.size()
	var exited := terminals.filter(func(t: Control) -> bool: return t.is_exited()).size()
	check(exited == 0, "%s: every terminal's program kept running (%d exited)" % [name, exited])
	for terminal in terminals:
		terminal.free()
	print("PEERS FRAMES " + JSON.stringify({
		"case": name,
		"terminals": terminals.size(),
		"fps_limit": fps,
		"frames": frames,
		"seconds": (last - started) / 1e6,
		"process_median_ms": _median(process_ms),
		"process_max_ms": _max(process_ms),
		"frame_median_ms": _median(frame_ms),
		"frame_max_ms": _max(frame_ms),
		"cpu_ms_per_frame": (cpu_after[0] - cpu_before[0]) / 1e6 / frames,
		"main_cpu_ms_per_frame": (cpu_after[1] - cpu_before[1]) / 1e6 / frames,
	}))
	Engine.max_fps = 0
	for i in 10:
		await get_tree().process_frame


## Whether the case of that name was chosen (--peers-cases).
func _chosen(name: String) -> bool:
	if _options["cases"].is_empty():
		return true
	for prefix in _options["cases"].split(","):
		if name.begins_with(prefix):
			return true
	return false


func _terminals(count: int, shell: String, size := Vector2.ZERO) -> Array:
	var made := []
	for i in count:
		made.append(_terminal(shell, size))
	return made


## A Terminal of the given size, or the benchmark's control size.
func _terminal(shell: String, size := Vector2.ZERO) -> Control:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.font_size = FONT_SIZE
	terminal.shell = shell
	terminal.login_shell = false
	terminal.position = Vector2.ZERO
	terminal.size = size if size != Vector2.ZERO else _control
	return terminal


## CPU time of this engine process so far, in ns: [all threads, the main thread]. The
## scheduler's own account (schedstat) counts in ns, where /proc/self/stat counts in ticks.
func _cpu_ns() -> Array:
	var total := 0
	var main := 0
	var me := str(OS.get_process_id())
	for task in DirAccess.get_directories_at("/proc/self/task"):
		var file := FileAccess.open("/proc/self/task/%s/schedstat" % task, FileAccess.READ)
		if file == null:
			continue
		var ns := file.get_line().split(" ")[0].to_int()
		total += ns
		if task == me:
			main = ns
	return [total, main]


func _median(values: PackedFloat64Array) -> float:
	if values.is_empty():
		return 0.0
	var sorted := values.duplicate()
	sorted.sort()
	var n := sorted.size()
	return sorted[n / 2] if n % 2 == 1 else (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0


func _max(values: PackedFloat64Array) -> float:
	var most := 0.0
	for value in values:
		most = maxf(most, value)
	return most


## A Terminal runs its program without arguments: a script NAME.sh in the user folder runs the
## command (a script and its arguments, none with spaces) in its place; returns its path.
func _program(name: String, command: Array) -> String:
	var path := OS.get_user_data_dir().path_join(name + ".sh")
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string("#!/bin/sh\nexec /bin/bash %s\n" % " ".join(command))
	file.close()
	OS.execute("chmod", ["+x", path])
	return path


func _read_options() -> void:
	for argument in OS.get_cmdline_user_args():
		if not argument.begins_with("--peers-"):
			continue
		var pair := argument.trim_prefix("--peers-").split("=", true, 1)
		if not _options.has(pair[0]):
			fail("unknown option --peers-%s" % pair[0])
			continue
		_options[pair[0]] = pair[1] if pair.size() > 1 else "1"
