# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Wide characters drawn whole in the real engine: a status line in inverse video holding
## `日本語.txt` after an emoji, as vim draws it, is one bar without holes (the engine's tree has
## no font for the ideographs: they draw nothing, their cells show only the bar); an underline,
## a strikethrough and an overline of an emoji or an ideograph run across both of its cells, as
## they run across two narrow letters.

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
const ORIGIN := Vector2i(4, 4)


func run_test() -> void:
	var path := OS.get_user_data_dir().path_join("wide.sh")
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(SCRIPT)
	file.close()
	check_equal(OS.execute("chmod", ["+x", path]), 0, "the script is executable")
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = path
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.size = Vector2(400, 200)
	add_child(terminal)
	for i in 60:
		await get_tree().process_frame
	var image := await screenshot("terminal_wide_attributes")
	var background := image.get_pixel(390, 190)

	# The bar: its fill (the text colour) along the top pixel row of every cell, the right halves
	# of the three ideographs included.
	var fill := _pixel(image, BAR_CELLS - 2, 0, 4, 10)
	check(_distance(fill, background) > 0.5, "the bar is filled (%s on %s)" % [fill, background])
	var holes := []
	for col in BAR_CELLS:
		for x in CELL.x:
			if _distance(_pixel(image, col, 0, x, 1), fill) > 0.1:
				holes.append(col)
				break
	check_equal(holes, [], "columns of the bar with a hole in its fill")

	# Each line: where it crosses the two letters, it crosses both cells of the emoji and of the
	# ideograph in the same colour.
	for row in [1, 2]:
		var y := _full_line(image, row, background)
		check(y >= 0, "the line of row %d crosses both letters" % row)
		if y >= 0:
			var colour := _pixel(image, 0, row, 0, y)
			for col in [3, 6]:
				check(_line_across(image, col, row, y, colour), "the line of row %d at y %d crosses both cells of column %d"
						% [row, y, col])
	var overline := _pixel(image, 0, 3, 0, 0)
	check(_distance(overline, background) > 0.5, "the letters are overlined")
	for col in [3, 6]:
		check(_line_across(image, col, 3, 0, overline), "the overline crosses both cells of column %d" % col)
	terminal.free()


func _pixel(image: Image, col: int, row: int, x: int, y: int) -> Color:
	return image.get_pixel(ORIGIN.x + col * CELL.x + x, ORIGIN.y + row * CELL.y + y)


## The first pixel row of the row's cells whose every pixel across the two letters is inked, or -1.
func _full_line(image: Image, row: int, background: Color) -> int:
	for y in CELL.y:
		var full := true
		for x in 2 * CELL.x:
			full = full and _distance(_pixel(image, 0, row, x, y), background) > 0.3
		if full:
			return y
	return -1


## Whether the pixel row y runs in the colour across the wide character's two cells from col.
func _line_across(image: Image, col: int, row: int, y: int, colour: Color) -> bool:
	for x in 2 * CELL.x:
		if _distance(_pixel(image, col, row, x, y), colour) > 0.1:
			return false
	return true


func _distance(a: Color, b: Color) -> float:
	return absf(a.r - b.r) + absf(a.g - b.g) + absf(a.b - b.b)
