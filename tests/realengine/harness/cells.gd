@tool
extends RefCounted
## The pixels of a grid of cells in a picture of a Terminal: cell (col, row) has its top-left
## corner at origin + (col, row) * cell.

const Harness := preload("res://realengine/harness/realengine_test.gd")

var image: Image
var origin: Vector2i
var cell: Vector2i
var background: Color
## How far (color_distance of the harness) a pixel must lie from the background to count as ink.
var ink_threshold := 0.15


func _init(p_image: Image, p_origin: Vector2i, p_cell: Vector2i, p_background: Color) -> void:
	image = p_image
	origin = p_origin
	cell = p_cell
	background = p_background


## The pixel (x, y) of the cell; x may run on into the cells after it.
func pixel(col: int, row: int, x: int, y: int) -> Color:
	return image.get_pixel(origin.x + col * cell.x + x, origin.y + row * cell.y + y)


## Whether the pixel differs visibly from the background.
func ink(col: int, row: int, x: int, y: int) -> bool:
	return Harness.color_distance(pixel(col, row, x, y), background) > ink_threshold


## Whether any pixel of the cell is ink.
func has_ink(col: int, row: int) -> bool:
	for y in cell.y:
		for x in cell.x:
			if ink(col, row, x, y):
				return true
	return false


func ink_count(col: int, row: int) -> int:
	return inked(col, row).size()


## The inked pixels of a cell, as offsets from its corner.
func inked(col: int, row: int) -> Array:
	var found := []
	for y in cell.y:
		for x in cell.x:
			if ink(col, row, x, y):
				found.append(Vector2i(x, y))
	return found


## The box around the ink of `cells` cells from (col, row), relative to the first cell's corner;
## an empty box when there is none.
func ink_box(col: int, row: int, cells := 1) -> Rect2i:
	var box := Rect2i()
	var found := false
	for y in cell.y:
		for x in cells * cell.x:
			if ink(col, row, x, y):
				box = box.expand(Vector2i(x, y)) if found else Rect2i(x, y, 0, 0)
				found = true
	return Rect2i(box.position, box.size + Vector2i.ONE) if found else Rect2i()
