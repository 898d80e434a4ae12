# realengine: mode=project display=xvfb quit-after=1000000 timeout=600
extends "res://realengine/harness/realengine_test.gd"
## The scene scripts/demo runs in the real engine: one Terminal filling the window.
##
## With --demo-interactive it runs until the window is closed or the shell exits. Otherwise it
## runs a command, waits until the picture has stopped changing for --demo-settle-ms (or until
## --demo-timeout-ms have passed), saves the picture as NAME.png and checks that the terminal
## drew something on its background.
##
## Options after "--" on the engine's command line:
##   --demo-shell=PATH        program the Terminal runs (empty: the user's shell)
##   --demo-login=0|1         start it as a login shell
##   --demo-font-size=N       Terminal.font_size
##   --demo-scheme=0|1|2      Terminal.color_scheme (Auto, Dark, Light)
##   --demo-name=NAME         file name of the picture, without .png
##   --demo-settle-ms=MS      how long the picture must hold still
##   --demo-timeout-ms=MS     the picture is taken after this long in any case
##   --demo-interactive       a window to type into; no picture

const SAMPLE_EVERY_FRAMES := 4

var _options := {
	"shell": "",
	"login": "1",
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
	_terminal.free()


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


## How many different colours a sparse grid of pixels finds.
func _colours_in(image: Image) -> int:
	var seen := {}
	for y in range(0, image.get_height(), 7):
		for x in range(0, image.get_width(), 7):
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
