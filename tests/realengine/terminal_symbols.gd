# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Symbols wider than their cell stay legible at full height in the real engine, at 28 px:
## U+2103 and U+2109, which only the system's sans-serif font has, about two cells wide, take the
## blank cell after them at full size, and are condensed across into their own cell, still at
## full height, when a letter follows; a letter with an enclosing circle (U+20DD, which no font
## of the engine's tree has) is the full-size letter. The letters after the condensed symbols are
## untouched by them.

## Row 0: C in column 0, then U+2103, U+2109 and A with U+20DD each followed by a space, in
## columns 2, 4 and 6. Row 1: C, then the same three each followed by an x (columns 1 to 6).
## Row 2: the x's alone, in the columns they have in row 1.
const SCRIPT := "#!/bin/sh\nprintf '\\033[?25l'\n" \
		+ "printf 'C \\342\\204\\203 \\342\\204\\211 A\\342\\203\\235 \\r\\n'\n" \
		+ "printf 'C\\342\\204\\203x\\342\\204\\211xA\\342\\203\\235x\\r\\n'\n" \
		+ "printf '  x x x\\r\\n'\nexec sleep 600\n"
## At 28 px the cells are 17 x 38 (terminal_cell_metrics), from (4, 4).
const CELL := Vector2i(17, 38)
const ORIGIN := Vector2i(4, 4)
## Of the C's height, what a symbol must keep.
const FULL_HEIGHT := 0.9


func run_test() -> void:
	var path := OS.get_user_data_dir().path_join("symbols.sh")
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(SCRIPT)
	file.close()
	check_equal(OS.execute("chmod", ["+x", path]), 0, "the script is executable")
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = path
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.font_size = 28
	terminal.size = Vector2(400, 200)
	add_child(terminal)
	for i in 60:
		await get_tree().process_frame
	var image := await screenshot("terminal_symbols")
	var background := image.get_pixel(390, 190)

	var letter := _ink_box(image, background, 0, 0, 1)
	check(letter.size.y >= 15, "the C is drawn (%s)" % letter)
	# Followed by a space: over both cells.
	for col in [2, 4, 6]:
		var symbol := _ink_box(image, background, col, 0, 2)
		check(symbol.size.y >= FULL_HEIGHT * letter.size.y,
				"row 0, column %d: the symbol is as tall as the C (%s against %s)" % [col, symbol, letter])
	check(_ink_box(image, background, 2, 0, 2).end.x > CELL.x + 2, "U+2103 reaches into the blank cell after it")
	# Followed by an x: within its own cell, and the x's are as they are alone.
	for col in [1, 3, 5]:
		var symbol := _ink_box(image, background, col, 1, 1)
		check(symbol.size.y >= FULL_HEIGHT * letter.size.y,
				"row 1, column %d: the condensed symbol is as tall as the C (%s against %s)" % [col, symbol, letter])
		var with_symbol := _ink(image, background, col + 1, 1)
		var alone := _ink(image, background, col + 1, 2)
		var extra := with_symbol.filter(func(p): return not alone.has(p))
		check(extra.size() <= 2, "row 1, column %d: the x after the symbol has %d pixels the x alone lacks"
				% [col + 1, extra.size()])
	terminal.free()


## The inked pixels of a cell, as offsets from its corner.
func _ink(image: Image, background: Color, col: int, row: int) -> Array:
	var inked := []
	for y in CELL.y:
		for x in CELL.x:
			if _inked(image.get_pixel(ORIGIN.x + col * CELL.x + x, ORIGIN.y + row * CELL.y + y), background):
				inked.append(Vector2i(x, y))
	return inked


## The box around the ink of `cells` cells from (col, row), relative to the first cell's corner.
func _ink_box(image: Image, background: Color, col: int, row: int, cells: int) -> Rect2i:
	var box := Rect2i()
	var found := false
	for y in CELL.y:
		for x in cells * CELL.x:
			if _inked(image.get_pixel(ORIGIN.x + col * CELL.x + x, ORIGIN.y + row * CELL.y + y), background):
				box = box.expand(Vector2i(x, y)) if found else Rect2i(x, y, 0, 0)
				found = true
	return Rect2i(box.position, box.size + Vector2i.ONE) if found else Rect2i()


func _inked(c: Color, background: Color) -> bool:
	return absf(c.r - background.r) + absf(c.g - background.g) + absf(c.b - background.b) > 0.3
