# realengine: mode=project display=headless quit-after=5000 timeout=600
extends "res://realengine/harness/realengine_test.gd"
## The repaint of a full 200 x 60 Terminal whose every cell changes every frame, in the real
## engine, headless: `scripts/realengine --no-build bench/repaint/realengine_repaint.gd`.
##
## The Terminal's program prints a new screen each time the scene ticks it (a byte appended
## to a file the program follows with tail -f), once per frame: the next 60 lines of a file
## made at the start, words, numbers and ligature pairs, no line shown twice. So every frame
## drains one screen of text never seen before and repaints it. Nodes that run before and after
## the Terminal in each frame time its _process (the drain and the repaint); the main thread's
## CPU time (from /proc/thread-self/schedstat) is read once per frame. Each case runs
## MEASURED_FRAMES frames, for three kinds of screen (plain: in the default colours, so each
## row is one run; coloured: each word in a colour or style of its own, so runs are short;
## dense: random printable ASCII, punctuation everywhere, as base64 or minified code looks):
##
##   changing   every frame a new screen, the Terminal visible: drain + repaint;
##   hidden     the same, the Terminal hidden, so nothing is repainted: the drain alone;
##   idle       (once) nothing changes: no drain, no repaint.
##
## Printed, as lines "REPAINT ...": the medians per frame of the Terminal's _process time and of
## the main thread's CPU time in each case, and their difference between changing and hidden,
## which is the repaint. Nothing is asserted: the numbers vary with the machine.

const COLUMNS := 200
const ROWS := 60
const FONT_SIZE := 14
## 9 x 20 cells at 14 px, the grid's margin of 4 on each side, half a cell of slack.
const CONTROL_SIZE := Vector2(8 + 200.5 * 9, 8 + 60.5 * 20)
const WARM_UP_FRAMES := 20
const MEASURED_FRAMES := 180
## Frames after a case without new screens, for the pseudo-terminal to run dry.
const SETTLE_FRAMES := 10

## Each tick ("p", "c" or "d") prints the next ROWS lines of that kind's file as a new screen.
const PROGRAM := """#!/bin/bash
dir=$(dirname "$0")
stty -echo
stty size > "$dir/grid.tmp" && mv "$dir/grid.tmp" "$dir/grid"
exec 3< <(tail -c +1 -f "$dir/tick") 4<"$dir/p" 5<"$dir/c" 6<"$dir/d"
printf '\\033[?25l'
while read -r -n1 -u3 kind; do
	case $kind in
		p) mapfile -t -n %d -u 4 lines ;;
		c) mapfile -t -n %d -u 5 lines ;;
		*) mapfile -t -n %d -u 6 lines ;;
	esac
	screen=$'\\033[H'
	for ((row = 0; row < %d; row++)); do
		screen+=${lines[row]}
		((row < %d - 1)) && screen+=$'\\r\\n'
	done
	printf '%%s' "$screen"
done
"""

const WORDS := ["render_state", "row_cells", "canvas_item", "glyph_cache", "pending_run", "font_set", "cursor",
		"selection", "scrollback", "palette", "request", "status", "bytes", "region", "the", "of", "and", "frame",
		"->", "=>", "!=", "==", "<=", ">=", "&&", "||", "::", "//", "0x1F", "42", "3.14", "(x)", "[i]", "{}"]

const SGRS := ["0", "1", "2", "3", "31", "32", "33", "34", "35", "36", "1;33", "44"]


class Probe:
	extends Node
	var on_process: Callable

	func _process(_delta: float) -> void:
		on_process.call()


var _dir := ""
var _tick: FileAccess
## What the program prints each frame: "p" a plain screen, "c" a coloured one, "d" a dense one,
## "" nothing.
var _feed := ""
var _terminal_started_us := 0
var _terminal_us := PackedInt64Array()
var _frame_cpu_ns := PackedInt64Array()
var _last_cpu_ns := -1


func run_test() -> void:
	_dir = OS.get_user_data_dir().path_join("repaint_bench")
	DirAccess.make_dir_recursive_absolute(_dir)
	var started := Time.get_ticks_msec()
	# Enough lines that no screen shows a line twice: every case of a kind feeds a new screen
	# each frame.
	var lines := ROWS * 2 * (WARM_UP_FRAMES + MEASURED_FRAMES + SETTLE_FRAMES)
	_write(_dir.path_join("p"), _lines(lines, false))
	_write(_dir.path_join("c"), _lines(lines, true))
	_write(_dir.path_join("d"), _dense_lines(lines))
	print("REPAINT %d lines of each kind made in %d ms" % [lines, Time.get_ticks_msec() - started])
	var program := _dir.path_join("program.sh")
	_write(program, PROGRAM % [ROWS, ROWS, ROWS, ROWS, ROWS])
	check_equal(OS.execute("chmod", ["+x", program]), 0, "the program is executable")
	_write(_dir.path_join("tick"), "")

	var before := Probe.new()
	before.process_priority = -1000
	before.on_process = _before_terminal
	add_child(before)
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = program
	terminal.login_shell = false
	terminal.font_size = FONT_SIZE
	terminal.size = CONTROL_SIZE
	add_child(terminal)
	var after := Probe.new()
	after.process_priority = 1000
	after.on_process = _after_terminal
	add_child(after)

	var grid_path := _dir.path_join("grid")
	if not check(await wait_until(func(): return line_written(grid_path)), "the program reports its grid"):
		return
	var grid := FileAccess.get_file_as_string(grid_path).strip_edges()
	check_equal(grid, "%d %d" % [ROWS, COLUMNS], "the grid")
	_tick = FileAccess.open(_dir.path_join("tick"), FileAccess.READ_WRITE)
	if not check(_tick != null, "the tick file opens"):
		return
	Engine.max_fps = 60

	print("REPAINT grid %s, font %d px, %d frames per case, medians per frame" % [grid, FONT_SIZE, MEASURED_FRAMES])
	for kind in ["plain", "coloured", "dense"]:
		_feed = kind.substr(0, 1)
		var changing := await _measure()
		terminal.visible = false
		var hidden := await _measure()
		terminal.visible = true
		_print_case(kind + ", changing", changing)
		_print_case(kind + ", hidden", hidden)
		print("REPAINT %s: the repaint (changing - hidden): Terminal._process %.3f ms, main thread CPU %.3f ms" % [
				kind, changing[0] - hidden[0], changing[1] - hidden[1]])
		check(changing[1] > 0.0, "the main thread's CPU time was read")
	_feed = ""
	_print_case("idle", await _measure())
	_tick.close()
	terminal.free()


func _print_case(p_name: String, p_times: Array) -> void:
	print("REPAINT %-20s Terminal._process %8.3f ms   main thread CPU %8.3f ms" % [p_name, p_times[0], p_times[1]])


## [median Terminal._process ms, median main-thread CPU ms per frame] over MEASURED_FRAMES
## frames after WARM_UP_FRAMES, feeding what _feed says each frame.
func _measure() -> Array:
	var feed := _feed
	for i in WARM_UP_FRAMES:
		await get_tree().process_frame
	_terminal_us.clear()
	_frame_cpu_ns.clear()
	_last_cpu_ns = -1
	for i in MEASURED_FRAMES:
		await get_tree().process_frame
	_feed = ""
	for i in SETTLE_FRAMES:
		await get_tree().process_frame
	_feed = feed
	return [_median(_terminal_us) / 1000.0, _median(_frame_cpu_ns) / 1e6]


func _before_terminal() -> void:
	var cpu := _thread_cpu_ns()
	if _last_cpu_ns >= 0:
		_frame_cpu_ns.append(cpu - _last_cpu_ns)
	_last_cpu_ns = cpu
	if not _feed.is_empty() and _tick:
		_tick.seek_end()
		_tick.store_8(_feed.unicode_at(0))
		_tick.flush()
	_terminal_started_us = Time.get_ticks_usec()


func _after_terminal() -> void:
	_terminal_us.append(Time.get_ticks_usec() - _terminal_started_us)


## The main thread's time on a CPU, in nanoseconds.
static func _thread_cpu_ns() -> int:
	var file := FileAccess.open("/proc/thread-self/schedstat", FileAccess.READ)
	if file == null:
		return 0
	return file.get_line().split(" ")[0].to_int()


static func _median(p_values: PackedInt64Array) -> float:
	if p_values.is_empty():
		return 0.0
	var sorted := p_values.duplicate()
	sorted.sort()
	return float(sorted[sorted.size() / 2])


## Lines of COLUMNS cells, each a printable ASCII character, none like another: plain text, or
## each word in a colour or style of its own.
func _lines(p_count: int, p_coloured: bool) -> String:
	var rng := RandomNumberGenerator.new()
	rng.seed = 2000 if p_coloured else 1000
	var out := PackedStringArray()
	for row in p_count:
		var line := PackedStringArray()
		var cells := 0
		while cells < COLUMNS:
			var word: String = WORDS[rng.randi_range(0, WORDS.size() - 1)]
			if rng.randi_range(0, 3) == 0:
				word += str(rng.randi_range(0, 99999))
			word = word.substr(0, COLUMNS - cells)
			if p_coloured:
				line.append("\u001b[%sm" % SGRS[rng.randi_range(0, SGRS.size() - 1)])
			line.append(word)
			cells += word.length()
			if cells < COLUMNS:
				line.append(" ")
				cells += 1
		line.append("\u001b[0m")
		out.append("".join(line))
	return "\n".join(out) + "\n"


## Lines of COLUMNS random printable ASCII characters.
func _dense_lines(p_count: int) -> String:
	var rng := RandomNumberGenerator.new()
	rng.seed = 3000
	var out := PackedStringArray()
	var line := PackedByteArray()
	line.resize(COLUMNS)
	for row in p_count:
		for col in COLUMNS:
			line[col] = rng.randi_range(0x20, 0x7E)
		out.append(line.get_string_from_ascii())
	return "\n".join(out) + "\n"


static func _write(p_path: String, p_text: String) -> void:
	var file := FileAccess.open(p_path, FileAccess.WRITE)
	file.store_string(p_text)
	file.close()
