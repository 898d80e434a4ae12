# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Characters the style fonts lack, in the real engine. Nerd Font icons of the private use area
## are drawn in all four styles (from the built-in symbols font: no font of the engine's tree has
## them) and an emoji in a wide cell in colour. A screen of 6,000 characters that no font has
## makes no long frame, and among them a character that only one of the system's font files has
## (U+2900, in DejaVu Serif alone) is still drawn. Also holds the engine's answer that the
## batched search of system fonts rests on: asked about many characters at once, the engine names
## the file that has most of them.

## "home" (Font Awesome), "folder" (Seti-UI), a Material Design file icon (plane 15).
const ICONS := [0xF015, 0xE5FF, 0xF0219]
## Plain, bold, italic, bold italic.
const STYLES := ["0", "1", "3", "1;3"]
const GRINNING_FACE := 0x1F600
const ARROW_WITH_STROKE := 0x2900
## Past the Nerd Fonts icons of plane 15: no font has them; four bytes each in UTF-8.
const FIRST_UNCOVERED := 0xF2000
const UNCOVERED_COUNT := 6000
## The longest frame allowed while the 6,000 characters arrive and are searched for; before the
## searches were batched and bounded, that frame took 1.4 s here.
const LONGEST_FRAME_MS := 150.0


func run_test() -> void:
	_check_engine_ranks_files_by_coverage()
	var icons := await _check_icons()
	icons.visible = false # idle from now on; it keeps the font set shared
	await _check_uncovered_flood()
	icons.free()


func _check_engine_ranks_files_by_coverage() -> void:
	var text := ""
	for i in 200:
		text += char(FIRST_UNCOVERED + i)
	text += char(ARROW_WITH_STROKE)
	var paths := OS.get_system_font_path_for_text("monospace", text)
	check(paths.size() > 0 and paths[0].get_file() == "DejaVuSerif.ttf",
			"the file that has one of 201 characters is named (%s)" % paths)


func _check_icons() -> Control:
	var lines := "printf '\\033[?25l'\n"
	for style in STYLES:
		var row := ""
		for icon in ICONS:
			row += _octal(char(icon)) + " "
		lines += "printf '\\033[%sm%s\\033[0m\\r\\n'\n" % [style, row]
	lines += "printf '%s\\r\\n'\n" % _octal(char(GRINNING_FACE))
	var terminal := _terminal("icons.sh", lines, Vector2(400, 200))
	for i in 60:
		await get_tree().process_frame
	var image := await screenshot("terminal_font_fallback_icons")
	var background := image.get_pixel(390, 190)
	# At 14 px the cells are 9 x 20 (terminal_cell_metrics), from (4, 4).
	for row in STYLES.size():
		for i in ICONS.size():
			var inked := _inked(image, Rect2i(4 + 9 * 2 * i, 4 + 20 * row, 9, 20), background)
			check(inked >= 8, "icon %X in style %s is drawn (%d pixels)" % [ICONS[i], STYLES[row], inked])
	var colourful := 0
	for y in range(4 + 20 * 4, 4 + 20 * 5):
		for x in range(4, 4 + 18):
			var c := image.get_pixel(x, y)
			if c.r > 0.6 and c.g > 0.4 and c.b < 0.35:
				colourful += 1
	check(colourful >= 20, "the emoji in its wide cell is drawn in colour (%d yellow pixels)" % colourful)
	return terminal


func _check_uncovered_flood() -> void:
	var flood := char(ARROW_WITH_STROKE)
	for i in UNCOVERED_COUNT:
		flood += char(FIRST_UNCOVERED + i)
	var file := FileAccess.open(OS.get_user_data_dir().path_join("flood.txt"), FileAccess.WRITE)
	file.store_string(flood)
	file.close()
	# The cells are 6 x 14 at 10 px: 211 x 56 cells hold the whole flood.
	var lines := "printf '\\033[?25l'\nsleep 0.5\ncat \"$(dirname \"$0\")/flood.txt\"\n"
	var terminal := _terminal("flood.sh", lines, Vector2(1272, 792), 10)
	var frames := PackedFloat64Array()
	var last := Time.get_ticks_usec()
	var started := last
	while Time.get_ticks_usec() - started < 3000000:
		await get_tree().process_frame
		var now := Time.get_ticks_usec()
		frames.append((now - last) / 1000.0)
		last = now
	var longest := 0.0
	for i in range(2, frames.size()):
		longest = maxf(longest, frames[i])
	print("terminal_font_fallback: %d frames, the longest %.1f ms" % [frames.size(), longest])
	check(longest < LONGEST_FRAME_MS, "no frame longer than %.0f ms (longest %.1f ms)" % [LONGEST_FRAME_MS, longest])
	var image := await screenshot("terminal_font_fallback_flood")
	var background := image.get_pixel(1200, 700)
	var arrow := _inked(image, Rect2i(4, 4, 6, 14), background)
	check(arrow >= 4, "U+2900 among the uncovered characters is drawn from DejaVu Serif (%d pixels)" % arrow)
	# DejaVu Serif's arrow is wider than a cell: it is drawn smaller, within its own. The cells
	# after it hold characters no font has.
	var next_cells := _inked(image, Rect2i(4 + 6, 4, 6 * 21, 14), background)
	check_equal(next_cells, 0, "pixels in the cells of characters no font has")
	terminal.free()


func _terminal(script_name: String, body: String, size: Vector2, font_size := 14) -> Control:
	var path := OS.get_user_data_dir().path_join(script_name)
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string("#!/bin/sh\n" + body + "exec sleep 600\n")
	file.close()
	check_equal(OS.execute("chmod", ["+x", path]), 0, "%s is executable" % script_name)
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = path
	terminal.login_shell = false
	terminal.font_size = font_size
	terminal.size = size
	add_child(terminal)
	return terminal


## The character's UTF-8 bytes as printf octal escapes.
func _octal(text: String) -> String:
	var out := ""
	for b in text.to_utf8_buffer():
		out += "\\%03o" % b
	return out


## Pixels of the rectangle that differ clearly from the background.
func _inked(image: Image, rect: Rect2i, background: Color) -> int:
	var count := 0
	for y in range(rect.position.y, rect.end.y):
		for x in range(rect.position.x, rect.end.x):
			var c := image.get_pixel(x, y)
			if absf(c.r - background.r) + absf(c.g - background.g) + absf(c.b - background.b) > 0.3:
				count += 1
	return count
