# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Symbols wider than their cell stay legible at full height in the real engine, at 28 px:
## U+2103 and U+2109, which only the system's sans-serif font has, about two cells wide, take the
## blank cell after them at full size, and are condensed across into their own cell, still at
## full height, when a letter follows; a letter with an enclosing circle (U+20DD, which no font
## of the engine's tree has) is the full-size letter. The letters after the condensed symbols are
## untouched by them.

const Cells := preload("res://realengine/harness/cells.gd")

## Row 0: C in column 0, then U+2103, U+2109 and A with U+20DD each followed by a space, in
## columns 2, 4 and 6. Row 1: C, then the same three each followed by an x (columns 1 to 6).
## Row 2: the x's alone, in the columns they have in row 1.
const SCRIPT := "#!/bin/sh\nprintf '\\033[?25l'\n" \
		+ "printf 'C \\342\\204\\203 \\342\\204\\211 A\\342\\203\\235 \\r\\n'\n" \
		+ "printf 'C\\342\\204\\203x\\342\\204\\211xA\\342\\203\\235x\\r\\n'\n" \
		+ "printf '  x x x\\r\\n'\nexec sleep 600\n"
## At 28 px the cells are 17 x 38 (terminal_cell_metrics), from (4, 4).
const CELL := Vector2i(17, 38)
## Of the C's height, what a symbol must keep.
const FULL_HEIGHT := 0.9


func run_test() -> void:
	var terminal := await show_terminal(write_script("symbols.sh", SCRIPT), Vector2(400, 200), 28)
	var image := await screenshot("terminal_symbols")
	var cells := Cells.new(image, Vector2i(4, 4), CELL, image.get_pixel(390, 190))
	cells.ink_threshold = 0.3

	var letter := cells.ink_box(0, 0)
	check(letter.size.y >= 15, "the C is drawn (%s)" % letter)
	# Followed by a space: over both cells.
	for col in [2, 4, 6]:
		var symbol := cells.ink_box(col, 0, 2)
		check(symbol.size.y >= FULL_HEIGHT * letter.size.y,
				"row 0, column %d: the symbol is as tall as the C (%s against %s)" % [col, symbol, letter])
	check(cells.ink_box(2, 0, 2).end.x > CELL.x + 2, "U+2103 reaches into the blank cell after it")
	# Followed by an x: within its own cell, and the x's are as they are alone.
	for col in [1, 3, 5]:
		var symbol := cells.ink_box(col, 1)
		check(symbol.size.y >= FULL_HEIGHT * letter.size.y,
				"row 1, column %d: the condensed symbol is as tall as the C (%s against %s)" % [col, symbol, letter])
		var alone := cells.inked(col + 1, 2)
		var extra := cells.inked(col + 1, 1).filter(func(p): return not alone.has(p))
		check(extra.size() <= 2, "row 1, column %d: the x after the symbol has %d pixels the x alone lacks"
				% [col + 1, extra.size()])
	terminal.free()
