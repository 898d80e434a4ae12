# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## A window as scripts/demo opens it on a display (a plain Node whose only Control is a Terminal
## filling the window) takes the keys, buttons and wheel that the X server delivers: xdotool
## focuses the window and types a command into the shell; that command runs a program that
## asks for mouse reports (modes 1000 and 1006) and records what it reads; a click and wheel
## turns up and down, each at its own place, arrive there as SGR mouse reports, one report per
## notch. Wheel and pan events with amounts that are not finite, pushed through the engine's
## input between them, change nothing.

const WindowInput := preload("res://realengine/harness/window_input.gd")

const PROGRAM := "/tmp/corvane-x-input.sh"
const READY := "/tmp/corvane-x-ready"
const REPORTS := "/tmp/corvane-x-reports"

# Reads everything up to a "q" in raw mode while mouse reports are on, then writes it out.
const PROGRAM_TEXT := """printf '\\033[?1000h\\033[?1006h'
stty raw -echo
: > %s
IFS= read -r -d q reports
stty sane
printf '\\033[?1000l\\033[?1006l'
printf '%%s' "$reports" > %s.part && mv %s.part %s
"""

var _terminal: Control


func run_test() -> void:
	for path in [READY, REPORTS]:
		DirAccess.remove_absolute(path)
	var program := FileAccess.open(PROGRAM, FileAccess.WRITE)
	program.store_string(PROGRAM_TEXT % [READY, REPORTS, REPORTS, REPORTS])
	program.close()

	_terminal = WindowInput.add_window_terminal(self)
	for i in 30:
		await get_tree().process_frame
	check(_terminal.has_focus(), "the terminal took the focus when it started")

	if not check(WindowInput.focus_window(), "xdotool gives the window the keyboard focus"):
		return
	check(await wait_until(func(): return DisplayServer.window_is_focused()), "the engine sees its window focused")

	check(WindowInput.xdotool(["type", "--delay", "5", "bash " + PROGRAM]) and WindowInput.xdotool(["key", "Return"]),
			"xdotool types the command")
	if not check(await wait_until(func(): return FileAccess.file_exists(READY)), "the typed command runs"):
		await screenshot("display_input_failed")
		return

	# A click, then the wheel up at the same place; the wheel down further right.
	check(WindowInput.xdotool(["mousemove", "--sync", "120", "90", "click", "1"]), "xdotool clicks")
	await get_tree().process_frame
	_push_amounts_that_are_not_finite(Vector2(120, 90))
	await get_tree().process_frame
	check(WindowInput.xdotool(["click", "4"]), "xdotool turns the wheel up")
	await get_tree().process_frame
	check(WindowInput.xdotool(["mousemove", "--sync", "520", "90", "click", "5"]),
			"xdotool turns the wheel down elsewhere")
	await get_tree().process_frame
	check(WindowInput.xdotool(["type", "q"]), "xdotool types the end of the reports")
	if not check(await wait_until(func(): return FileAccess.file_exists(REPORTS)), "the program wrote what it read"):
		await screenshot("display_input_failed")
		return
	_check_reports(FileAccess.get_file_as_string(REPORTS))
	_terminal.free()


## Wheel notches of an infinite and of no number (NaN) factor, and pans of such deltas.
func _push_amounts_that_are_not_finite(at: Vector2) -> void:
	for factor in [INF, NAN]:
		for index in [MOUSE_BUTTON_WHEEL_UP, MOUSE_BUTTON_WHEEL_DOWN]:
			var wheel := InputEventMouseButton.new()
			wheel.button_index = index
			wheel.pressed = true
			wheel.factor = factor
			wheel.position = at
			wheel.global_position = at
			Input.parse_input_event(wheel)
	for delta in [Vector2(0, INF), Vector2(0, -INF), Vector2(0, NAN), Vector2(0, -1e300)]:
		var pan := InputEventPanGesture.new()
		pan.delta = delta
		pan.position = at
		Input.parse_input_event(pan)
	Input.flush_buffered_events()


## The reports: press and release of the left button, one wheel-up report at the same cell,
## then one wheel-down report at a cell of the same row further right; nothing else.
func _check_reports(text: String) -> void:
	var pattern := RegEx.create_from_string("\\x1b\\[<(\\d+);(\\d+);(\\d+)([Mm])")
	var reports := pattern.search_all(text)
	var rest := pattern.sub(text, "", true)
	check_equal(rest, "", "what the program read besides mouse reports")
	var kinds := PackedStringArray()
	for report in reports:
		kinds.append(report.get_string(1) + report.get_string(4))
	var described := ",".join(kinds)
	print("REALENGINE: mouse reports read: %s" % " ".join(reports.map(func(r): return r.get_string().c_escape())))
	if not check_equal(described, "0M,0m,64M,65M", "press, release, one notch up, one notch down"):
		return
	var click := _cell_of(reports[0])
	for i in 3:
		check_equal(_cell_of(reports[i]), click, "report %d is at the clicked cell" % i)
	var down := _cell_of(reports[3])
	check(down.y == click.y and down.x > click.x, "the wheel down is right of the click (%s, %s)" % [down, click])
	check(click.x >= 1 and click.y >= 1, "cells count from 1 (%s)" % click)


func _cell_of(report: RegExMatch) -> Vector2i:
	return Vector2i(report.get_string(2).to_int(), report.get_string(3).to_int())
