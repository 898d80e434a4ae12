# realengine: mode=project display=xvfb timeout=180
extends "res://realengine/harness/realengine_test.gd"
## A Terminal in a window rendered with OpenGL under Xvfb, and a screenshot of it taken
## from inside the engine: the picture has the window's size and shows the scene.

const BACKGROUND := Color(0.2, 0.4, 0.6)
const MARK := Color(0.9, 0.1, 0.1)
const MARK_RECT := Rect2(300, 200, 40, 30)


func run_test() -> void:
	check(DisplayServer.get_name() != "headless", "runs with a display (%s)" % DisplayServer.get_name())
	var background := ColorRect.new()
	background.color = BACKGROUND
	background.set_anchors_preset(Control.PRESET_FULL_RECT)
	add_child(background)
	var mark := ColorRect.new()
	mark.color = MARK
	mark.position = MARK_RECT.position
	mark.size = MARK_RECT.size
	add_child(mark)
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.size = Vector2(200, 100)
	add_child(terminal)
	for i in 3:
		await get_tree().process_frame

	var image := await screenshot("terminal_window")
	var window_size := get_viewport().get_visible_rect().size
	check_equal(Vector2(image.get_size()), window_size, "picture size")
	var sample := image.get_pixel(image.get_width() - 10, image.get_height() - 10)
	check(_close(sample, BACKGROUND), "the background shows in the picture (got %s)" % sample)
	var inside := image.get_pixelv(Vector2i(MARK_RECT.get_center()))
	check(_close(inside, MARK), "the mark shows where it was placed (got %s)" % inside)
	var beside := image.get_pixelv(Vector2i(MARK_RECT.end) + Vector2i(5, 5))
	check(_close(beside, BACKGROUND), "the background shows beside the mark (got %s)" % beside)
	check(FileAccess.file_exists(screenshot_dir.path_join("terminal_window.png")), "the picture is on disk")
	terminal.free()


## Within the rounding of an 8-bit picture.
func _close(a: Color, b: Color) -> bool:
	return absf(a.r - b.r) < 0.02 and absf(a.g - b.g) < 0.02 and absf(a.b - b.b) < 0.02
