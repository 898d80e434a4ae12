# realengine: mode=editor display=xvfb quit-after=100000 timeout=300
@tool
extends "res://realengine/harness/realengine_test.gd"
## The add-on's editor plug-in in the real editor: it registers its settings, shortcuts and
## tab strips; Ctrl+` shows the bottom panel's "Terminal" tab with a running shell, a command
## typed into it shows its output (pictured from the X server), a dock terminal opens; and
## when the editor quits, the plug-in leaves with every shell it started reaped.
##
## The verdict comes only once the plug-in has left the tree while the editor quits: a run
## whose plug-in never leaves has no verdict and fails.

const SETTINGS := [
	"corvane/terminal/shell", "corvane/terminal/font_size", "corvane/terminal/color_scheme",
	"corvane/terminal/ligatures", "corvane/terminal/default_dock_slot",
	"corvane/terminal/passthrough_shortcuts", "corvane/terminal/sync_external_changes",
]
const Keys := preload("res://realengine/harness/editor_input.gd")
const Processes := preload("res://realengine/harness/processes.gd")
const SHORTCUTS := [
	"corvane/toggle_terminal_panel", "corvane/increase_font_size", "corvane/decrease_font_size",
	"corvane/reset_font_size",
]

var _panel: Node


func run_test() -> void:
	var panels := get_tree().root.find_children("*", "TerminalPanel", true, false)
	if not check_equal(panels.size(), 1, "editor plug-ins of class TerminalPanel"):
		return
	_panel = panels[0]
	var settings := EditorInterface.get_editor_settings()
	for key in SETTINGS:
		check(settings.has_setting(key), "the editor setting %s is registered" % key)
	check_equal(settings.get_setting("corvane/terminal/font_size"), 14, "the font size setting")
	for name in SHORTCUTS:
		check(settings.has_shortcut(name), "the editor shortcut %s is registered" % name)

	var strips := get_tree().root.find_children("*", "TerminalTabs", true, false)
	check_equal(strips.size(), 2, "tab strips of terminals (bottom panel, main screen)")
	var main_screen := EditorInterface.get_editor_main_screen()
	var bottom: Control = null
	for strip in strips:
		if strip.get_parent() == main_screen:
			check(not strip.visible, "the main-screen strip is hidden")
		else:
			bottom = strip
	if not check(bottom != null, "a strip outside the main screen (the bottom panel's)"):
		return
	check(bottom.custom_minimum_size.y >= 300, "the bottom strip is at least 300 pixels high")
	check(not bottom.is_visible_in_tree(), "the bottom strip is not shown before the toggle")

	# Ctrl+`: the bottom panel shows its "Terminal" tab, which opens a terminal and focuses it.
	Keys.send_key(get_tree().root, KEY_QUOTELEFT, 0, true)
	var terminal := await Keys.wait_for_focused_terminal(get_tree(), bottom)
	if not check(terminal != null, "Ctrl+` shows the bottom terminals with a focused terminal"):
		return
	check(bottom.is_visible_in_tree(), "the bottom strip is shown")
	check(not terminal.is_exited(), "the terminal's shell runs")

	# A command typed into the terminal; its output goes to the screen and to a file.
	# The shell runs in the engine's file system, so both see the same /tmp.
	var out_file := "/tmp/corvane-typed.txt"
	DirAccess.remove_absolute(out_file)
	check(await Keys.wait_for_editor_keys(get_tree()), "the editor lets keys through to the terminal")
	Keys.type_text(get_tree().root, "printf 'corvane says %%s\\n' $((6*7)) | tee %s\n" % out_file)
	if not check(await wait_until(func(): return line_written(out_file)), "the typed command ran"):
		await screen_capture("editor_terminal_failed")
		return
	check_equal(FileAccess.get_file_as_string(out_file), "corvane says 42\n", "the command's output")
	# Repaints come at most 60 times a second; give the output a few frames to be drawn.
	for i in 30:
		await get_tree().process_frame
	await screen_capture("editor_terminal")

	# A dock terminal, by the plug-in's command.
	_panel.call("cmd_new_dock_terminal")
	await get_tree().process_frame
	var terminals := get_tree().root.find_children("*", "Terminal", true, false)
	check_equal(terminals.size(), 2, "terminals after the dock command")
	check(Processes.engine_child_ids().size() >= 2, "a shell per terminal (%s)" % str(Processes.engine_child_ids()))
	var docked: Control = null
	for candidate in terminals:
		if not bottom.is_ancestor_of(candidate):
			docked = candidate
	if check(docked != null, "a terminal outside the bottom strip (in a dock)"):
		check_equal(String(docked.name), "bash", "the dock terminal's name")
		# The dock's tab is the node right below the tab container (the editor may wrap the
		# terminal); the shell's title becomes the tab's title.
		var tab_control: Node = docked
		while tab_control.get_parent() != null and not tab_control.get_parent() is TabContainer:
			tab_control = tab_control.get_parent()
		var container := tab_control.get_parent() as TabContainer
		if check(container != null, "the dock terminal sits in a dock's tab container"):
			var tab := container.get_tab_idx_from_control(tab_control)
			check(tab >= 0, "the dock terminal has a dock tab")
			check(await wait_until(func(): return get_viewport().gui_get_focus_owner() == docked), "the dock terminal takes the focus")
			Keys.type_text(get_tree().root, "printf '\\e]2;%s\\a' corvane-dock\n")
			check(await _wait_for_tab_title(container, tab_control, "corvane-dock"),
					"the shell's title names the dock tab (%s)" % container.get_tab_title(tab))
	for i in 30:
		await get_tree().process_frame
	await screen_capture("editor_dock")


## The verdict waits for the plug-in to leave the tree while the editor quits.
func _finish() -> void:
	_note_unexpected_errors()
	OS.remove_logger(_log)
	var failures := _failures.duplicate()
	var shells := Processes.engine_child_ids()
	var name := test_name
	var checks := _checks
	var expected := _expected_errors
	# The test node may be gone when the plug-in leaves: the check holds the script, not the node.
	var script: Script = get_script()
	if _panel != null:
		print("REALENGINE: the editor quits with shells %s; the verdict follows once the plug-in has left" % str(shells))
		_panel.tree_exited.connect(func(): script._report_after_quit(name, failures, checks, expected, shells))
	else:
		_report_after_quit(name, failures, checks, expected, [])
	get_tree().quit(0 if failures.is_empty() else 1)


static func _report_after_quit(name: String, failures: PackedStringArray, checks: int, expected: int,
		shells: Array) -> void:
	for pid in shells:
		checks += 1
		if DirAccess.dir_exists_absolute("/proc/%d" % pid):
			failures.append("shell %d is left (or not reaped) after the plug-in left" % pid)
			print(FAILURE + failures[-1])
	print("REALENGINE: %d shells reaped when the plug-in left" % (shells.size() - _count_left(shells)))
	print("%s %s %s checks=%d expected_errors=%d" % [
			VERDICT, "PASS" if failures.is_empty() else "FAIL", name, checks, expected])


static func _count_left(shells: Array) -> int:
	return shells.filter(func(pid): return DirAccess.dir_exists_absolute("/proc/%d" % pid)).size()


func _wait_for_tab_title(container: TabContainer, control: Node, title: String) -> bool:
	var deadline := Time.get_ticks_msec() + 10000
	while Time.get_ticks_msec() < deadline:
		var tab := container.get_tab_idx_from_control(control)
		if tab >= 0 and container.get_tab_title(tab) == title:
			return true
		await get_tree().process_frame
	return false
