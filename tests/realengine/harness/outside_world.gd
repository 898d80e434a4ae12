@tool
extends RefCounted
## What the sync tests need from outside the engine: files written by another process (with
## modification times of their own), the process's threads as /proc lists them, and the
## add-on's internal SyncNode.

## The name the add-on's file watcher gives its thread.
const WATCHER_THREAD := "corvane-watch"

static var _seconds_ahead := 0


## Writes text to a project file from another process (sh and cat), and sets the file's
## modification time a few seconds ahead of the last such write: the editor compares file
## times in whole seconds, so every write must be a second of its own for it to notice.
static func write_from_outside(res_path: String, text: String) -> bool:
	var source := OS.get_user_data_dir().path_join("outside-%d.txt" % _seconds_ahead)
	var file := FileAccess.open(source, FileAccess.WRITE)
	file.store_string(text)
	file.close()
	_seconds_ahead += 2
	var target := ProjectSettings.globalize_path(res_path)
	var script := "mkdir -p \"$(dirname \"$2\")\" && cat \"$1\" > \"$2\" && touch -d @$(( $(date +%s) + $3 )) \"$2\""
	var helper := OS.get_user_data_dir().path_join("outside.sh")
	file = FileAccess.open(helper, FileAccess.WRITE)
	file.store_string(script + "\n")
	file.close()
	# The script is passed as a file: the engine quotes arguments it hands to the shell.
	return OS.execute("sh", [helper, source, target, str(_seconds_ahead)]) == 0


## The names of this process's threads, one entry per thread (/proc/self/task/*/comm).
static func thread_names() -> PackedStringArray:
	var names := PackedStringArray()
	for task in DirAccess.get_directories_at("/proc/self/task"):
		# /proc files report no length: read a line rather than the whole file.
		var file := FileAccess.open("/proc/self/task/%s/comm" % task, FileAccess.READ)
		if file != null:
			names.append(file.get_line())
	return names


static func watcher_threads() -> int:
	return thread_names().count(WATCHER_THREAD)


## A new SyncNode. The class is internal (the add-on's editor plug-in makes it): a test that
## makes one names it in its header (expose=SyncNode), and the shim registers it exposed.
static func make_sync_node() -> Node:
	return ClassDB.instantiate("SyncNode") if ClassDB.can_instantiate("SyncNode") else null
