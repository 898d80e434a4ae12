@tool
extends RefCounted
## Keys for the editor, as the keyboard would give them, and the waits around them: used by
## the editor-mode tests and by the editor demo.
##
## Events are handed to the editor window itself: under Xvfb without a window manager the
## window never has the keyboard focus, so events that the display server routes by focus
## would not arrive.


## Presses and releases a key in the window.
static func send_key(window: Window, keycode: Key, unicode: int, ctrl := false) -> void:
	for pressed in [true, false]:
		var event := InputEventKey.new()
		event.keycode = keycode
		event.unicode = unicode if pressed else 0
		event.ctrl_pressed = ctrl
		event.pressed = pressed
		window.push_input(event)


## Types the text, a key per character; "\n" is the Enter key.
static func type_text(window: Window, text: String) -> void:
	for c in text:
		if c == "\n":
			send_key(window, KEY_ENTER, 0)
			continue
		var code := c.unicode_at(0)
		# Printable ASCII keys have the key code of their upper-case character.
		var keycode: int = c.to_upper().unicode_at(0) if code < 128 else KEY_NONE
		send_key(window, keycode, code)


## Waits until the editor lets keys through: while a progress dialog runs (the editor scans
## the project, for one, when a shell starts in it) the editor takes every key itself.
## False when it still does after the frames.
static func wait_for_editor_keys(tree: SceneTree, frames := 3000) -> bool:
	var editor_node: Node = tree.root.find_children("*", "EditorNode", true, false)[0]
	for i in frames:
		if not editor_node.is_processing_input():
			return true
		await tree.process_frame
	return not editor_node.is_processing_input()


## Waits until a Terminal inside the node has the keyboard focus; that terminal, or null.
static func wait_for_focused_terminal(tree: SceneTree, inside: Node, frames := 600) -> Control:
	for i in frames:
		await tree.process_frame
		var focus := tree.root.gui_get_focus_owner()
		if focus != null and focus.is_class("Terminal") and inside.is_ancestor_of(focus):
			return focus
	return null
