# realengine: mode=project
extends "res://realengine/harness/realengine_test.gd"
## What GDScript sees when it hands Terminal a value that does not fit: the engine prints
## the add-on's error line and the call changes nothing. A refused method call also ends
## the calling GDScript function, since the engine does not know the add-on's error code.

const FAILED := "[corvane] function call failed: Terminal::"
const INVALID_CALL := "Invalid call error code 1337"
const SET_REFUSED := "Invalid assignment of property or key"


func run_test() -> void:
	_check_refused_calls()
	_check_refused_property_sets()
	_check_accepted_values()


func _fresh_terminal() -> Object:
	var terminal: Object = ClassDB.instantiate("Terminal")
	# Values away from the defaults, so that a refusal that stored a default would show.
	terminal.font_size = 21
	terminal.scrollback = 77
	terminal.shell = "/bin/sh"
	terminal.color_scheme = 2
	terminal.ligatures = false
	return terminal


func _check_refused_calls() -> void:
	var terminal := _fresh_terminal()
	var cases := [
		# the call, the add-on's error, the property it must leave alone
		[func(t): t.set_font_size(3000000000),
				"set_font_size(): argument 0 (int): value 3000000000 does not fit a signed 32-bit integer", "font_size"],
		[func(t): t.set_font_size(-2147483649),
				"set_font_size(): argument 0 (int): value -2147483649 does not fit a signed 32-bit integer", "font_size"],
		# The engine converts a float too large for an int to the lowest 64-bit value.
		[func(t): t.set_font_size(1e300),
				"set_font_size(): argument 0 (int): value -9223372036854775808 does not fit a signed 32-bit integer",
				"font_size"],
		[func(t): t.set_scrollback(-1),
				"set_scrollback(): argument 0 (int): value -1 does not fit an unsigned 32-bit integer", "scrollback"],
		[func(t): t.set_scrollback(4294967296),
				"set_scrollback(): argument 0 (int): value 4294967296 does not fit an unsigned 32-bit integer", "scrollback"],
		[func(t): t.set_shell([1, 2]), "set_shell(): argument 0 (String): cannot convert Array to String", "shell"],
		[func(t): t.set_shell(5), "set_shell(): argument 0 (String): cannot convert int to String", "shell"],
		[func(t): t.set_color_scheme("1"), "set_color_scheme(): argument 0 (int): cannot convert String to int",
				"color_scheme"],
		[func(t): t.set_ligatures("true"), "set_ligatures(): argument 0 (bool): cannot convert String to bool",
				"ligatures"],
		[func(t): t.set_font_size(), "set_font_size(): function has 1 parameter, but received 0 arguments",
				"font_size"],
		[func(t): t.get_font_size(1), "get_font_size(): function has 0 parameters, but received 1 argument",
				"font_size"],
		[func(t): t.is_exited(true), "is_exited(): function has 0 parameters, but received 1 argument", "font_size"],
	]
	for row in cases:
		var property: String = row[2]
		var before: Variant = terminal.get(property)
		var what: String = row[1]
		expect_errors([FAILED + row[1], INVALID_CALL], row[0].bind(terminal), what)
		check_equal(terminal.get(property), before, what + " leaves " + property)
	terminal.free()


func _check_refused_property_sets() -> void:
	var terminal := _fresh_terminal()
	# Object.set() reports nothing back; the add-on's line is the only error.
	expect_errors([FAILED + "set_font_size(): argument 0 (int): value 3000000000 does not fit a signed 32-bit integer"],
			func(): terminal.set("font_size", 3000000000), "set(\"font_size\", 3000000000)")
	check_equal(terminal.font_size, 21, "a refused set() leaves font_size")
	# An assignment in GDScript checks the outcome and stops the function.
	expect_errors([FAILED + "set_scrollback(): argument 0 (int): value -1 does not fit an unsigned 32-bit integer", SET_REFUSED],
			func(): terminal.scrollback = -1, "scrollback = -1")
	check_equal(terminal.scrollback, 77, "a refused assignment leaves scrollback")
	terminal.free()


func _check_accepted_values() -> void:
	var terminal := _fresh_terminal()
	var cases := [
		# property, value given, value stored
		["font_size", 200, 200],  # only the start-up limits the size it uses
		["font_size", -2147483648, -2147483648],
		["font_size", 2.9, 2],  # the engine's strict conversion truncates
		["font_size", true, 1],
		["scrollback", 4294967295, 4294967295],
		["scrollback", 0, 0],
		["color_scheme", 5, 5],  # the hint names three values; the field takes any
		["shell", &"/bin/zsh", "/bin/zsh"],
		["working_directory", NodePath("/tmp"), "/tmp"],
		["ligatures", 1, true],
		["login_shell", 0.0, false],
		["run_in_editor", true, true],
	]
	for row in cases:
		var what := "%s = %s" % [row[0], var_to_str(row[1])]
		expect_errors([], func(): terminal.set(row[0], row[1]), what)
		check_equal(terminal.get(row[0]), row[2], what + " stores")
	# The setters do nothing but store: a Terminal outside the tree stays unstarted.
	check(terminal.is_exited(), "setting properties starts nothing")
	terminal.free()
