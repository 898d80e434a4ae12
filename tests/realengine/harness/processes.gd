@tool
extends RefCounted
## The engine process as /proc shows it: its children (the terminals' shells) with their
## states, and its open descriptors.


## Process id to process state ("S", "R", "Z", ...) of every child of this engine, in order of
## process id, zombies included.
static func engine_children() -> Dictionary:
	var mine := OS.get_process_id()
	var found := {}
	for entry in DirAccess.get_directories_at("/proc"):
		if not entry.is_valid_int():
			continue
		# /proc files report no length: read a line rather than the whole file.
		var file := FileAccess.open("/proc/%s/stat" % entry, FileAccess.READ)
		if file == null:
			continue
		var stat := file.get_line()
		# "pid (comm) state ppid ...": the command may hold spaces, so read after the last ")".
		var fields := stat.substr(stat.rfind(")") + 2).split(" ")
		if fields.size() > 1 and fields[1].to_int() == mine:
			found[entry.to_int()] = fields[0]
	found.sort()
	return found


## Process ids of the children of this engine, in order.
static func engine_child_ids() -> Array:
	return engine_children().keys()


## Children of this engine that have exited without being reaped.
static func zombies() -> Array:
	var children := engine_children()
	return children.keys().filter(func(pid): return children[pid] == "Z")


## How many descriptors the engine process holds open.
static func open_descriptors() -> int:
	return DirAccess.get_files_at("/proc/self/fd").size() + DirAccess.get_directories_at("/proc/self/fd").size()


## Waits, frame by frame, until the engine's children are `expected` (in order of process id) or
## `ms` milliseconds have passed, and answers them. A freed terminal hangs its shell up at once;
## the add-on reaps it off the main thread, killing it when it has not exited some 200 ms later.
static func settle(tree: SceneTree, expected: Array, ms := 3000) -> Array:
	var deadline := Time.get_ticks_msec() + ms
	while engine_child_ids() != expected and Time.get_ticks_msec() < deadline:
		await tree.process_frame
	return engine_child_ids()
