# realengine: mode=project display=xvfb timeout=240
extends "res://realengine/harness/realengine_test.gd"
## Terminals made wider while a program has autowrap off, in the real engine. libghostty-vt,
## widening a screen it does not reflow, crashes the engine (SIGSEGV) on these streams.
##
## Each of two 80 x 24 terminals runs a script that prints a long history (48,000 characters)
## and then rows the library keeps in its page tables: the 34 bytes of the first end with three
## rows of hyperlinked text, the second prints a row and a half of characters in colours of their
## own. Both put the cursor home and turn autowrap off, as full-screen programs do. Each terminal
## is then widened by one, five and forty columns; after each step the script asks for the grid
## (CSI 18 t), and the picture shows the text rejoined at the new width: every row of the screen
## holds as many characters as the history and the last rows give it.

## The stand-in's cell at 14 px, which terminal_cell_metrics holds the real engine to.
const CELL := Vector2i(9, 20)
const MARGIN := 4
const HISTORY := 48000
const WIDENINGS: Array[int] = [1, 5, 40]

const Cells := preload("res://realengine/harness/cells.gd")
const GridQuestions := preload("res://realengine/harness/grid_questions.gd")

## After the stream: the grid asked for at 80 columns and after each widening.
const STAGES := """ask 1
resized
ask 2
resized
ask 3
resized
ask 4
stty sane
exec sleep 600
"""

var _exited := 0


func run_test() -> void:
	# x CSI 47999 b CR LF OSC 8 ;; a ST x CSI 239 b CSI H CSI ? 7 l
	var hyperlinks := "printf 'x\\033[47999b\\r\\n\\033]8;;a\\033\\\\x\\033[239b\\033[H\\033[?7l'\n"
	var colours := "printf 'x\\033[47999b\\r\\n'\nfor i in $(seq 0 119); do printf '\\033[38;2;255;%d;%dmx' $((2 * i)) $((255 - 2 * i)); done\n" \
			+ "printf '\\033[m\\033[H\\033[?7l'\n"
	await _widen("hyperlinks", hyperlinks, 240)
	await _widen("colours", colours, 120)
	check_equal(_exited, 0, "shells that ended")


## Runs the stream in an 80 x 24 terminal and widens it step by step; the last rows after the
## history hold `tail` characters.
func _widen(name: String, stream: String, tail: int) -> void:
	# The cursor hidden, so that the picture shows only the text.
	var script := write_script(name + ".sh", GridQuestions.ASK + "printf '\\033[?25l'\n" + stream + STAGES)
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.size = _fit(80, 24)
	terminal.exited.connect(func(_code): _exited += 1)
	add_child(terminal)
	check_equal(await GridQuestions.grid(script, 1), [8, 24, 80], "%s: CSI 18 t at 80 x 24" % name)
	var stage := 1
	for more in WIDENINGS:
		stage += 1
		var cols := 80 + more
		terminal.size = _fit(cols, 24)
		check_equal(await GridQuestions.grid(script, stage), [8, 24, cols], "%s: CSI 18 t after widening to %d columns" % [name, cols])
		var picture := await screenshot("%s_%d_columns" % [name, cols])
		check_equal(_characters_per_row(picture, cols), _expected_rows(cols, tail),
				"%s: characters in each row at %d columns" % [name, cols])
	terminal.free()


## The rows of the screen at `cols` columns: the history and the tail each rejoined at the new
## width, the last 24 rows of them.
func _expected_rows(cols: int, tail: int) -> Array:
	var rows := []
	for length in [HISTORY, tail]:
		var left: int = length
		while left > 0:
			rows.append(mini(left, cols))
			left -= cols
	return rows.slice(rows.size() - 24)


## How many cells of each of the 24 rows hold ink, reading cells left to right up to the first
## empty one.
func _characters_per_row(picture: Image, cols: int) -> Array:
	var cells := Cells.new(picture, Vector2i(MARGIN, MARGIN), CELL, picture.get_pixel(2, 2))
	cells.ink_threshold = 0.3
	var counts := []
	for row in 24:
		var count := 0
		while count < cols and cells.has_ink(count, row):
			count += 1
		counts.append(count)
	return counts


func _fit(cols: int, rows: int) -> Vector2:
	return Vector2(2 * MARGIN + cols * CELL.x, 2 * MARGIN + rows * CELL.y)
