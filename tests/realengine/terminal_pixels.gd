# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## What a running Terminal puts on the screen of the real engine, read back from the window's
## picture: a full block fills its cell exactly, lines drawn as shapes join across cells and
## rows without a gap, a background colour fills its cells, and the block cursor covers its cell.

const SCRIPT := "#!/bin/sh\nprintf '\\342\\226\\210\\033[41m  \\033[0m\\r\\n'\n" \
		+ "printf '\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\r\\n'\n" \
		+ "printf '\\342\\224\\202\\r\\n\\342\\224\\202\\033[2 q'\nexec sleep 600\n"
const LINE_CELLS := 6


func run_test() -> void:
	var path := OS.get_user_data_dir().path_join("pixels.sh")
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
	var image := await screenshot("terminal_pixels")

	var background := image.get_pixel(390, 190)
	var foreground := image.get_pixel(6, 6)
	check(_distance(foreground, background) > 0.5, "text and background differ (%s on %s)" % [foreground, background])
	# The full block at (0, 0) gives the cell size: it is foreground from (4, 4) to its edges.
	var w := 0
	while _same(image.get_pixel(4 + w, 8), foreground):
		w += 1
	var h := 0
	while _same(image.get_pixel(6, 4 + h), foreground):
		h += 1
	check(w >= 6 and w <= 12 and h >= 12 and h <= 24, "cell size %d x %d" % [w, h])
	check(not _same(image.get_pixel(3, 8), foreground) and not _same(image.get_pixel(6, 3), foreground),
			"the block starts at the grid's margin")
	var block_ok := true
	for y in range(4, 4 + h):
		for x in range(4, 4 + w):
			block_ok = block_ok and _same(image.get_pixel(x, y), foreground)
	check(block_ok, "the block fills its cell")

	for column in [1, 2]:
		var red := image.get_pixel(4 + column * w + w / 2, 4 + h / 2)
		check(red.r > red.g + 0.3 and red.r > red.b + 0.3, "cell %d has the red background (%s)" % [column, red])

	# The horizontal line of row 1: find its stroke in the first cell, then follow it across.
	var stroke_y := -1
	for y in range(4 + h, 4 + 2 * h):
		if _same(image.get_pixel(4 + w / 2, y), foreground):
			stroke_y = y
			break
	check(stroke_y >= 0, "the line of row 1 is drawn")
	var gaps := 0
	for x in range(4, 4 + LINE_CELLS * w):
		gaps += 0 if _same(image.get_pixel(x, stroke_y), foreground) else 1
	check_equal(gaps, 0, "pixels missing along the line across %d cells" % LINE_CELLS)
	check(not _same(image.get_pixel(4 + LINE_CELLS * w + 1, stroke_y), foreground), "the line ends with its cells")

	# The vertical line of rows 2 and 3.
	var stroke_x := -1
	for x in range(4, 4 + w):
		if _same(image.get_pixel(x, 4 + 2 * h + h / 2), foreground):
			stroke_x = x
			break
	check(stroke_x >= 0, "the line of rows 2 and 3 is drawn")
	gaps = 0
	for y in range(4 + 2 * h, 4 + 4 * h):
		gaps += 0 if _same(image.get_pixel(stroke_x, y), foreground) else 1
	check_equal(gaps, 0, "pixels missing along the line down two rows")

	# The steady block cursor after the last character.
	var cursor := image.get_pixel(4 + w + w / 2, 4 + 3 * h + h / 2)
	check(_distance(cursor, background) > 0.5, "the block cursor covers its cell (%s)" % cursor)
	terminal.free()


func _same(a: Color, b: Color) -> bool:
	return _distance(a, b) < 0.05


func _distance(a: Color, b: Color) -> float:
	return absf(a.r - b.r) + absf(a.g - b.g) + absf(a.b - b.b)
