# realengine: mode=editor timeout=120 expose=SyncNode
@tool
extends "res://realengine/harness/realengine_test.gd"
## A SyncNode in the running editor watches the project: its watcher thread starts with it, a
## file that another process writes reaches the editor's file system through the node's
## rescan (which the headless editor, never focused, makes on no account of its own), and
## freeing the node ends the thread.

const Outside := preload("res://realengine/harness/outside_world.gd")


func run_test() -> void:
	var file_system := EditorInterface.get_resource_filesystem()
	await _scan_settled(file_system)
	var threads_before := Outside.thread_names().size()
	check_equal(Outside.watcher_threads(), 0, "watcher threads before the node")

	# Without the node the editor does not see what is written from outside.
	check(Outside.write_from_outside("res://outside/unseen.gd", "extends Node\n"), "first outside write")
	await _frames(30)
	check_equal(file_system.get_file_type("res://outside/unseen.gd"), "", "a file the editor has not seen")

	var node := Outside.make_sync_node()
	if not check(node != null, "a SyncNode made from a scene"):
		return
	check_equal(node.get_class(), "SyncNode", "its class")
	add_child(node)
	check(node.is_processing(), "the node processes every frame")
	check(await _until(func(): return Outside.watcher_threads() == 1, 200), "one watcher thread runs")
	check_equal(Outside.thread_names().size(), threads_before + 1, "threads with the node")

	check(Outside.write_from_outside("res://outside/seen.gd", "extends Node\n"), "second outside write")
	check(await _until(func(): return file_system.get_file_type("res://outside/seen.gd") == "GDScript", 600),
			"the editor's file system knows the file written from outside")
	check_equal(file_system.get_file_type("res://outside/unseen.gd"), "GDScript",
			"the rescan found the earlier file too")

	node.free()
	await _scan_settled(file_system)
	check_equal(Outside.watcher_threads(), 0, "watcher threads after the node was freed")
	check_equal(Outside.thread_names().size(), threads_before, "threads after the node was freed")


func _frames(count: int) -> void:
	for i in count:
		await get_tree().process_frame


## Waits up to `frames` frames for the condition; true when it held.
func _until(condition: Callable, frames: int) -> bool:
	for i in frames:
		if condition.call():
			return true
		await get_tree().process_frame
	return condition.call()


func _scan_settled(file_system: EditorFileSystem) -> void:
	await _frames(2)
	while file_system.is_scanning():
		await get_tree().process_frame
