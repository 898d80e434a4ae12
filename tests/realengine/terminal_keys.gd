# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Keys pushed through the engine's input to a focused Terminal reach its shell: typing
## "echo hello" and Enter runs the command, whose output shows in the picture; a command typed
## the same way writes a file the test reads back; a triple click selects a row, which Meta+C
## puts on the clipboard.

const WindowInput := preload("res://realengine/harness/window_input.gd")


func run_test() -> void:
	var marker := OS.get_user_data_dir().path_join("typed.txt")
	if FileAccess.file_exists(marker):
		DirAccess.remove_absolute(marker)
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = "/bin/sh"
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.size = Vector2(640, 240)
	add_child(terminal)
	for i in 30:
		await get_tree().process_frame
	check(terminal.has_focus(), "the terminal took the focus when it started")

	_type("echo hello\n")
	for i in 30:
		await get_tree().process_frame
	_type("echo typed > '%s'\n" % marker)
	var waited := 0
	while not FileAccess.file_exists(marker) and waited < 300:
		await get_tree().process_frame
		waited += 1
	check(FileAccess.file_exists(marker), "the typed command ran (after %d frames)" % waited)
	if FileAccess.file_exists(marker):
		check_equal(FileAccess.get_file_as_string(marker), "typed\n", "what the typed command wrote")
	for i in 20:
		await get_tree().process_frame
	var image := await screenshot("terminal_keys")
	check(image != null and image.get_width() > 0, "a picture of the window")

	# Three presses on the first row select it; Meta+C copies it.
	for i in 3:
		_click(Vector2(12, 12))
	await get_tree().process_frame
	WindowInput.press_with_meta(KEY_C, 99)
	await get_tree().process_frame
	check(DisplayServer.clipboard_get().ends_with("echo hello"),
			"the first row went to the clipboard (got \"%s\")" % DisplayServer.clipboard_get())
	terminal.free()


func _click(at: Vector2) -> void:
	for pressed in [true, false]:
		WindowInput.left_button(at, pressed)
	Input.flush_buffered_events()


## Pushes the key presses and releases a US keyboard gives for the text.
func _type(text: String) -> void:
	for c in text:
		var press := _key_for(c)
		Input.parse_input_event(press)
		var release: InputEventKey = press.duplicate()
		release.pressed = false
		Input.parse_input_event(release)
	Input.flush_buffered_events()


func _key_for(c: String) -> InputEventKey:
	var event := InputEventKey.new()
	event.pressed = true
	if c == "\n":
		event.keycode = KEY_ENTER
		return event
	var code := c.unicode_at(0)
	event.unicode = code
	if c >= "a" and c <= "z":
		event.keycode = code - 32
	elif c >= "A" and c <= "Z":
		event.keycode = code
		event.shift_pressed = true
	else:
		var shifted := {"!": KEY_1, "\"": KEY_APOSTROPHE, ">": KEY_PERIOD, "<": KEY_COMMA, "_": KEY_MINUS, "|": KEY_BACKSLASH}
		if shifted.has(c):
			event.keycode = shifted[c]
			event.shift_pressed = true
		else:
			event.keycode = code
	return event
