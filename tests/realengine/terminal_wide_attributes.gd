# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Wide characters drawn whole in the real engine: a status line in inverse video holding
## `日本語.txt` after an emoji, as vim draws it, is one bar without holes (the engine's tree has
## no font for the ideographs: they draw nothing, their cells show only the bar); an underline,
## a strikethrough and an overline of an emoji or an ideograph run across both of its cells, as
## they run across two narrow letters.

const Cells := preload("res://realengine/harness/cells.gd")

## Row 0: the status line, 30 cells: a page (U+1F4C4) and the file's name. Rows 1 to 3: "AB", a
## space, an emoji (columns 3 and 4), a space and an ideograph (columns 6 and 7), underlined,
## struck through and overlined in turn.
const SCRIPT := "#!/bin/sh\nprintf '\\033[?25l\\033[7m \\360\\237\\223\\204 \\346\\227\\245\\346\\234\\254\\350\\252\\236.txt" \
		+ "                \\033[0m\\r\\n'\n" \
		+ "for sgr in 4 9 53; do\n" \
		+ "  printf '\\033[%smAB\\033[0m \\033[%sm\\360\\237\\230\\200\\033[0m \\033[%sm\\346\\274\\242\\033[0m\\r\\n'" \
		+ " $sgr $sgr $sgr\ndone\nexec sleep 600\n"
const BAR_CELLS := 30
## At 14 px the cells are 9 x 20 (terminal_cell_metrics), from (4, 4).
const CELL := Vector2i(9, 20)


func run_test() -> void:
	var terminal := await show_terminal(write_script("wide.sh", SCRIPT), Vector2(400, 200))
	var image := await screenshot("terminal_wide_attributes")
	var background := image.get_pixel(390, 190)
	var cells := Cells.new(image, Vector2i(4, 4), CELL, background)
	cells.ink_threshold = 0.3

	# The bar: its fill (the text colour) along the top pixel row of every cell, the right halves
	# of the three ideographs included.
	var fill := cells.pixel(BAR_CELLS - 2, 0, 4, 10)
	check(color_distance(fill, background) > 0.5, "the bar is filled (%s on %s)" % [fill, background])
	var holes := []
	for col in BAR_CELLS:
		for x in CELL.x:
			if color_distance(cells.pixel(col, 0, x, 1), fill) > 0.1:
				holes.append(col)
				break
	check_equal(holes, [], "columns of the bar with a hole in its fill")

	# Each line: where it crosses the two letters, it crosses both cells of the emoji and of the
	# ideograph in the same colour.
	for row in [1, 2]:
		var y := _full_line(cells, row)
		check(y >= 0, "the line of row %d crosses both letters" % row)
		if y >= 0:
			var colour := cells.pixel(0, row, 0, y)
			for col in [3, 6]:
				check(_line_across(cells, col, row, y, colour),
						"the line of row %d at y %d crosses both cells of column %d" % [row, y, col])
	var overline := cells.pixel(0, 3, 0, 0)
	check(color_distance(overline, background) > 0.5, "the letters are overlined")
	for col in [3, 6]:
		check(_line_across(cells, col, 3, 0, overline), "the overline crosses both cells of column %d" % col)
	terminal.free()


## The first pixel row of the row's cells whose every pixel across the two letters is inked, or -1.
func _full_line(cells: Cells, row: int) -> int:
	for y in CELL.y:
		var full := true
		for x in 2 * CELL.x:
			full = full and cells.ink(0, row, x, y)
		if full:
			return y
	return -1


## Whether the pixel row y runs in the colour across the wide character's two cells from col.
func _line_across(cells: Cells, col: int, row: int, y: int, colour: Color) -> bool:
	for x in 2 * CELL.x:
		if color_distance(cells.pixel(col, row, x, y), colour) > 0.1:
			return false
	return true
