@tool
extends Node
## The base of every real-engine test. A test script extends this one and overrides
## run_test(), which may await frames; it records checks with check() and check_equal() and
## runs the calls that must make the engine print errors through expect_errors().
##
## When run_test() returns, the test prints its verdict line and quits the engine with 0
## (pass) or 1 (fail). scripts/realengine then holds the run against the engine's own
## output: every error line the engine printed must be one the test expected, no leak may
## be reported at exit and the exit status must be the verdict's.
##
## The error log is an engine Logger: the engine may call it from any thread, hence the mutex.

const VERDICT := "REALENGINE VERDICT"
const FAILURE := "REALENGINE FAIL: "
const EXPECTED := "REALENGINE EXPECTED ERROR: "


class ErrorLog:
	extends Logger

	var _mutex := Mutex.new()
	var _errors: Array[String] = []

	func _log_error(_function: String, _file: String, _line: int, code: String, rationale: String,
			_editor_notify: bool, error_type: int, _script_backtraces: Array[ScriptBacktrace]) -> void:
		if error_type == ERROR_TYPE_WARNING:
			return
		# The engine prints the rationale when there is one, else the code.
		var text := rationale if not rationale.is_empty() else code
		_mutex.lock()
		_errors.append(text)
		_mutex.unlock()

	## Every error logged since the last call.
	func take() -> Array[String]:
		_mutex.lock()
		var taken := _errors.duplicate()
		_errors.clear()
		_mutex.unlock()
		return taken


var test_name := ""
var screenshot_dir := ""

var _log := ErrorLog.new()
var _checks := 0
var _failures := PackedStringArray()
var _expected_errors := 0


func _ready() -> void:
	# In the editor this script is only run through the probe plug-in, which sets the name.
	if Engine.is_editor_hint() and test_name.is_empty():
		return
	_read_arguments()
	OS.add_logger(_log)
	# Let the engine (and the editor) finish its own start-up first.
	await get_tree().process_frame
	await get_tree().process_frame
	await run_test()
	_finish()


## Overridden by each test.
func run_test() -> void:
	fail("the test has no run_test()")


func check(condition: bool, what: String) -> bool:
	_checks += 1
	_note_unexpected_errors()
	if not condition:
		fail(what)
	return condition


## Equal in type and value: an int 1 does not pass for a float 1.0 or a bool true.
func check_equal(actual: Variant, expected: Variant, what: String) -> bool:
	var same: bool = typeof(actual) == typeof(expected) and actual == expected
	return check(same, "%s: got %s, expected %s" % [what, var_to_str(actual), var_to_str(expected)])


func fail(what: String) -> void:
	_failures.append(what)
	print(FAILURE + what)


## Runs action and checks that it made the engine print exactly one error containing each
## of the given texts, in any order, and no other error. A script error inside the action
## ends the action only, so a call that the engine refuses does not end the test.
func expect_errors(texts: Array[String], action: Callable, what: String) -> void:
	_note_unexpected_errors()
	action.call()
	var logged := _log.take()
	_checks += 1
	for text in texts:
		var found := -1
		for i in logged.size():
			if logged[i].contains(text):
				found = i
				break
		if found < 0:
			fail("%s: no error containing \"%s\" (logged: %s)" % [what, text, var_to_str(logged)])
			continue
		print(EXPECTED + logged[found])
		_expected_errors += 1
		logged.remove_at(found)
	for error in logged:
		fail("%s: unexpected error \"%s\"" % [what, error])


## Waits until the frame has been drawn and saves the window's picture as NAME.png in the
## run's screenshot folder; returns the image. Needs a display (the xvfb mode).
func screenshot(file_name: String) -> Image:
	await drawn_frame()
	var image := get_viewport().get_texture().get_image()
	if screenshot_dir.is_empty():
		fail("screenshot %s: the run has no screenshot folder" % file_name)
		return image
	var path := screenshot_dir.path_join(file_name + ".png")
	var error := image.save_png(path)
	check(error == OK, "screenshot %s saved to %s (error %d)" % [file_name, path, error])
	print("REALENGINE SCREENSHOT: " + path)
	return image


## Takes a picture of the whole X screen from outside the engine (xwd, converted to PNG by
## ImageMagick), as NAME.png in the run's screenshot folder; returns the image, or null when
## it could not be taken. Shows what the window manager-less screen shows, menus and
## pop-up windows included. Needs the xvfb display mode.
func screen_capture(file_name: String) -> Image:
	await drawn_frame()
	var path := screenshot_dir.path_join(file_name + ".png")
	var output := []
	var command := "xwd -root -silent | convert xwd:- png:%s" % path
	var status := OS.execute("sh", ["-c", command], output, true)
	if not check(status == 0, "screen capture %s: %s" % [file_name, " ".join(output).strip_edges()]):
		return null
	print("REALENGINE SCREENSHOT: " + path)
	return Image.load_from_file(path)


## Waits a frame at a time until the condition holds or the time is up; answers whether it
## held.
func wait_until(condition: Callable, timeout_ms := 20000) -> bool:
	var deadline := Time.get_ticks_msec() + timeout_ms
	while Time.get_ticks_msec() < deadline:
		if condition.call():
			return true
		await get_tree().process_frame
	return condition.call()


## Writes an executable shell script into the user data folder and answers its path.
func write_script(file_name: String, text: String) -> String:
	var path := OS.get_user_data_dir().path_join(file_name)
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_string(text)
	file.close()
	check_equal(OS.execute("chmod", ["+x", path]), 0, "the script %s is executable" % file_name)
	return path


## A Terminal of the size and font size running the script (not as a login shell) in colour
## scheme 1, added under this node; answers it after `frames` frames.
func show_terminal(script: String, size: Vector2, font_size := 14, frames := 60) -> Control:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = script
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.font_size = font_size
	terminal.size = size
	add_child(terminal)
	for i in frames:
		await get_tree().process_frame
	return terminal


## How far two colours lie apart: the sum of the channels' differences.
static func color_distance(a: Color, b: Color) -> float:
	return absf(a.r - b.r) + absf(a.g - b.g) + absf(a.b - b.b)


## Whether the file is there and ends with a whole line: a shell's redirection has finished.
static func line_written(path: String) -> bool:
	return FileAccess.file_exists(path) and FileAccess.get_file_as_string(path).ends_with("\n")


## Waits until a frame has been drawn. The editor draws only when something changed, so in
## the editor this first asks it to redraw its interface.
func drawn_frame() -> void:
	if Engine.is_editor_hint():
		Engine.get_singleton("EditorInterface").get_base_control().queue_redraw()
	await RenderingServer.frame_post_draw


func _read_arguments() -> void:
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with("--realengine-test="):
			test_name = argument.trim_prefix("--realengine-test=")
		elif argument.begins_with("--realengine-screenshots="):
			screenshot_dir = argument.trim_prefix("--realengine-screenshots=")


func _note_unexpected_errors() -> void:
	for error in _log.take():
		fail("unexpected error \"%s\"" % error)


func _finish() -> void:
	_note_unexpected_errors()
	OS.remove_logger(_log)
	var passed := _failures.is_empty()
	print("%s %s %s checks=%d expected_errors=%d" % [
			VERDICT, "PASS" if passed else "FAIL", test_name, _checks, _expected_errors])
	get_tree().quit(0 if passed else 1)
