# realengine: mode=project timeout=180
extends "res://realengine/harness/realengine_test.gd"
## The grid of a Terminal whose control is too small or too large for it, in the real engine.
##
## A control of 10 x 10 pixels (a collapsed dock) gets one column of two rows. Its shell then
## plays the stream of tests/terminal/fixtures/one_row_hyperlink_rep.vt, which crashes the
## emulator on a grid of one row: a long hyperlink printed on 35 x 20 cells, the control
## collapsed again, a character repeated with a 32-digit count. The engine lives through it
## and the terminal still answers.
##
## A terminal whose scrollback holds 40 lines of 70,000 characters is made 524,280 pixels
## wide (65,535 columns of 8 pixels): the grid stops at 1,024 columns, and the refit, which
## re-wraps every line, takes no long frame.
##
## The scripts ask the terminal for its grid (CSI 18 t) at each stage and write each answer
## to a file of its own.

## The stand-in's cell at 14 px, which terminal_cell_metrics holds the real engine to.
const CELL := Vector2i(9, 20)
const MARGIN := 4
const COLLAPSED := Vector2(10, 10)
## The slowest frame the refit of the widest control may take. With the largest grid it takes
## tens of milliseconds here; without it, on 58,252 columns, over half a second, and in the
## stand-in with a screen full of text (bench/terminal/bench_grid_bounds) five seconds.
const SLOWEST_FRAME_MS := 1000

const GridQuestions := preload("res://realengine/harness/grid_questions.gd")

const COLLAPSING := """sleep 0.3
ask 1
resized
link='file:///home/user/project/'
names='src/terminal/grid_00.cpp src/terminal/grid_01.cpp src/terminal/grid_02.cpp src/terminal/grid_03.cpp src/terminal/grid_04.cpp src/terminal/grid_05.cpp src/terminal/grid_06.cpp src/terminal/grid_07.cpp'
printf '\\033]8;;%s\\033\\\\%s\\033]8;;\\033\\\\' "$link" "$names"
ask 2
resized
printf 'x\\033[99999999999999999999999999999999b'
ask 3
stty sane
exec sleep 600
"""

const WIDENING := """sleep 0.3
i=0
while [ $i -lt 40 ]; do head -c 70000 /dev/zero | tr '\\0' x; printf '\\r\\n'; i=$((i+1)); done
ask 1
resized
ask 2
stty sane
exec sleep 600
"""

var _exited := false


func run_test() -> void:
	await _collapsed()
	await _very_wide()


func _collapsed() -> void:
	var script := write_script("collapsed.sh", GridQuestions.ASK + COLLAPSING)
	var terminal := _terminal(script, COLLAPSED)
	check_equal(await GridQuestions.grid(script, 1), [8, 2, 1], "CSI 18 t in a 10 x 10 px control: two rows of one column")
	terminal.size = Vector2(2 * MARGIN + 35 * CELL.x, 2 * MARGIN + 20 * CELL.y)
	check_equal(await GridQuestions.grid(script, 2), [8, 20, 35], "CSI 18 t after the hyperlink, on 35 x 20 cells")
	terminal.size = COLLAPSED
	check_equal(await GridQuestions.grid(script, 3), [8, 2, 1], "CSI 18 t after the long repeat in the collapsed control")
	check(not _exited, "the collapsed terminal's shell still runs")
	terminal.free()


func _very_wide() -> void:
	var script := write_script("wide.sh", GridQuestions.ASK + WIDENING)
	# Scrollback for all of the lines (2,800,000 characters, 31,819 rows of 88 columns).
	var terminal := _terminal(script, Vector2(808, 408), 100000)
	check_equal(await GridQuestions.grid(script, 1), [8, 20, 88], "CSI 18 t in an 808 x 408 px control")
	terminal.size = Vector2(524280, 408)
	var slowest_ms := 0
	var path := "%s.2" % script
	var deadline := Time.get_ticks_msec() + 30000
	while not FileAccess.file_exists(path) and Time.get_ticks_msec() < deadline:
		var start := Time.get_ticks_msec()
		await get_tree().process_frame
		slowest_ms = maxi(slowest_ms, Time.get_ticks_msec() - start)
	print("REALENGINE GRID slowest frame of the refit to a 524280 px wide control: %d ms" % slowest_ms)
	check_equal(await GridQuestions.grid(script, 2), [8, 20, 1024], "CSI 18 t in a 524280 px wide control: 1024 columns")
	check(slowest_ms < SLOWEST_FRAME_MS, "the refit's slowest frame took %d ms" % slowest_ms)
	check(not _exited, "the wide terminal's shell still runs")
	terminal.free()


func _terminal(script: String, size: Vector2, scrollback := 1000) -> Control:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.size = size
	terminal.scrollback = scrollback
	terminal.exited.connect(func(_code): _exited = true)
	add_child(terminal)
	return terminal
