# realengine: mode=project display=xvfb timeout=240
extends "res://realengine/harness/realengine_test.gd"
## Copy and paste through the engine's clipboard, with the keys and the mouse a user has.
## Copy: in a terminal 88 columns wide, a line of 130 characters wraps onto a second row and
## copies as the one line it was; a line "ab" selected to the grid's edge copies without the
## blank cells; a selection over both keeps the program's line end between them.
## Paste: a program that reads nothing yet asked for bracketed pastes; a 6 MiB paste is
## refused whole with one error line; a 3 MiB paste then waits and arrives whole, closing
## marker included, once the program reads.

const WindowInput := preload("res://realengine/harness/window_input.gd")

const CELL := Vector2(9, 20) # the built-in font at 14 px
const MARGIN := 4
const COLUMNS := 88

## Prints the line given in place of LINE, then "ab".
const PRINT := """#!/bin/bash
printf '%s\\n' 'LINE'
printf 'ab\\n'
touch "$0.ready"
exec sleep 600
"""

const READ_LATER := """#!/bin/bash
printf '\\033[?2004h'
stty raw -echo
touch "$0.ready"
while [ ! -e "$0.go" ]; do sleep 0.05; done
exec cat > "$0.received"
"""

const OPEN := "\u001b[200~"
const CLOSE := "\u001b[201~"


func run_test() -> void:
	await _copy()
	await _paste()


func _copy() -> void:
	var line := ""
	for i in 130:
		line += char(97 + i % 26)
	var script := _script("print.sh", PRINT.replace("LINE", line))
	var terminal := await _start(script, Vector2(COLUMNS * CELL.x + 2 * MARGIN, 240), "the printing script")
	if terminal == null:
		return
	await screenshot("copy")

	# Rows 0 and 1 hold the long line, row 2 "ab".
	check_equal(await _copy_cells(Vector2i(0, 0), Vector2i(COLUMNS - 1, 1)), line, "the wrapped line")
	check_equal(await _copy_cells(Vector2i(0, 2), Vector2i(COLUMNS - 1, 2)), "ab", "ab selected to the edge")
	check_equal(await _copy_cells(Vector2i(0, 0), Vector2i(COLUMNS - 1, 2)), line + "\nab", "both lines")
	terminal.free()


func _paste() -> void:
	var script := _script("read_later.sh", READ_LATER)
	var terminal := await _start(script, Vector2(640, 240), "the reading script")
	if terminal == null:
		return

	var huge := "h".repeat(6 * 1024 * 1024)
	DisplayServer.clipboard_set(huge)
	expect_errors(["[corvane] paste of %d bytes refused" % (huge.length() + 12)], _meta_v, "the 6 MiB paste")
	var text := ""
	for i in 3 * 1024:
		text += "0123456789abcdef".repeat(64)
	DisplayServer.clipboard_set(text)
	_meta_v()
	for i in 10:
		await get_tree().process_frame
	check(not FileAccess.file_exists(script + ".received"), "the program has read nothing yet")

	FileAccess.open(script + ".go", FileAccess.WRITE).close()
	var expected := (OPEN + text + CLOSE).to_utf8_buffer()
	var received := script + ".received"
	await wait_until(func(): return FileAccess.file_exists(received) and \
			FileAccess.get_file_as_bytes(received).size() >= expected.size(), 60000)
	var got := FileAccess.get_file_as_bytes(received)
	check_equal(got.size(), expected.size(), "bytes the program received")
	check(got == expected, "the program received the 3 MiB paste whole between the markers")
	terminal.free()


## A Terminal of the given size running the script, once the script has made its ".ready" file
## and a few frames more have passed; null, with the failure noted, when it never does.
func _start(script: String, size: Vector2, what: String) -> Control:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.size = size
	add_child(terminal)
	if not await wait_until(func(): return FileAccess.file_exists(script + ".ready")):
		fail(what + " never got ready")
		terminal.free()
		return null
	for i in 10:
		await get_tree().process_frame
	return terminal


## Drags from one cell to another (both included), presses Meta+C and answers the clipboard.
func _copy_cells(from: Vector2i, to: Vector2i) -> String:
	DisplayServer.clipboard_set("")
	var start := _cell_point(from, 0.1)
	var end := _cell_point(to, 0.9)
	WindowInput.left_button(start, true)
	var motion := InputEventMouseMotion.new()
	motion.position = end
	motion.global_position = end
	motion.button_mask = MOUSE_BUTTON_MASK_LEFT
	Input.parse_input_event(motion)
	WindowInput.left_button(end, false)
	Input.flush_buffered_events()
	await get_tree().process_frame
	WindowInput.press_with_meta(KEY_C, 99)
	await get_tree().process_frame
	return DisplayServer.clipboard_get()


func _cell_point(cell: Vector2i, across: float) -> Vector2:
	return Vector2(MARGIN + (cell.x + across) * CELL.x, MARGIN + (cell.y + 0.5) * CELL.y)


func _meta_v() -> void:
	WindowInput.press_with_meta(KEY_V, 118)


func _script(file_name: String, body: String) -> String:
	var path := OS.get_user_data_dir().path_join(file_name)
	for stale in [path + ".ready", path + ".go", path + ".received"]:
		if FileAccess.file_exists(stale):
			DirAccess.remove_absolute(stale)
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(body)
	file.close()
	OS.execute("chmod", ["+x", path])
	return path
