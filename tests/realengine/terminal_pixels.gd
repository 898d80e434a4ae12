# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## What a running Terminal puts on the screen of the real engine, read back from the window's
## picture: a full block fills its cell exactly, lines drawn as shapes join across cells and
## rows without a gap, a background colour fills its cells, and the block cursor covers its cell.
## A second Terminal, in a picture of its own, shows clusters and symbols: a combining accent lies over its letter's cell,
## a flag (two regional indicators, with grapheme clustering on) is one flag glyph over its two
## cells, and symbols the emulator gives one cell stay within that cell.

const Cells := preload("res://realengine/harness/cells.gd")

const SCRIPT := "#!/bin/sh\nprintf '\\342\\226\\210\\033[41m  \\033[0m\\r\\n'\n" \
		+ "printf '\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\342\\224\\200\\r\\n'\n" \
		+ "printf '\\342\\224\\202\\r\\n\\342\\224\\202\\033[2 q'\nexec sleep 600\n"
const LINE_CELLS := 6
const TERMINAL_SIZE := Vector2(400, 200)
## Row 0: e with a combining acute accent in column 2, a plain e in column 6. Row 1: the flag of
## Germany (U+1F1E9 U+1F1EA) in columns 2 and 3. Row 2: U+2764, U+263A and U+2714 in columns 2, 4
## and 6. Every other cell is a space.
const GLYPH_SCRIPT := "#!/bin/sh\nprintf '\\033[?25l\\033[?2027h'\n" \
		+ "printf '  e\\314\\201   e\\r\\n'\n" \
		+ "printf '  \\360\\237\\207\\251\\360\\237\\207\\252\\r\\n'\n" \
		+ "printf '  \\342\\235\\244 \\342\\230\\272 \\342\\234\\224'\n" \
		+ "exec sleep 600\n"


func run_test() -> void:
	var path := write_script("pixels.sh", SCRIPT)
	var glyph_path := write_script("glyphs.sh", GLYPH_SCRIPT)

	var terminal := await show_terminal(path, TERMINAL_SIZE)
	var image := await screenshot("terminal_pixels")

	var background := image.get_pixel(390, 190)
	var foreground := image.get_pixel(6, 6)
	check(color_distance(foreground, background) > 0.5, "text and background differ (%s on %s)" % [foreground, background])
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
	check(color_distance(cursor, background) > 0.5, "the block cursor covers its cell (%s)" % cursor)
	terminal.free()

	var glyphs := await show_terminal(glyph_path, TERMINAL_SIZE)
	image = await screenshot("terminal_glyphs")
	var cells := Cells.new(image, Vector2i(4, 4), Vector2i(w, h), background)
	# The accent: ink in the cluster's cell that the plain e lacks, in the upper part of the cell;
	# nothing in the cells beside it.
	var accent := 0
	for y in h / 2:
		for x in w:
			var cluster_ink := cells.ink(2, 0, x, y)
			var plain_ink := cells.ink(6, 0, x, y)
			accent += 1 if cluster_ink and not plain_ink else 0
	check(accent >= 3, "the accent is drawn over the e's cell (%d pixels)" % accent)
	check_equal(cells.ink_count(1, 0), 0, "ink in the cell left of the accented e")
	check_equal(cells.ink_count(3, 0), 0, "ink in the cell right of the accented e")
	# The flag of Germany: its red and gold bands show within its two cells.
	var red := 0
	var gold := 0
	for col in [2, 3]:
		for y in h:
			for x in w:
				var c := cells.pixel(col, 1, x, y)
				red += 1 if c.r > 0.7 and c.g < 0.25 and c.b < 0.25 else 0
				gold += 1 if c.r > 0.8 and c.g > 0.6 and c.b < 0.3 else 0
	check(red >= 4 and gold >= 4, "the flag is one glyph with red and gold bands (%d red, %d gold pixels)" % [red, gold])
	check_equal(cells.ink_count(1, 1), 0, "ink left of the flag")
	check_equal(cells.ink_count(4, 1), 0, "ink right of the flag")
	# One-cell symbols stay within their cells.
	for col in [2, 4, 6]:
		check(cells.ink_count(col, 2) >= 4, "the symbol in column %d is drawn" % col)
	for col in [1, 3, 5, 7]:
		check_equal(cells.ink_count(col, 2), 0, "ink in the space of column %d beside a symbol" % col)
	glyphs.free()


func _same(a: Color, b: Color) -> bool:
	return color_distance(a, b) < 0.05
