# realengine: mode=editor display=xvfb quit-after=1000000 timeout=600
@tool
extends "res://realengine/harness/realengine_test.gd"
## What `scripts/demo --editor` runs inside the real editor: the add-on's "Terminal" tab of the
## bottom panel opened with its shortcut (Ctrl+`), a command typed into its shell, and, without
## a display, a picture of the whole screen once the terminal has drawn the output.
##
## Options after "--" on the engine's command line:
##   --demo-command=TEXT    what is typed into the terminal, followed by Enter (none: nothing)
##   --demo-name=NAME       file name of the picture, without .png
##   --demo-wait-ms=MS      how long the command is given before the picture
##   --demo-interactive     leave the editor open for the user; no picture

const Keys := preload("res://realengine/harness/editor_input.gd")

var _options := {
	"command": "",
	"name": "editor",
	"wait-ms": "3000",
	"interactive": "",
}


func run_test() -> void:
	_read_options()
	var strips := get_tree().root.find_children("*", "TerminalTabs", true, false)
	var bottom: Node = null
	for strip in strips:
		if strip.get_parent() != EditorInterface.get_editor_main_screen():
			bottom = strip
	if not check(bottom != null, "the add-on's bottom-panel terminals are in the editor"):
		return
	Keys.send_key(get_tree().root, KEY_QUOTELEFT, 0, true)
	var terminal := await Keys.wait_for_focused_terminal(get_tree(), bottom)
	if not check(terminal != null, "Ctrl+` opens a terminal in the bottom panel"):
		return
	check(await Keys.wait_for_editor_keys(get_tree()), "the editor lets keys through to the terminal")
	if not _options["command"].is_empty():
		Keys.type_text(get_tree().root, _options["command"] + "\n")

	if _options["interactive"] == "1":
		print("DEMO READY: the editor is open with a terminal in its bottom panel; close the window to end")
		while true:
			await get_tree().process_frame

	var deadline := Time.get_ticks_msec() + int(_options["wait-ms"])
	while Time.get_ticks_msec() < deadline:
		await get_tree().process_frame
	check(not terminal.is_exited(), "the terminal's shell still runs")
	await screen_capture(_options["name"])


func _read_options() -> void:
	for argument in OS.get_cmdline_user_args():
		if argument == "--demo-interactive":
			_options["interactive"] = "1"
			continue
		for key in _options:
			var prefix := "--demo-%s=" % key
			if argument.begins_with(prefix):
				_options[key] = argument.trim_prefix(prefix)
