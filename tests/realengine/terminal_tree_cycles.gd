# realengine: mode=project
extends "res://realengine/harness/realengine_test.gd"
## Terminals added to the tree and freed, many times over, in the ways a scene does it:
## freed at once or queued for the end of the frame, alone or inside a container, with or
## without a frame in the tree. The engine must report no error now and no leak at exit.

const CYCLES := 60


func run_test() -> void:
	var ids: Array[int] = []
	for i in CYCLES:
		var terminal: Control = ClassDB.instantiate("Terminal")
		ids.append(terminal.get_instance_id())
		var parent: Node = self
		if i % 3 == 1:
			parent = VBoxContainer.new()
			add_child(parent)
		parent.add_child(terminal)
		if i % 2 == 0:
			await get_tree().process_frame
		check(terminal.is_inside_tree(), "cycle %d: the Terminal is in the tree" % i)
		if parent != self:
			parent.free()
		elif i % 4 == 0:
			terminal.queue_free()
		else:
			terminal.free()
	# Queued frees happen at the end of this frame.
	await get_tree().process_frame
	check_equal(get_child_count(), 0, "children left after the cycles")
	check_equal(ids.filter(func(id): return is_instance_id_valid(id)).size(), 0, "Terminals still alive")

	# Many at once, freed with their parent.
	var box := HBoxContainer.new()
	add_child(box)
	for i in CYCLES:
		box.add_child(ClassDB.instantiate("Terminal"))
	await get_tree().process_frame
	check_equal(box.get_child_count(), CYCLES, "Terminals side by side")
	# In a running project each one started a shell; freeing the box stops them all.
	check(box.get_children().all(func(t): return not t.is_exited()), "Terminals in the tree run their shells")
	box.queue_free()
	await get_tree().process_frame
	check_equal(get_child_count(), 0, "children left after freeing the container")
