@tool
extends RefCounted
## Input for the window of a project-mode test: events pushed through the engine's input, and
## real X input through xdotool for the tests that run on a display; and the Terminal that
## fills the window, as scripts/demo opens it.


## Presses or releases the left mouse button at a point of the window.
static func left_button(at: Vector2, pressed: bool) -> void:
	var event := InputEventMouseButton.new()
	event.button_index = MOUSE_BUTTON_LEFT
	event.pressed = pressed
	event.position = at
	event.global_position = at
	event.button_mask = MOUSE_BUTTON_MASK_LEFT if pressed else 0
	Input.parse_input_event(event)


## Presses a key with Meta held (Meta+C copies in a Terminal, Meta+V pastes) and delivers it.
static func press_with_meta(keycode: Key, unicode: int) -> void:
	var event := InputEventKey.new()
	event.pressed = true
	event.keycode = keycode
	event.unicode = unicode
	event.meta_pressed = true
	Input.parse_input_event(event)
	Input.flush_buffered_events()


## A Terminal running bash (not as a login shell) with colour scheme 1, as large as the
## parent's viewport, added to the parent.
static func add_window_terminal(parent: Node) -> Control:
	var terminal: Control = ClassDB.instantiate("Terminal")
	terminal.shell = "/bin/bash"
	terminal.login_shell = false
	terminal.color_scheme = 1
	terminal.size = parent.get_viewport().get_visible_rect().size
	parent.add_child(terminal)
	return terminal


## Runs xdotool on the engine's X display; true when it succeeded.
static func xdotool(arguments: PackedStringArray) -> bool:
	var output := []
	var status := OS.execute("xdotool", arguments, output, true)
	if status != 0:
		print("xdotool %s: status %d: %s" % [" ".join(arguments), status, " ".join(output).strip_edges()])
	return status == 0


## Gives the engine's window the keyboard focus through xdotool; true when xdotool succeeded.
static func focus_window() -> bool:
	var window := DisplayServer.window_get_native_handle(DisplayServer.WINDOW_HANDLE)
	return xdotool(["windowfocus", "--sync", str(window)])
