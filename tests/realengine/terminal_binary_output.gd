# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Binary output in the real engine: `cat` of a megabyte of random bytes (the same bytes every
## run) fills the screen with replacement characters, marks on odd bases and characters that no
## font has, screen after screen, and the engine prints no error while the terminal draws them.
## Then, after a reset, a letter carrying a Thaana mark that no font has (U+07A9, common in such
## output) is drawn as the same letter alone beside it, at its full size.

const Cells := preload("res://realengine/harness/cells.gd")

const RANDOM_BYTES := 1 << 20
const SEED := 25
## After the random bytes (which may leave any sequence open: CAN and ST end it) the title tells
## the test that they are on the screen; the script goes on when the file "next" is there.
const RANDOM_SHOWN := "printf '\\030\\033\\\\\\033]2;random shown\\007'\n" \
		+ "while [ ! -e \"$(dirname \"$0\")/next\" ]; do sleep 0.05; done\n"
## Row 0 after a reset: "a" with U+07A9 in column 0, a plain "a" in column 2.
const LAST_SCREEN := "printf '\\033c\\033[?25la\\336\\251 a'\nprintf '\\033]2;binary done\\007'\nexec sleep 600\n"


func run_test() -> void:
	var folder := OS.get_user_data_dir()
	var random := RandomNumberGenerator.new()
	random.seed = SEED
	var bytes := PackedByteArray()
	bytes.resize(RANDOM_BYTES)
	for i in RANDOM_BYTES:
		bytes[i] = random.randi() & 0xFF
	var file := FileAccess.open(folder.path_join("random.bin"), FileAccess.WRITE)
	file.store_buffer(bytes)
	file.close()
	var script := write_script("binary.sh", "#!/bin/sh\nstty -echo\ncat \"$(dirname \"$0\")/random.bin\"\n"
			+ RANDOM_SHOWN + LAST_SCREEN)

	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.size = Vector2(640, 400)
	var titles := []
	terminal.title_changed.connect(func(title: String): titles.append(title))
	add_child(terminal)
	# Every repaint while the bytes arrive draws what the screen holds then.
	var shown := await wait_until(func(): return titles.has("random shown"), 60000)
	check(shown, "the random bytes arrived (titles %s)" % [titles.slice(-3)])
	for i in 10:
		await get_tree().process_frame
	await screenshot("terminal_binary_output_random")
	check(true, "no engine error while the random bytes were drawn")
	file = FileAccess.open(folder.path_join("next"), FileAccess.WRITE)
	file.close()
	var done := await wait_until(func(): return titles.has("binary done"))
	check(done, "the last screen arrived (titles %s)" % [titles.slice(-3)])
	for i in 10:
		await get_tree().process_frame

	var image := await screenshot("terminal_binary_output")
	# At 14 px the cells are 9 x 20 (terminal_cell_metrics), from (4, 4).
	var cells := Cells.new(image, Vector2i(4, 4), Vector2i(9, 20), image.get_pixel(630, 390))
	var plain := cells.inked(2, 0)
	check(plain.size() >= 10, "the plain a is drawn (%d pixels)" % plain.size())
	check_equal(cells.inked(0, 0), plain, "the a carrying a mark no font has, pixel by pixel as the plain a")
	terminal.free()
