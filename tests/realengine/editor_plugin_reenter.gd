# realengine: mode=editor quit-after=100000 timeout=180
@tool
extends "res://realengine/harness/realengine_test.gd"
## The plug-in leaves the editor's tree and enters it again, twice, as a node does when it is
## removed and added back: no engine error on either side (the harness fails on any), while
## it is out no handler of it stays connected, and back in each of its three handlers (the
## viewport's focus changes, its own saved scenes, the editor settings' changes) is connected
## once. Back in the tree it works as before: a bottom-panel strip, and the sync switch of the
## editor settings adds and removes its sync node.

const SYNC_KEY := "corvane/terminal/sync_external_changes"

var _viewport: Viewport


func run_test() -> void:
	var panels := get_tree().root.find_children("*", "TerminalPanel", true, false)
	if not check_equal(panels.size(), 1, "TerminalPanel plug-ins in the editor"):
		return
	var panel: Node = panels[0]
	var parent := panel.get_parent()
	_viewport = panel.get_viewport()
	check_equal(_handler_connections(panel), [1, 1, 1], "connections after the editor started")

	for round in 2:
		parent.remove_child(panel)
		await get_tree().process_frame
		check_equal(_handler_connections(panel), [0, 0, 0], "round %d: connections while out of the tree" % round)
		check(_strips().is_empty(), "round %d: the strips went with the plug-in" % round)

		parent.add_child(panel)
		await get_tree().process_frame
		await get_tree().process_frame
		check_equal(_handler_connections(panel), [1, 1, 1], "round %d: connections back in the tree" % round)
		check_equal(_strips().size(), 2, "round %d: bottom-panel and main-screen strips again" % round)

	# The settings' handler runs once per change: the sync node follows the switch.
	var settings := EditorInterface.get_editor_settings()
	settings.set_setting(SYNC_KEY, true)
	await get_tree().process_frame
	await get_tree().process_frame
	check_equal(_sync_nodes(panel), 1, "sync nodes with the switch on")
	settings.set_setting(SYNC_KEY, false)
	await get_tree().process_frame
	await get_tree().process_frame
	check_equal(_sync_nodes(panel), 0, "sync nodes with the switch off")


## How many connections reach the plug-in's handlers, in the order: the viewport's focus
## changes, its own scene_saved, the editor settings' settings_changed.
func _handler_connections(panel: Node) -> Array:
	return [
		_connections_to(_viewport, "gui_focus_changed", panel, "on_focus_changed"),
		_connections_to(panel, "scene_saved", panel, "on_scene_saved"),
		_connections_to(EditorInterface.get_editor_settings(), "settings_changed", panel, "on_editor_settings_changed"),
	]


func _connections_to(source: Object, signal_name: String, target: Object, method: String) -> int:
	var count := 0
	for connection in source.get_signal_connection_list(signal_name):
		var callable: Callable = connection["callable"]
		if callable.get_object() == target and callable.get_method() == method:
			count += 1
	return count


func _strips() -> Array[Node]:
	return get_tree().root.find_children("*", "TerminalTabs", true, false)


func _sync_nodes(panel: Node) -> int:
	return panel.get_children().filter(func(child): return child.get_class() == "SyncNode").size()
