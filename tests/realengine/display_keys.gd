# realengine: mode=project display=xvfb quit-after=100000 timeout=180
extends "res://realengine/harness/realengine_test.gd"
## Keys held with Ctrl as the X server delivers them (xdotool) to a window whose only Control
## is a Terminal: a program reading the terminal raw records the bytes of Ctrl+[, Ctrl+\,
## Ctrl+^, Ctrl+Space, Ctrl+Shift+A and more, which must be the control characters xterm sends;
## then Ctrl+Shift+C copies a line selected with a triple click and Ctrl+Shift+V pastes a
## command into the shell, which runs it.

const WindowInput := preload("res://realengine/harness/window_input.gd")

const PROGRAM := "/tmp/corvane-x-keys.sh"
const READY := "/tmp/corvane-x-keys-ready"
const BYTES := "/tmp/corvane-x-keys-bytes"
const PASTED := "/tmp/corvane-x-pasted"

# The keys (xdotool names: ctrl+asciicircum presses Shift+6 with Ctrl) and the bytes xterm
# sends for each; with Alt the emulator puts ESC first where xterm sets the eighth bit.
const KEYS := [
	["ctrl+bracketleft", "1b"],
	["ctrl+backslash", "1c"],
	["ctrl+bracketright", "1d"],
	["ctrl+asciicircum", "1e"],
	["ctrl+underscore", "1f"],
	["ctrl+minus", "2d"],
	["ctrl+space", "00"],
	["ctrl+at", "00"],
	["ctrl+2", "00"],
	["ctrl+3", "1b"],
	["ctrl+8", "7f"],
	["ctrl+slash", "1f"],
	["ctrl+question", "7f"],
	["ctrl+grave", "00"],
	["ctrl+asciitilde", "1e"],
	["ctrl+shift+a", "01"],
	["ctrl+i", "09"],
	["ctrl+m", "0d"],
	["ctrl+comma", "2c"],
	["ctrl+alt+bracketleft", "1b 1b"],
]

# Reads the keys' bytes raw (no signals from Ctrl+\, no CR-to-LF) and writes them in hex.
const PROGRAM_TEXT := """stty raw -echo
: > %s
head -c %d | od -An -tx1 > %s.part
stty sane
mv %s.part %s
"""

var _terminal: Control


func run_test() -> void:
	for path in [READY, BYTES, PASTED]:
		DirAccess.remove_absolute(path)
	var expected := PackedStringArray()
	for key in KEYS:
		expected.append_array(key[1].split(" "))
	var program := FileAccess.open(PROGRAM, FileAccess.WRITE)
	program.store_string(PROGRAM_TEXT % [READY, expected.size(), BYTES, BYTES, BYTES])
	program.close()

	_terminal = WindowInput.add_window_terminal(self)
	for i in 30:
		await get_tree().process_frame
	if not check(WindowInput.focus_window(), "xdotool gives the window the keyboard focus"):
		return
	check(await wait_until(func(): return DisplayServer.window_is_focused()), "the engine sees its window focused")

	await _check_control_keys(expected)
	await _check_clipboard_keys()
	await screenshot("display_keys")
	_terminal.free()


func _check_control_keys(expected: PackedStringArray) -> void:
	check(WindowInput.xdotool(["type", "--delay", "5", "bash " + PROGRAM]) and WindowInput.xdotool(["key", "Return"]),
			"xdotool types the command")
	if not check(await wait_until(func(): return FileAccess.file_exists(READY)), "the typed command runs"):
		return
	for key in KEYS:
		check(WindowInput.xdotool(["key", key[0]]), "xdotool presses " + key[0])
		await get_tree().process_frame
	if not check(await wait_until(func(): return FileAccess.file_exists(BYTES)), "the program read every key's bytes"):
		await screenshot("display_keys_failed")
		return
	var read := FileAccess.get_file_as_string(BYTES).split(" ", false)
	for i in read.size():
		read[i] = read[i].strip_edges()
	print("REALENGINE: bytes read: %s" % " ".join(read))
	var at := 0
	for key in KEYS:
		var bytes: PackedStringArray = key[1].split(" ")
		check_equal(" ".join(read.slice(at, at + bytes.size())), key[1], "the bytes of " + key[0])
		at += bytes.size()


func _check_clipboard_keys() -> void:
	# Twelve rows of "copy-me" from the top: a triple click well inside them selects one. The
	# clipboard is not empty before: the engine reads an empty one as the primary selection,
	# which the click's release fills.
	DisplayServer.clipboard_set("before")
	check(WindowInput.xdotool(["type", "--delay", "5", "clear; yes copy-me | head -n 12"])
			and WindowInput.xdotool(["key", "Return"]), "xdotool types the command that fills the rows")
	for i in 30:
		await get_tree().process_frame
	check(WindowInput.xdotool(["mousemove", "--sync", "60", "60", "click", "--repeat", "3", "--delay", "60", "1"]),
			"xdotool clicks three times on a row")
	for i in 5:
		await get_tree().process_frame
	check(DisplayServer.clipboard_get() == "before", "the clicks left the clipboard alone")
	check(WindowInput.xdotool(["key", "ctrl+shift+c"]), "xdotool presses Ctrl+Shift+C")
	check(await wait_until(func(): return DisplayServer.clipboard_get() == "copy-me"),
			"Ctrl+Shift+C copied the selected row (clipboard \"%s\")" % DisplayServer.clipboard_get())

	DisplayServer.clipboard_set("echo pasted > " + PASTED)
	check(WindowInput.xdotool(["key", "ctrl+shift+v"]), "xdotool presses Ctrl+Shift+V")
	await get_tree().process_frame
	check(WindowInput.xdotool(["key", "Return"]), "xdotool presses Return")
	if check(await wait_until(func(): return FileAccess.file_exists(PASTED)), "the pasted command ran"):
		check_equal(FileAccess.get_file_as_string(PASTED), "pasted\n", "what the pasted command wrote")
	for i in 10:
		await get_tree().process_frame
