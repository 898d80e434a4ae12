# realengine: mode=project
extends "res://realengine/harness/realengine_test.gd"
## Terminal's properties, methods and signals as the engine lists them, in registration
## order, and the defaults the engine reads from a new instance.

const USAGE_DEFAULT := PROPERTY_USAGE_DEFAULT
const FLAGS_NORMAL := METHOD_FLAG_NORMAL
const FLAGS_CONST := METHOD_FLAG_NORMAL | METHOD_FLAG_CONST

const PROPERTIES := [
	# name, type, hint, hint string, default
	["font_size", TYPE_INT, PROPERTY_HINT_NONE, "", 14],
	["ligatures", TYPE_BOOL, PROPERTY_HINT_NONE, "", true],
	["scrollback", TYPE_INT, PROPERTY_HINT_NONE, "", 1000],
	["shell", TYPE_STRING, PROPERTY_HINT_NONE, "", ""],
	["working_directory", TYPE_STRING, PROPERTY_HINT_NONE, "", ""],
	["login_shell", TYPE_BOOL, PROPERTY_HINT_NONE, "", true],
	["color_scheme", TYPE_INT, PROPERTY_HINT_ENUM, "Auto,Dark,Light", 0],
	["run_in_editor", TYPE_BOOL, PROPERTY_HINT_NONE, "", false],
]


func run_test() -> void:
	_check_properties()
	_check_methods()
	_check_signals()


func _check_properties() -> void:
	var listed := ClassDB.class_get_property_list("Terminal", true)
	check_equal(listed.map(func(p): return p.name), PROPERTIES.map(func(p): return p[0]), "property names in order")
	var terminal: Object = ClassDB.instantiate("Terminal")
	for i in mini(listed.size(), PROPERTIES.size()):
		var property: Dictionary = listed[i]
		var row: Array = PROPERTIES[i]
		var name: String = row[0]
		check_equal(property.type, row[1], name + " type")
		check_equal(property.hint, row[2], name + " hint")
		check_equal(property.hint_string, row[3], name + " hint string")
		check_equal(property.usage, USAGE_DEFAULT, name + " usage")
		check_equal(String(property.class_name), "", name + " class name")
		check_equal(ClassDB.class_get_property_default_value("Terminal", name), row[4], name + " default")
		check_equal(terminal.get(name), row[4], name + " of a new Terminal")
		check_equal(String(ClassDB.class_get_property_getter("Terminal", name)), "get_" + name, name + " getter")
		check_equal(String(ClassDB.class_get_property_setter("Terminal", name)), "set_" + name, name + " setter")
	terminal.free()


func _expected_methods() -> Array:
	# name, flags, [argument name, type], result type
	var methods := [
		["is_exited", FLAGS_CONST, [], TYPE_BOOL],
		["on_editor_settings_changed", FLAGS_NORMAL, [], TYPE_NIL],
	]
	for row in PROPERTIES:
		methods.append(["get_" + row[0], FLAGS_CONST, [], row[1]])
		methods.append(["set_" + row[0], FLAGS_NORMAL, [[row[0], row[1]]], TYPE_NIL])
	return methods


func _check_methods() -> void:
	var listed := ClassDB.class_get_method_list("Terminal", true)
	var expected := _expected_methods()
	check_equal(listed.map(func(m): return m.name), expected.map(func(m): return m[0]), "method names in order")
	for i in mini(listed.size(), expected.size()):
		var method: Dictionary = listed[i]
		var row: Array = expected[i]
		var name: String = row[0]
		check_equal(method.flags, row[1], name + " flags")
		check_equal(method.default_args, [], name + " default arguments")
		check_equal(method.return.type, row[3], name + " result type")
		check_equal(method.return.usage, USAGE_DEFAULT, name + " result usage")
		check_equal(method.args.map(func(a): return [a.name, a.type]), row[2], name + " arguments")
		for argument in method.args:
			check_equal([argument.hint, argument.hint_string, argument.usage], [PROPERTY_HINT_NONE, "", USAGE_DEFAULT],
					name + " argument hint, hint string and usage")


func _check_signals() -> void:
	var listed := ClassDB.class_get_signal_list("Terminal", true)
	var expected := [
		["title_changed", [["title", TYPE_STRING]]],
		["bell", []],
		["exited", [["code", TYPE_INT]]],
	]
	check_equal(listed.map(func(s): return s.name), expected.map(func(s): return s[0]), "signal names in order")
	for i in mini(listed.size(), expected.size()):
		check_equal(listed[i].args.map(func(a): return [a.name, a.type]), expected[i][1], expected[i][0] + " arguments")
