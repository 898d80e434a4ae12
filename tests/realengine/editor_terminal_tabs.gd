# realengine: mode=editor display=xvfb quit-after=100000 timeout=300
@tool
extends "res://realengine/harness/realengine_test.gd"
## The plug-in's bottom-panel tab strip in the real editor: shown with Ctrl+` it opens its
## first terminal, add_terminal opens a second one; both tabs are titled by the shell, each tab
## holds its terminal's instance id and only the current tab's terminal is shown; a command
## typed into it runs. The strip is pictured from the X server (tabs.png, cropped to it).
## Closing tabs through on_tab_close frees each tab's terminal at once and reaps its shell: the
## engine's children are counted before and after, zombies included.

const Keys := preload("res://realengine/harness/editor_input.gd")
const Processes := preload("res://realengine/harness/processes.gd")

var _strip: Control
var _tab_bar: TabBar
var _area: Control


func run_test() -> void:
	_strip = _bottom_strip()
	if not check(_strip != null, "the bottom panel's tab strip is in the editor"):
		return
	var bars := _strip.find_children("*", "TabBar", true, false)
	if not check_equal(bars.size(), 1, "tab bars in the strip"):
		return
	_tab_bar = bars[0]
	check_equal(_tab_bar.tab_count, 0, "tabs before the strip is shown")
	check(Processes.engine_child_ids().is_empty(), "no shell before the strip is shown (%s)" % str(Processes.engine_child_ids()))

	# Shown for the first time, the strip opens one terminal by itself.
	Keys.send_key(get_tree().root, KEY_QUOTELEFT, 0, true)
	var first := await Keys.wait_for_focused_terminal(get_tree(), _strip)
	if not check(first != null, "Ctrl+` shows the strip with a focused terminal"):
		return
	_area = first.get_parent()
	var first_shells := Processes.engine_child_ids()
	check_equal(first_shells.size(), 1, "shells after the first tab (%s)" % str(first_shells))

	_strip.call("add_terminal")
	check_equal(_tab_bar.tab_count, 2, "tabs after add_terminal")
	check_equal(_tab_bar.current_tab, 1, "the new tab is the current one")
	var terminals := _terminals()
	if not check_equal(terminals.size(), 2, "terminals in the strip's terminal area"):
		return
	var second: Control = terminals[1]
	check(terminals[0] == first, "the first tab's terminal is still child 0")
	var shells := Processes.engine_child_ids()
	var second_shells := shells.filter(func(pid): return not first_shells.has(pid))
	check_equal(second_shells.size(), 1, "one new shell for the new tab (%s after %s)" % [str(shells), str(first_shells)])
	for tab in 2:
		check_equal(_tab_bar.get_tab_metadata(tab), terminals[tab].get_instance_id(),
				"tab %d holds its terminal's instance id" % tab)
	# Tabs are named after the shell; only dock terminals are numbered.
	check_equal(_tab_bar.get_tab_title(0), "bash", "the first tab's title")
	check_equal(_tab_bar.get_tab_title(1), "bash", "the second tab's title")
	check(not first.visible and second.visible, "only the current tab's terminal is shown")

	# The new terminal takes the focus; commands typed into it run in its shell, which
	# retitles its tab.
	var out_file := "/tmp/corvane-tabs.txt"
	DirAccess.remove_absolute(out_file)
	check(await wait_until(func(): return get_viewport().gui_get_focus_owner() == second), "the new tab's terminal takes the focus")
	check(await Keys.wait_for_editor_keys(get_tree()), "the editor lets keys through to the terminal")
	Keys.type_text(get_tree().root, "printf '\\e]2;%s\\a' build-shell\n")
	Keys.type_text(get_tree().root, "echo second tab | tee %s\n" % out_file)
	if check(await wait_until(func(): return line_written(out_file)), "the command typed into the second tab ran"):
		check_equal(FileAccess.get_file_as_string(out_file), "second tab\n", "the typed command's output")
	check(await _wait_for_tab_title(1, "build-shell"), "the shell's title names its tab (%s)" % _tab_bar.get_tab_title(1))
	check_equal(_tab_bar.get_tab_title(0), "bash", "the first tab keeps its title")
	# Repaints come at most 60 times a second; give the output a few frames to be drawn.
	for i in 30:
		await get_tree().process_frame
	await _picture_of_strip("tabs")

	# Closing the current tab frees its terminal in the call; its shell is hung up and reaped.
	var second_id := second.get_instance_id()
	_strip.call("on_tab_close", 1)
	check(not is_instance_id_valid(second_id), "closing tab 1 freed its terminal")
	check_equal(_tab_bar.tab_count, 1, "tabs after closing tab 1")
	check_equal(_terminals().size(), 1, "terminals after closing tab 1")
	check_equal(await Processes.settle(get_tree(), first_shells), first_shells, "the engine's children after closing tab 1")
	check_equal(Processes.zombies(), [], "zombie children after closing tab 1")
	check(not DirAccess.dir_exists_absolute("/proc/%d" % second_shells[0]),
			"the second tab's shell %d is gone" % second_shells[0])
	# The tab bar's own report shows the remaining terminal, deferred.
	await get_tree().process_frame
	await get_tree().process_frame
	check(first.visible, "the remaining tab's terminal is shown")
	check(not first.is_exited(), "the remaining tab's shell still runs")

	var first_id := first.get_instance_id()
	_strip.call("on_tab_close", 0)
	check(not is_instance_id_valid(first_id), "closing tab 0 freed its terminal")
	check_equal(_tab_bar.tab_count, 0, "tabs after closing both")
	check_equal(_terminals().size(), 0, "terminals after closing both")
	check_equal(await Processes.settle(get_tree(), []), [], "the engine's children after closing both tabs")
	check_equal(Processes.zombies(), [], "zombie children after closing both tabs")
	var empty_state := _empty_state()
	check(empty_state != null and empty_state.visible, "the empty state is shown")


## The strip outside the editor's main screen: the bottom panel's.
func _bottom_strip() -> Control:
	for strip in get_tree().root.find_children("*", "TerminalTabs", true, false):
		if strip.get_parent() != EditorInterface.get_editor_main_screen():
			return strip
	return null


func _terminals() -> Array:
	return _area.get_children().filter(func(child): return child.is_class("Terminal"))


## The container whose label says that no terminal is open.
func _empty_state() -> Control:
	for label in _strip.find_children("*", "Label", true, false):
		if label.text == "No open terminals":
			return label.get_parent().get_parent()
	return null


## The X screen cropped to the strip: the editor window fills the screen from its corner.
func _picture_of_strip(file_name: String) -> void:
	var screen := await screen_capture(file_name + "-screen")
	if not check(screen != null, "a picture of the screen"):
		return
	var rect := Rect2i(_strip.get_global_rect()).intersection(Rect2i(Vector2i.ZERO, screen.get_size()))
	if not check(rect.size.x > 200 and rect.size.y > 100, "the strip's area on the screen (%s)" % str(rect)):
		return
	var picture := screen.get_region(rect)
	var path := screenshot_dir.path_join(file_name + ".png")
	check_equal(picture.save_png(path), OK, "the strip's picture saved")
	print("REALENGINE SCREENSHOT: " + path)
	# The terminal's rows: its background and the text drawn on it.
	var terminal_rect := Rect2i(_terminals()[1].get_global_rect()).intersection(rect)
	check(_colours_in(screen.get_region(terminal_rect)) >= 3, "the shown terminal drew text")


func _colours_in(image: Image) -> int:
	var seen := {}
	for y in range(0, image.get_height(), 3):
		for x in range(0, image.get_width(), 3):
			seen[image.get_pixel(x, y).to_rgba32()] = true
	return seen.size()


func _wait_for_tab_title(tab: int, title: String) -> bool:
	var deadline := Time.get_ticks_msec() + 10000
	while Time.get_ticks_msec() < deadline:
		if _tab_bar.get_tab_title(tab) == title:
			return true
		await get_tree().process_frame
	return false
