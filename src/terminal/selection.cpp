/*
 * Turns pointer positions into grid cells and hands them to the emulator's selection gesture
 * tracker, which works out the selection. Press, drag and autoscroll each fill a reusable request
 * held in the InputState with options, then apply it: a resulting selection is set on the
 * terminal, and a "no value" result clears it. Release only passes the final cell to the tracker
 * and leaves the selection as it is. The tracker in `p_input.selection` is shared by every call,
 * so one gesture carries over from a press through drags and autoscroll ticks to its release.
 */
#include "terminal/selection.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "terminal/emulator_ops.h"

namespace corvane {

namespace {

// One axis: the cell under the pointer, counted from the inset, clamped to 0..p_max.
uint32_t cell_along(float p_position, uint32_t p_inset, uint32_t p_cell, uint32_t p_max) {
	// The negated test also sends a NaN position to cell 0, as well as any position on or left of
	// the inset.
	const double position = p_position;
	if (!(position > static_cast<double>(p_inset))) {
		return 0;
	}
	// The max keeps a zero cell size from dividing by zero. Example: position 25, inset 5, cell 10
	// gives 2.0, so cell 2; position 1000 with p_max 79 clamps to 79.
	const double cell = (position - p_inset) / std::max<uint32_t>(p_cell, 1);
	return static_cast<uint32_t>(std::clamp(cell, 0.0, static_cast<double>(p_max)));
}

// Resolves a viewport cell to the emulator's grid reference. It yields nullopt when the emulator
// refuses the point, and press and drag then do nothing.
std::optional<GhosttyGridRef> grid_ref_at(GhosttyTerminal p_terminal, CellPoint p_cell) {
	GhosttyPoint point{};
	point.tag = GHOSTTY_POINT_TAG_VIEWPORT;
	point.value.coordinate = GhosttyPointCoordinate{ p_cell.col, p_cell.row };
	GhosttyGridRef ref{};
	ref.size = sizeof(ref);
	if (ghostty_terminal_grid_ref(p_terminal, point, &ref) != GHOSTTY_SUCCESS) {
		return std::nullopt;
	}
	return ref;
}

// True only on success. Callers chain these calls so that the first failing option stops the
// request before it is applied.
bool set_option(
		GhosttySelectionGestureEvent p_request, GhosttySelectionGestureEventOption p_option, const void *p_value) {
	return ghostty_selection_gesture_event_set(p_request, p_option, p_value) == GHOSTTY_SUCCESS;
}

GhosttySurfacePosition surface_position(Pointer p_pointer) {
	return GhosttySurfacePosition{ p_pointer.x, p_pointer.y };
}

// What the tracker needs to tell a drag beyond the grid: the emulator refuses a zero in the
// columns, the cell width or the height.
GhosttySelectionGestureGeometry gesture_geometry(GhosttyTerminal p_terminal, const MouseGeometry &p_geometry) {
	GhosttySelectionGestureGeometry geometry{};
	geometry.columns = std::max<uint32_t>(grid_columns(p_terminal), 1);
	geometry.cell_width = std::max<uint32_t>(p_geometry.cell_width, 1);
	geometry.padding_left = p_geometry.inset;
	geometry.screen_height = std::max<uint32_t>(p_geometry.height, 1);
	return geometry;
}

// Applies the request and puts what it yields into the terminal: a selection, or none
// (clears it). An error changes nothing.
void apply_request(InputState &p_input, GhosttyTerminal p_terminal, GhosttySelectionGestureEvent p_request) {
	GhosttySelection selection{};
	selection.size = sizeof(selection);
	const GhosttyResult code =
			ghostty_selection_gesture_event(p_input.selection.get(), p_terminal, p_request, &selection);
	if (code == GHOSTTY_SUCCESS) {
		set_selection(p_terminal, selection);
	} else if (code == GHOSTTY_NO_VALUE) {
		clear_selection(p_terminal);
	}
}

} // namespace

CellPoint pointer_to_cell(GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer) {
	const uint16_t cols = grid_columns(p_terminal);
	const uint16_t rows = grid_rows(p_terminal);
	// An empty grid gives a maximum of 0, so the pointer maps to cell 0 rather than to a
	// wrapped-around unsigned value.
	const uint32_t max_col = cols > 0 ? cols - 1u : 0u;
	const uint32_t max_row = rows > 0 ? rows - 1u : 0u;
	CellPoint cell;
	// The narrowing cast cannot lose anything, because cell_along already clamped the value to at
	// most cols - 1.
	cell.col = static_cast<uint16_t>(cell_along(p_pointer.x, p_geometry.inset, p_geometry.cell_width, max_col));
	cell.row = cell_along(p_pointer.y, p_geometry.inset, p_geometry.cell_height, max_row);
	return cell;
}

void selection_press(
		InputState &p_input, GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer) {
	const std::optional<GhosttyGridRef> ref =
			grid_ref_at(p_terminal, pointer_to_cell(p_terminal, p_geometry, p_pointer));
	if (!ref) {
		return;
	}
	const GhosttySelectionGestureEvent press = p_input.press.get();
	// Presses further apart than a cell do not count as one multi-click.
	const double repeat_distance = p_geometry.cell_width;
	// The press time is counted in nanoseconds from the InputState's creation, so all presses
	// share one time base.
	const uint64_t time_ns = nanoseconds_between(p_input.created, read_press_clock());
	const GhosttySurfacePosition position = surface_position(p_pointer);
	// If any option fails, the press is dropped entirely and the terminal keeps whatever selection
	// it had.
	if (!set_option(press, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_DISTANCE, &repeat_distance) ||
			!set_option(press, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_TIME_NS, &time_ns) ||
			!set_option(press, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION, &position) ||
			!set_option(press, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, &*ref)) {
		return;
	}
	apply_request(p_input, p_terminal, press);
}

void selection_drag(InputState &p_input, GhosttyTerminal p_terminal, bool p_rectangle, const MouseGeometry &p_geometry,
		Pointer p_pointer) {
	const std::optional<GhosttyGridRef> ref =
			grid_ref_at(p_terminal, pointer_to_cell(p_terminal, p_geometry, p_pointer));
	if (!ref) {
		return;
	}
	const GhosttySelectionGestureEvent drag = p_input.drag.get();
	const GhosttySurfacePosition position = surface_position(p_pointer);
	// The reference is clamped to the grid, while the position keeps the raw pointer coordinates.
	// The geometry lets the tracker place a pointer that lies outside the grid.
	const GhosttySelectionGestureGeometry geometry = gesture_geometry(p_terminal, p_geometry);
	if (!set_option(drag, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_RECTANGLE, &p_rectangle) ||
			!set_option(drag, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION, &position) ||
			!set_option(drag, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, &*ref) ||
			!set_option(drag, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_GEOMETRY, &geometry)) {
		return;
	}
	apply_request(p_input, p_terminal, drag);
}

void selection_release(
		InputState &p_input, GhosttyTerminal p_terminal, const MouseGeometry &p_geometry, Pointer p_pointer) {
	const std::optional<GhosttyGridRef> ref =
			grid_ref_at(p_terminal, pointer_to_cell(p_terminal, p_geometry, p_pointer));
	const GhosttySelectionGestureEvent release = p_input.release.get();
	// Null clears the option: the release then lies on no cell.
	if (!set_option(release, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, ref ? &*ref : nullptr)) {
		return;
	}
	// A release yields no selection; the terminal keeps the one the drag made.
	ghostty_selection_gesture_event(p_input.selection.get(), p_terminal, release, nullptr);
}

// Asks the tracker whether the current drag wants to scroll. The answer is false on a read error
// or when there is no direction. It is true for up or down, even when a tick option could not be
// set and nothing was applied.
bool selection_autoscroll(InputState &p_input, GhosttyTerminal p_terminal, bool p_rectangle,
		const MouseGeometry &p_geometry, Pointer p_pointer) {
	GhosttySelectionGestureAutoscroll direction = GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_NONE;
	if (ghostty_selection_gesture_get(p_input.selection.get(), p_terminal, GHOSTTY_SELECTION_GESTURE_DATA_AUTOSCROLL,
				&direction) != GHOSTTY_SUCCESS) {
		return false;
	}
	if (direction != GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_UP &&
			direction != GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_DOWN) {
		return false;
	}
	const CellPoint cell = pointer_to_cell(p_terminal, p_geometry, p_pointer);
	const GhosttySelectionGestureEvent tick = p_input.autoscroll.get();
	const GhosttySurfacePosition position = surface_position(p_pointer);
	// Autoscroll passes the clamped viewport cell itself, not a grid reference as press and drag
	// do.
	const GhosttyPointCoordinate viewport{ cell.col, cell.row };
	const GhosttySelectionGestureGeometry geometry = gesture_geometry(p_terminal, p_geometry);
	if (set_option(tick, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_RECTANGLE, &p_rectangle) &&
			set_option(tick, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION, &position) &&
			set_option(tick, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_VIEWPORT, &viewport) &&
			set_option(tick, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_GEOMETRY, &geometry)) {
		apply_request(p_input, p_terminal, tick);
	}
	return true;
}

} // namespace corvane
