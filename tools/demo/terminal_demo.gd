# realengine: mode=project display=xvfb quit-after=1000000 timeout=600
extends "res://realengine/harness/realengine_test.gd"
## The scene scripts/demo runs in the real engine: one Terminal filling the window.
##
## The Terminal runs a program, or the user's shell into which a command line is typed as a
## user would: key presses and releases of a US keyboard handed to the engine's input
## (Input.parse_input_event), which delivers them to the focused Terminal once its shell has
## drawn a prompt. With --demo-interactive the window then stays for the user's keys, mouse and
## wheel until it is closed or the shell exits. Otherwise the scene waits until the picture has
## stopped changing for --demo-settle-ms (or until --demo-timeout-ms have passed), saves it as
## NAME.png and checks that the terminal drew something on its background and, after typing,
## that the typed line changed the picture.
##
## The scene's root is a plain Node and the Terminal its only Control: every key, button and
## wheel event of the window reaches the Terminal (keys through its focus).
##
## Options after "--" on the engine's command line:
##   --demo-shell=PATH        program the Terminal runs (empty: the user's shell)
##   --demo-login=0|1         start it as a login shell
##   --demo-type=TEXT         typed into the shell as keys once it shows a prompt, then Enter
##   --demo-font-size=N       Terminal.font_size
##   --demo-scheme=0|1|2      Terminal.color_scheme (Auto, Dark, Light)
##   --demo-name=NAME         file name of the picture, without .png
##   --demo-settle-ms=MS      how long the picture must hold still
##   --demo-timeout-ms=MS     the picture is taken after this long in any case
##   --demo-interactive       a window for the user; no picture

const SAMPLE_EVERY_FRAMES := 4
const PROMPT_SETTLE_MS := 400
const PROMPT_TIMEOUT_MS := 20000
# The keys of a US keyboard for its symbols, without and with Shift.
const UNSHIFTED := {
	"-": KEY_MINUS, "=": KEY_EQUAL, "[": KEY_BRACKETLEFT, "]": KEY_BRACKETRIGHT, "\\": KEY_BACKSLASH,
	";": KEY_SEMICOLON, "'": KEY_APOSTROPHE, ",": KEY_COMMA, ".": KEY_PERIOD, "/": KEY_SLASH, "`": KEY_QUOTELEFT,
}
const SHIFTED := {
	"!": KEY_1, "@": KEY_2, "#": KEY_3, "$": KEY_4, "%": KEY_5, "^": KEY_6, "&": KEY_7, "*": KEY_8, "(": KEY_9,
	")": KEY_0, "_": KEY_MINUS, "+": KEY_EQUAL, "{": KEY_BRACKETLEFT, "}": KEY_BRACKETRIGHT, "|": KEY_BACKSLASH,
	":": KEY_SEMICOLON, "\"": KEY_APOSTROPHE, "<": KEY_COMMA, ">": KEY_PERIOD, "?": KEY_SLASH, "~": KEY_QUOTELEFT,
}

var _options := {
	"shell": "",
	"login": "1",
	"type": "",
	"font-size": "14",
	"scheme": "1",
	"name": "terminal",
	"settle-ms": "1500",
	"timeout-ms": "30000",
	"interactive": "",
}
var _terminal: Control
var _exited := false


func run_test() -> void:
	_read_options()
	_terminal = ClassDB.instantiate("Terminal")
	_terminal.shell = _options["shell"]
	_terminal.login_shell = _options["login"] == "1"
	_terminal.font_size = int(_options["font-size"])
	_terminal.color_scheme = int(_options["scheme"])
	_terminal.exited.connect(func(_code: int) -> void: _exited = true)
	_terminal.position = Vector2.ZERO
	_terminal.size = get_viewport().get_visible_rect().size
	get_viewport().size_changed.connect(func() -> void: _terminal.size = get_viewport().get_visible_rect().size)
	add_child(_terminal)

	var before_typing := PackedByteArray()
	if not _options["type"].is_empty():
		if not check(await _wait_for_prompt(), "the shell drew its prompt"):
			return
		before_typing = get_viewport().get_texture().get_image().get_data()
		if not _terminal.has_focus():
			_terminal.grab_focus()
		await _type(_options["type"] + "\n")

	if _options["interactive"] == "1":
		print("DEMO READY: type into the window; close it or exit the shell to end")
		while not _exited:
			await get_tree().process_frame
		return

	# A program that keeps drawing (htop) never holds still: it is shown as it is at the end.
	if not await _settle(int(_options["settle-ms"]), int(_options["timeout-ms"])):
		print("DEMO: the picture kept changing; taken after %s ms" % _options["timeout-ms"])
	var image := await screenshot(_options["name"])
	check(not _terminal.is_exited() or _exited, "the terminal is running or reported its exit")
	check(_colours_in(image) >= 2, "the terminal drew something on its background")
	if not before_typing.is_empty():
		check(image.get_data() != before_typing, "the typed line changed the picture")
	_terminal.free()


## Waits until the shell has drawn its first row (more colours there than the cursor's block on
## the background) and the picture has held still for a moment; false when that took too long.
func _wait_for_prompt() -> bool:
	var started := Time.get_ticks_msec()
	while Time.get_ticks_msec() - started < PROMPT_TIMEOUT_MS:
		if await _settle(PROMPT_SETTLE_MS, PROMPT_TIMEOUT_MS):
			var image := get_viewport().get_texture().get_image()
			var first_row := image.get_region(Rect2i(0, 0, image.get_width(), mini(image.get_height(), 48)))
			if _colours_in(first_row, 1) > 2:
				return true
	return false


## Types the text as a US keyboard would, one key a frame: each character's key pressed and
## released, with Shift for capitals and shifted symbols; "\n" is Enter.
func _type(text: String) -> void:
	for c in text:
		var press := _key_event(c)
		Input.parse_input_event(press)
		var release: InputEventKey = press.duplicate()
		release.pressed = false
		release.unicode = 0
		Input.parse_input_event(release)
		await get_tree().process_frame


func _key_event(c: String) -> InputEventKey:
	var event := InputEventKey.new()
	event.pressed = true
	var code := c.unicode_at(0)
	var key: int = KEY_NONE
	if c == "\n":
		key = KEY_ENTER
		code = 0
	elif c == "\t":
		key = KEY_TAB
		code = 0
	elif c >= "a" and c <= "z":
		key = code - 32
	elif c >= "A" and c <= "Z":
		key = code
		event.shift_pressed = true
	elif c >= "0" and c <= "9" or c == " ":
		key = code
	elif UNSHIFTED.has(c):
		key = UNSHIFTED[c]
	elif SHIFTED.has(c):
		key = SHIFTED[c]
		event.shift_pressed = true
	event.keycode = key
	event.physical_keycode = key
	event.key_label = key
	event.unicode = code
	return event


## Steps frames until the window's picture has not changed for settle_ms; false when timeout_ms
## passed first.
func _settle(settle_ms: int, timeout_ms: int) -> bool:
	var started := Time.get_ticks_msec()
	var last := PackedByteArray()
	var still_since := started
	var frame := 0
	while Time.get_ticks_msec() - started < timeout_ms:
		await get_tree().process_frame
		frame += 1
		if frame % SAMPLE_EVERY_FRAMES != 0:
			continue
		await RenderingServer.frame_post_draw
		var data := get_viewport().get_texture().get_image().get_data()
		var now := Time.get_ticks_msec()
		if data != last:
			last = data
			still_since = now
		elif now - still_since >= settle_ms:
			return true
	return false


## How many different colours a grid of pixels, step apart, finds.
func _colours_in(image: Image, step := 7) -> int:
	var seen := {}
	for y in range(0, image.get_height(), step):
		for x in range(0, image.get_width(), step):
			seen[image.get_pixel(x, y).to_rgba32()] = true
	return seen.size()


func _read_options() -> void:
	for argument in OS.get_cmdline_user_args():
		if not argument.begins_with("--demo-"):
			continue
		var pair := argument.trim_prefix("--demo-").split("=", true, 1)
		if not _options.has(pair[0]):
			fail("unknown option --demo-%s" % pair[0])
			continue
		_options[pair[0]] = pair[1] if pair.size() > 1 else "1"
