# realengine: mode=project timeout=120
extends "res://realengine/harness/realengine_test.gd"
## The cell metrics of the add-on's embedded fonts in the real engine, read through the add-on
## itself: a Terminal of a known size at each font size runs a script that asks the terminal
## for its cell size in pixels (CSI 16 t), its grid (CSI 18 t) and its text area (CSI 14 t),
## reads the pseudo-terminal's size (stty size) and writes the answers to a file. They must
## match the stand-in's cell metrics, which tests/font_engine pins and
## build/bench/font/cell_metrics_table prints.

## Pixel font size (a running project has a content scale of 1) to the stand-in's cell
## width and height.
const STANDIN_CELLS := {10: Vector2i(6, 14), 14: Vector2i(9, 20), 18: Vector2i(11, 25), 28: Vector2i(17, 38)}
const CONTROL_SIZE := Vector2(808, 408)
## The grid's margin on each side (src/terminal/grid.h).
const MARGIN := 4

const ASK := """#!/bin/bash
# The terminal's replies come back as input: raw mode, no echo, read up to each final "t".
stty raw -echo
sleep 0.3
printf '\\033[16t'
IFS= read -r -s -d t -t 5 cell
printf '\\033[18t'
IFS= read -r -s -d t -t 5 grid
printf '\\033[14t'
IFS= read -r -s -d t -t 5 area
size=$(stty size)
stty sane
printf '%s|%s|%s|%s\\n' "${cell#*[}" "${grid#*[}" "${area#*[}" "$size" > "$0.tmp"
mv "$0.tmp" "$0.out"
"""


func run_test() -> void:
	var terminals := {}
	for px in STANDIN_CELLS:
		var script := OS.get_user_data_dir().path_join("ask_%d.sh" % px)
		_write(script, ASK)
		OS.execute("chmod", ["+x", script])
		var terminal: Control = ClassDB.instantiate("Terminal")
		terminal.shell = script
		terminal.login_shell = false
		terminal.font_size = px
		terminal.size = CONTROL_SIZE
		add_child(terminal)
		terminals[px] = terminal

	var table := ["| px | cell width | cell height | grid | text area | stty size |", "|---|---|---|---|---|---|"]
	for px in STANDIN_CELLS:
		var answer := await _answer(OS.get_user_data_dir().path_join("ask_%d.sh.out" % px))
		if not check(answer.size() == 4, "%d px: the script's answers: %s" % [px, answer]):
			continue
		var cell := _numbers(answer[0]) # 6;height;width
		var grid := _numbers(answer[1]) # 8;rows;columns
		var area := _numbers(answer[2]) # 4;height;width
		var stty := _numbers(answer[3].replace(" ", ";")) # rows columns
		table.append("| %d | %d | %d | %dx%d | %dx%d | %dx%d |" % [px, cell[2], cell[1], grid[2], grid[1], area[2], area[1],
				stty[1], stty[0]])
		var expected: Vector2i = STANDIN_CELLS[px]
		var columns := floori((CONTROL_SIZE.x - 2 * MARGIN) / expected.x)
		var rows := floori((CONTROL_SIZE.y - 2 * MARGIN) / expected.y)
		check_equal(cell, [6, expected.y, expected.x], "%d px: CSI 16 t, the cell size in pixels" % px)
		check_equal(grid, [8, rows, columns], "%d px: CSI 18 t, the grid" % px)
		check_equal(area, [4, rows * expected.y, columns * expected.x], "%d px: CSI 14 t, the text area" % px)
		check_equal(stty, [rows, columns], "%d px: the pseudo-terminal's size" % px)
	for line in table:
		print("REALENGINE CELL METRICS " + line)
	for terminal in terminals.values():
		terminal.free()


## The script's line, split at "|", once it has written it; empty after 10 s.
func _answer(path: String) -> PackedStringArray:
	var deadline := Time.get_ticks_msec() + 10000
	while not FileAccess.file_exists(path) and Time.get_ticks_msec() < deadline:
		await get_tree().process_frame
	if not FileAccess.file_exists(path):
		return PackedStringArray()
	return FileAccess.get_file_as_string(path).strip_edges().split("|")


func _numbers(text: String) -> Array:
	return Array(text.split(";")).map(func(part): return part.to_int())


func _write(path: String, text: String) -> void:
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(text)
	file.close()
