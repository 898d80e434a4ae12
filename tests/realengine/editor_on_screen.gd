# realengine: mode=editor display=xvfb timeout=180
@tool
extends "res://realengine/harness/realengine_test.gd"
## The editor with the add-on loaded, drawn with OpenGL under Xvfb, pictured from inside the
## engine and from the X server: both pictures show a drawn editor, not an empty screen.


func run_test() -> void:
	check(DisplayServer.get_name() != "headless", "the editor has a display (%s)" % DisplayServer.get_name())
	for i in 10:
		await get_tree().process_frame
	var window := await screenshot("editor_window")
	check_equal(Vector2(window.get_size()), get_viewport().get_visible_rect().size, "the window picture's size")
	check(_colours(window) >= 8, "the editor's window shows a drawn interface (%d colours)" % _colours(window))
	var screen := await screen_capture("editor_screen")
	if screen != null:
		check_equal(screen.get_size(), Vector2i(1280, 800), "the X screen's size")
		check(_colours(screen) >= 8, "the X screen shows the editor (%d colours)" % _colours(screen))


## The number of distinct colours on a coarse grid of the picture.
func _colours(image: Image) -> int:
	var seen := {}
	for y in range(0, image.get_height(), 16):
		for x in range(0, image.get_width(), 16):
			seen[image.get_pixel(x, y).to_rgba32()] = true
	return seen.size()
