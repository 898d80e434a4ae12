// The pointer on a real emulator: cells under the pointer, mouse reports for a program that
// tracks the mouse, the terminal's own selection with its gestures and autoscroll, the wheel
// and the pan gesture.

#include "terminal/mouse_road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "terminal/clipboard.h"
#include "terminal/emulator_ops.h"
#include "terminal/mouse_geometry.h"
#include "terminal/selection.h"
#include "terminal/wheel.h"

namespace corvane {
namespace {

using test::InputTerminal;
using test::RecordingHost;
using test::visible;

constexpr GhosttyMods SHIFT = GHOSTTY_MODS_SHIFT;
constexpr GhosttyMods ALT = GHOSTTY_MODS_ALT;
// Mouse tracking of button presses (1000), of motion with a button held (1002) or of all
// motion (1003), reported in the SGR format (1006).
constexpr const char *TRACK_BUTTONS = "\x1b[?1000h\x1b[?1006h";
constexpr const char *TRACK_DRAGS = "\x1b[?1002h\x1b[?1006h";
constexpr const char *TRACK_MOTION = "\x1b[?1003h\x1b[?1006h";

MouseButtonInput button(
		int64_t p_index, bool p_pressed, Pointer p_pointer, GhosttyMods p_mods = 0, double p_factor = 1.0) {
	MouseButtonInput input;
	input.index = p_index;
	input.pressed = p_pressed;
	input.pointer = p_pointer;
	input.mods = p_mods;
	input.factor = p_factor;
	return input;
}

MouseMotionInput motion(Pointer p_pointer, int64_t p_mask = 0, GhosttyMods p_mods = 0) {
	MouseMotionInput input;
	input.pointer = p_pointer;
	input.mods = p_mods;
	input.button_mask = p_mask;
	return input;
}

void fill_lines(InputTerminal &p_terminal, int p_count) {
	for (int i = 1; i <= p_count; ++i) {
		p_terminal.feed("line " + std::to_string(i) + (i < p_count ? "\r\n" : ""));
	}
}

// A click: press and release at one point.
void click(InputTerminal &p_terminal, RecordingHost &p_host, Pointer p_at, GhosttyMods p_mods = 0) {
	handle_mouse_button(p_terminal.state(), p_host, button(MOUSE_BUTTON_LEFT, true, p_at, p_mods));
	handle_mouse_button(p_terminal.state(), p_host, button(MOUSE_BUTTON_LEFT, false, p_at, p_mods));
}

TEST(PointerToCell, CountsCellsFromTheInsetAndClampsToTheGrid) {
	InputTerminal terminal(20, 5);
	const MouseGeometry geometry = mouse_geometry(terminal.state());
	struct Case {
		Pointer pointer;
		CellPoint cell;
	};
	const Case cases[] = {
		{ { 0, 0 }, { 0, 0 } },
		{ { 3.9f, 3.9f }, { 0, 0 } }, // inside the inset
		{ { 4, 4 }, { 0, 0 } },
		{ { -50, -50 }, { 0, 0 } },
		{ { 13.9f, 23.9f }, { 0, 0 } },
		{ { 14, 24 }, { 1, 1 } },
		{ { 4 + 3 * 10 + 1, 4 + 2 * 20 + 1 }, { 3, 2 } },
		{ { 203.9f, 103.9f }, { 19, 4 } },
		{ { 5000, 5000 }, { 19, 4 } }, // beyond the last column and row
		{ { 1e30f, 1e30f }, { 19, 4 } },
	};
	for (const Case &c : cases) {
		const CellPoint cell = pointer_to_cell(terminal.emulator(), geometry, c.pointer);
		EXPECT_EQ(cell.col, c.cell.col) << c.pointer.x << "," << c.pointer.y;
		EXPECT_EQ(cell.row, c.cell.row) << c.pointer.x << "," << c.pointer.y;
	}
	// A cell of no width counts as one pixel.
	MouseGeometry flat = geometry;
	flat.cell_width = 0;
	flat.cell_height = 0;
	const CellPoint cell = pointer_to_cell(terminal.emulator(), flat, Pointer{ 4 + 7.5f, 4 + 3.5f });
	EXPECT_EQ(cell.col, 7);
	EXPECT_EQ(cell.row, 3u);
}

TEST(MouseButtons, WithTrackingAClickIsReportedAndSelectsNothing) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("hello");
	terminal.feed(TRACK_BUTTONS);
	const Pointer at = InputTerminal::cell_centre(2, 0);
	EXPECT_TRUE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, at)));
	EXPECT_FALSE(terminal.state().selecting);
	EXPECT_TRUE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, at)));
	EXPECT_EQ(visible(terminal.written()), visible("\x1b[<0;3;1M\x1b[<0;3;1m"));
	EXPECT_FALSE(selection_text(terminal.emulator()).has_value());
	EXPECT_EQ(host.focus_grabs, 1); // the press only
	EXPECT_TRUE(terminal.state().dirty);
}

TEST(MouseButtons, AClickInTheMarginsOrBeyondTheGridReportsTheLastColumnOrRow) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	// The control is 6 pixels wider and 17 taller than the 20 x 5 grid and its 4-pixel margins.
	terminal.state().applied_size = godot::Vector2{ 20 * 10 + 8 + 6, 5 * 20 + 8 + 17 };
	terminal.feed(TRACK_BUTTONS);
	struct Case {
		const char *name;
		Pointer at;
		const char *cell; // column;row, from 1
	};
	const Case cases[] = {
		{ "last column", { 4 + 19 * 10 + 5, 50 }, "20;3" },
		{ "right margin", { 4 + 20 * 10 + 2, 50 }, "20;3" },
		{ "right of the margin", { 4 + 20 * 10 + 4 + 4, 50 }, "20;3" },
		{ "bottom margin", { 55, 4 + 5 * 20 + 2 }, "6;5" },
		{ "below the margin", { 55, 4 + 5 * 20 + 4 + 14 }, "6;5" },
		{ "bottom right corner", { 4 + 20 * 10 + 4 + 4, 4 + 5 * 20 + 4 + 14 }, "20;5" },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, c.at))) << c.name;
		EXPECT_TRUE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, c.at))) << c.name;
		const std::string cell = c.cell;
		EXPECT_EQ(visible(terminal.written()), visible("\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m")) << c.name;
	}
}

TEST(MouseButtons, ShiftKeepsTheClickForTheSelectionWhichGoesToThePrimarySelection) {
	InputTerminal terminal;
	RecordingHost host;
	host.primary_supported = true;
	terminal.feed("hello world");
	terminal.feed(TRACK_BUTTONS);
	const MouseGeometry geometry = mouse_geometry(terminal.state());
	EXPECT_TRUE(handle_mouse_button(
			terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(0, 0, 0.1f), SHIFT)));
	EXPECT_TRUE(terminal.state().selecting);
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(4, 0, 0.9f), 1, SHIFT));
	EXPECT_TRUE(handle_mouse_button(
			terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, InputTerminal::cell_point(4, 0, 0.9f), SHIFT)));
	EXPECT_FALSE(terminal.state().selecting);
	EXPECT_EQ(host.primary, "hello");
	EXPECT_EQ(host.clipboard, ""); // the clipboard is Meta+C's
	EXPECT_EQ(terminal.written(), "");
	(void)geometry;
}

TEST(MouseButtons, WithoutAPrimarySelectionTheReleaseCopiesNothing) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("hello world");
	handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(0, 0, 0.1f)));
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(4, 0, 0.9f), 1));
	handle_mouse_button(
			terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, InputTerminal::cell_point(4, 0, 0.9f)));
	EXPECT_EQ(host.primary, "");
	EXPECT_EQ(selection_text(terminal.emulator()), "hello");
}

TEST(MouseButtons, RightAndMiddleAreTheProgramsOrNobodys) {
	for (int64_t index : { MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE }) {
		InputTerminal terminal;
		RecordingHost host;
		const Pointer at = InputTerminal::cell_centre(0, 0);
		EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(index, true, at))) << index;
		EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(index, false, at))) << index;
		EXPECT_FALSE(terminal.state().dirty);
		terminal.feed(TRACK_BUTTONS);
		EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(index, true, at, SHIFT))) << index;
		EXPECT_TRUE(handle_mouse_button(terminal.state(), host, button(index, true, at))) << index;
		EXPECT_TRUE(terminal.state().dirty);
		const std::string code = std::to_string(index - 1); // SGR: 0 left, 1 middle, 2 right
		EXPECT_EQ(visible(terminal.written()),
				visible("\x1b[<" + std::string(index == MOUSE_BUTTON_RIGHT ? "2" : "1") + ";1;1M"))
				<< index << " " << code;
		EXPECT_EQ(host.focus_grabs, 0);
	}
}

TEST(MouseButtons, OtherButtonsAndWheelReleasesAreIgnored) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed(TRACK_BUTTONS);
	const Pointer at = InputTerminal::cell_centre(0, 0);
	for (int64_t index : { int64_t(0), int64_t(6), int64_t(7), int64_t(8), int64_t(9) }) {
		EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(index, true, at))) << index;
	}
	EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_WHEEL_UP, false, at)));
	EXPECT_FALSE(handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_WHEEL_DOWN, false, at)));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_FALSE(terminal.state().dirty);
}

TEST(MouseButtons, ALeftReleaseWithNothingToDoIsStillAcceptedAndMarksDirty) {
	InputTerminal terminal;
	RecordingHost host;
	EXPECT_TRUE(handle_mouse_button(
			terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, InputTerminal::cell_centre(1, 1))));
	EXPECT_TRUE(terminal.state().dirty);
	EXPECT_EQ(terminal.written(), "");
}

TEST(MouseMotion, ReportsWithTheHeldButtonWhateverShiftAndIsNeverAnEdit) {
	struct Case {
		const char *name;
		const char *tracking;
		int64_t mask;
		GhosttyMods mods;
		std::string expected;
	};
	const Case cases[] = {
		{ "drag with the left button", TRACK_DRAGS, 1, 0, "\x1b[<32;4;2M" },
		{ "drag with the right button", TRACK_DRAGS, 2, 0, "\x1b[<34;4;2M" },
		{ "drag with the middle button", TRACK_DRAGS, 4, 0, "\x1b[<33;4;2M" },
		{ "left wins over right", TRACK_DRAGS, 3, 0, "\x1b[<32;4;2M" },
		{ "no button in drag tracking", TRACK_DRAGS, 0, 0, "" },
		{ "no button in motion tracking, Shift held", TRACK_MOTION, 0, SHIFT, "\x1b[<39;4;2M" },
		{ "button tracking only", TRACK_BUTTONS, 1, 0, "" },
		{ "no tracking", "", 1, 0, "" },
	};
	for (const Case &c : cases) {
		InputTerminal terminal;
		terminal.feed(c.tracking);
		handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_centre(3, 1), c.mask, c.mods));
		EXPECT_EQ(visible(terminal.written()), visible(c.expected)) << c.name;
		EXPECT_FALSE(terminal.state().dirty) << c.name;
	}
}

TEST(Selection, PressDragAndReleaseSelectTheCellsBetween) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("hello world\r\nsecond line");
	handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(6, 0, 0.1f)));
	EXPECT_EQ(host.focus_grabs, 1);
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(5, 1, 0.9f), 1));
	EXPECT_TRUE(terminal.state().dirty);
	EXPECT_EQ(selection_text(terminal.emulator()), "world\nsecond");
	// A rectangle while Alt is held.
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(8, 1, 0.9f), 1, ALT));
	EXPECT_EQ(selection_text(terminal.emulator()), "wor\n li");
	handle_mouse_button(
			terminal.state(), host, button(MOUSE_BUTTON_LEFT, false, InputTerminal::cell_point(8, 1, 0.9f)));
	EXPECT_EQ(selection_text(terminal.emulator()), "wor\n li");
	EXPECT_EQ(terminal.written(), "");
}

TEST(Selection, ADoublePressSelectsAWordAndATriplePressTheLine) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("echo hello-world foo");
	const Pointer on_world = InputTerminal::cell_centre(12, 0);
	click(terminal, host, on_world);
	EXPECT_FALSE(selection_text(terminal.emulator()).has_value());
	click(terminal, host, on_world);
	EXPECT_EQ(selection_text(terminal.emulator()), "hello-world");
	click(terminal, host, on_world);
	EXPECT_EQ(selection_text(terminal.emulator()), "echo hello-world foo");
	EXPECT_EQ(terminal.written(), "");
}

TEST(Selection, PressesApartInSpaceAreNoDoublePress) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("one two three four");
	click(terminal, host, InputTerminal::cell_centre(1, 0));
	click(terminal, host, InputTerminal::cell_centre(15, 0));
	EXPECT_FALSE(selection_text(terminal.emulator()).has_value());
}

TEST(Selection, TheSelectionShowsInTheRowsTheRepaintReads) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("hello world");
	handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(2, 0, 0.1f)));
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(6, 0, 0.9f), 1));

	auto render = make_render_state();
	auto rows = make_row_iterator();
	ASSERT_TRUE(render && rows);
	ASSERT_EQ(ghostty_render_state_update(render->get(), terminal.emulator()), GHOSTTY_SUCCESS);
	GhosttyRenderStateRowIterator iterator = rows->get();
	ASSERT_EQ(ghostty_render_state_get(render->get(), GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &iterator),
			GHOSTTY_SUCCESS);
	ASSERT_TRUE(ghostty_render_state_row_iterator_next(iterator));
	GhosttyRenderStateRowSelection span{};
	span.size = sizeof(span);
	ASSERT_EQ(ghostty_render_state_row_get(iterator, GHOSTTY_RENDER_STATE_ROW_DATA_SELECTION, &span), GHOSTTY_SUCCESS);
	EXPECT_EQ(span.start_x, 2);
	EXPECT_EQ(span.end_x, 6);
	ASSERT_TRUE(ghostty_render_state_row_iterator_next(iterator));
	EXPECT_EQ(ghostty_render_state_row_get(iterator, GHOSTTY_RENDER_STATE_ROW_DATA_SELECTION, &span), GHOSTTY_NO_VALUE);
}

TEST(Selection, DraggingAboveTheGridAutoscrollsOneRowPerStep) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	fill_lines(terminal, 30);
	ASSERT_EQ(terminal.row_text(0), "line 26");
	const MouseGeometry geometry = mouse_geometry(terminal.state());
	const Pointer inside = InputTerminal::cell_centre(2, 2);
	const Pointer above{ 30, -15 };
	// Inside the grid nothing scrolls.
	handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(6, 4, 0.9f)));
	handle_mouse_motion(terminal.state(), motion(inside, 1));
	EXPECT_FALSE(selection_autoscroll(terminal.input(), terminal.emulator(), false, geometry, inside));
	EXPECT_EQ(terminal.row_text(0), "line 26");

	handle_mouse_motion(terminal.state(), motion(above, 1));
	for (int step = 1; step <= 3; ++step) {
		EXPECT_TRUE(selection_autoscroll(terminal.input(), terminal.emulator(), false, geometry, above));
		EXPECT_EQ(terminal.row_text(0), "line " + std::to_string(26 - step)) << step;
	}
	// The selection reaches from the top row (line 23) down to where the press was (line 30).
	const std::string selected = selection_text(terminal.emulator()).value_or("");
	EXPECT_LT(selected.find("23"), selected.find('\n')) << selected;
	EXPECT_EQ(std::count(selected.begin(), selected.end(), '\n'), 7) << selected;

	// Back inside, the steps stop.
	handle_mouse_motion(terminal.state(), motion(inside, 1));
	EXPECT_FALSE(selection_autoscroll(terminal.input(), terminal.emulator(), false, geometry, inside));
	EXPECT_EQ(terminal.row_text(0), "line 23");
}

TEST(Selection, AfterTheShellExitedClicksSelectEvenWithTracking) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("hello");
	terminal.feed(TRACK_BUTTONS);
	terminal.state().child_exited = true;
	handle_mouse_button(terminal.state(), host, button(MOUSE_BUTTON_LEFT, true, InputTerminal::cell_point(0, 0, 0.1f)));
	EXPECT_TRUE(terminal.state().selecting);
	handle_mouse_motion(terminal.state(), motion(InputTerminal::cell_point(1, 0, 0.9f), 1));
	EXPECT_EQ(selection_text(terminal.emulator()), "he");
	EXPECT_EQ(terminal.written(), "");
}

// Lines the viewport moved up by one wheel or pan event on the primary screen.
int scrolled_lines(InputTerminal &p_terminal, int p_before) {
	const std::string top = p_terminal.row_text(0);
	return p_before - std::stoi(top.substr(5));
}

TEST(Wheel, ANotchScrollsTenLinesPerFactorAndAtLeastThree) {
	struct Case {
		int64_t index;
		double factor;
		float cell_height;
		int lines; // up
	};
	const Case cases[] = {
		{ MOUSE_BUTTON_WHEEL_UP, 1.0, 20, 10 },
		{ MOUSE_BUTTON_WHEEL_UP, 0.0, 20, 3 },
		{ MOUSE_BUTTON_WHEEL_UP, 0.3, 20, 3 },
		{ MOUSE_BUTTON_WHEEL_UP, 0.1, 20, 3 },
		{ MOUSE_BUTTON_WHEEL_UP, 0.6, 20, 6 },
		{ MOUSE_BUTTON_WHEEL_UP, 2.0, 20, 20 },
		{ MOUSE_BUTTON_WHEEL_UP, 1.0, 0, 10 }, // a cell of no height counts as one pixel
		{ MOUSE_BUTTON_WHEEL_DOWN, 1.0, 20, -10 },
		{ MOUSE_BUTTON_WHEEL_DOWN, 0.0, 20, -3 },
	};
	for (const Case &c : cases) {
		InputTerminal terminal(20, 5);
		RecordingHost host;
		fill_lines(terminal, 100);
		terminal.state().metrics.cell_height = c.cell_height;
		if (c.lines < 0) {
			// Start in the scrollback so that there is room downwards.
			scroll_rows(terminal.emulator(), -50);
		}
		const int before = std::stoi(terminal.row_text(0).substr(5));
		EXPECT_TRUE(handle_mouse_button(
				terminal.state(), host, button(c.index, true, InputTerminal::cell_centre(0, 0), 0, c.factor)));
		EXPECT_EQ(scrolled_lines(terminal, before), c.lines) << c.index << " " << c.factor;
		// Factors are single-precision values: 0.6 leaves a few millionths of a pixel.
		EXPECT_NEAR(terminal.state().wheel_accum, 0.0, 1e-3);
		EXPECT_TRUE(terminal.state().dirty);
		EXPECT_EQ(terminal.written(), "");
	}
}

TEST(Wheel, PanMovementsSmallerThanALineAddUp) {
	InputTerminal terminal(20, 5);
	fill_lines(terminal, 100);
	const Pointer at = InputTerminal::cell_centre(0, 0);
	// Each unit of pan delta is 100/3 pixels the other way: -0.3 is 10 pixels up.
	EXPECT_TRUE(handle_pan(terminal.state(), 0, -0.3, at));
	EXPECT_TRUE(handle_pan(terminal.state(), 0, -0.27, at));
	EXPECT_EQ(terminal.row_text(0), "line 96");
	EXPECT_FALSE(terminal.state().dirty);
	EXPECT_NEAR(terminal.state().wheel_accum, 19.0, 1e-9);
	EXPECT_TRUE(handle_pan(terminal.state(), 0, -1.5, at)); // 50 more: 69 pixels, three lines
	EXPECT_EQ(terminal.row_text(0), "line 93");
	EXPECT_NEAR(terminal.state().wheel_accum, 9.0, 1e-9);
	EXPECT_TRUE(terminal.state().dirty);
	// The remainder is shared with the wheel: a notch down (60 px) from 9 up leaves 51 down.
	handle_mouse_button(
			terminal.state(), *std::make_unique<RecordingHost>(), button(MOUSE_BUTTON_WHEEL_DOWN, true, at, 0, 0.0));
	EXPECT_EQ(terminal.row_text(0), "line 95");
	EXPECT_NEAR(terminal.state().wheel_accum, -11.0, 1e-9);
}

// A notch of the wheel up (positive factor) or down (negative), or a pan by a delta.
struct WheelEvent {
	bool pan;
	double amount;
};

void apply(InputTerminal &p_terminal, const WheelEvent &p_event) {
	RecordingHost host;
	const Pointer at = InputTerminal::cell_centre(3, 1);
	if (p_event.pan) {
		EXPECT_TRUE(handle_pan(p_terminal.state(), 0, p_event.amount, at));
		return;
	}
	const int64_t index = std::signbit(p_event.amount) ? MOUSE_BUTTON_WHEEL_DOWN : MOUSE_BUTTON_WHEEL_UP;
	EXPECT_TRUE(handle_mouse_button(p_terminal.state(), host, button(index, true, at, 0, std::abs(p_event.amount))));
}

std::string reports(int p_count, bool p_up = true) {
	std::string out;
	for (int i = 0; i < p_count; ++i) {
		out += p_up ? "\x1b[<64;4;2M" : "\x1b[<65;4;2M";
	}
	return out;
}

TEST(Wheel, AProgramThatTracksTheMouseGetsOneReportPerNotch) {
	// A pan of 6 units is 200 pixels, as far as a notch of factor 1 scrolls ten 20-pixel lines.
	struct Step {
		WheelEvent event;
		std::string expected;
	};
	struct Case {
		const char *name;
		std::vector<Step> steps;
	};
	const Case cases[] = {
		{ "a notch up", { { { false, 1.0 }, reports(1) } } },
		{ "a notch down", { { { false, -1.0 }, reports(1, false) } } },
		{ "a notch of factor 2", { { { false, 2.0 }, reports(2) } } },
		{ "a notch without a factor", { { { false, 0.0 }, reports(1) }, { { false, -0.0 }, reports(1, false) } } },
		{ "half notches", { { { false, 0.5 }, "" }, { { false, 0.5 }, reports(1) }, { { false, 0.5 }, "" } } },
		{ "small factors add up",
				{ { { false, 0.3 }, "" }, { { false, 0.3 }, "" }, { { false, 0.3 }, "" },
						{ { false, 0.1 }, reports(1) } } },
		{ "half a notch back",
				{ { { false, 0.5 }, "" }, { { false, -1.0 }, "" }, { { false, -0.5 }, reports(1, false) } } },
		{ "a pan of a notch", { { { true, -6.0 }, reports(1) }, { { true, 6.0 }, reports(1, false) } } },
		{ "pans add up to notches",
				{ { { true, -3.0 }, "" }, { { true, -3.0 }, reports(1) }, { { true, -12.0 }, reports(2) } } },
	};
	for (const Case &c : cases) {
		InputTerminal terminal(20, 5);
		fill_lines(terminal, 100);
		terminal.feed(TRACK_BUTTONS);
		const std::string top = terminal.row_text(0);
		for (size_t i = 0; i < c.steps.size(); ++i) {
			apply(terminal, c.steps[i].event);
			EXPECT_EQ(visible(terminal.written()), visible(c.steps[i].expected)) << c.name << ", step " << i;
		}
		EXPECT_EQ(terminal.row_text(0), top) << c.name;
	}
}

// Where one notch up goes: the viewport, reports or cursor keys.
struct WheelTargetCase {
	const char *name;
	std::string setup;
	std::string notch; // what a notch up sends
	bool viewport;
};

std::string repeated(const std::string &p_text, int p_count) {
	std::string out;
	for (int i = 0; i < p_count; ++i) {
		out += p_text;
	}
	return out;
}

TEST(Wheel, AmountsThatAreNotFiniteDoNothingAndTheWheelKeepsWorking) {
	const WheelTargetCase targets[] = {
		{ "viewport", "", "", true },
		{ "reports", TRACK_BUTTONS, reports(1), false },
		{ "cursor keys", "\x1b[?1049h\x1b[?1007h", repeated("\x1b[A", 10), false },
	};
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	const WheelEvent events[] = {
		{ false, nan }, { false, -nan }, { true, nan }, { false, inf }, { false, -inf },
		{ false, 1e300 }, // beyond the engine's single precision: infinite there
		{ true, inf }, { true, -inf }, { true, 1e308 }, // infinite in pixels
	};
	for (const WheelTargetCase &t : targets) {
		InputTerminal terminal(20, 5);
		fill_lines(terminal, 100);
		terminal.feed(t.setup);
		// Part of a line, and of a notch, from earlier events.
		const double pixels = 10.0;
		const double notches = 0.25;
		terminal.state().wheel_accum = pixels;
		terminal.state().wheel_notches = notches;
		const std::string top = terminal.row_text(0);
		for (const WheelEvent &event : events) {
			apply(terminal, event);
			EXPECT_EQ(terminal.state().wheel_accum, pixels) << t.name << " " << event.amount;
			EXPECT_EQ(terminal.state().wheel_notches, notches) << t.name << " " << event.amount;
		}
		EXPECT_EQ(visible(terminal.written()), "") << t.name;
		EXPECT_EQ(terminal.row_text(0), top) << t.name;

		apply(terminal, { false, 1.0 });
		EXPECT_EQ(visible(terminal.written()), visible(t.notch)) << t.name;
		if (t.viewport) {
			EXPECT_EQ(terminal.row_text(0), "line 86") << t.name;
		}
	}
}

TEST(Wheel, OneEventSendsAtMostAScreenfulAndScrollsAtMostThroughTheScrollback) {
	struct Case {
		const char *name;
		std::string setup;
		std::string unit; // one report or one cursor key
		int per_notch;
	};
	const Case cases[] = {
		{ "reports", TRACK_BUTTONS, reports(1), 1 },
		{ "cursor keys", "\x1b[?1049h\x1b[?1007h", "\x1b[A", 10 },
	};
	const WheelEvent huge_events[] = { { false, 1e7 }, { false, 3e38 }, { true, -1e300 } };
	for (const Case &c : cases) {
		for (const WheelEvent &huge : huge_events) {
			InputTerminal terminal(20, 12);
			fill_lines(terminal, 100);
			terminal.feed(c.setup);
			apply(terminal, huge);
			EXPECT_EQ(visible(terminal.written()), visible(repeated(c.unit, 12))) << c.name << " " << huge.amount;
			EXPECT_TRUE(std::isfinite(terminal.state().wheel_accum)) << c.name;
			EXPECT_TRUE(std::isfinite(terminal.state().wheel_notches)) << c.name;
			// Nothing of it is owed to the next notch.
			apply(terminal, { false, 1.0 });
			EXPECT_EQ(visible(terminal.written()), visible(repeated(c.unit, c.per_notch)))
					<< c.name << " " << huge.amount;
		}
	}
	for (const WheelEvent &huge : huge_events) {
		InputTerminal terminal(20, 12);
		fill_lines(terminal, 100);
		apply(terminal, huge);
		EXPECT_EQ(terminal.row_text(0), "line 1") << huge.amount;
		EXPECT_TRUE(std::isfinite(terminal.state().wheel_accum));
		apply(terminal, { false, -1.0 });
		EXPECT_EQ(terminal.row_text(0), "line 11") << huge.amount;
		EXPECT_EQ(terminal.written(), "");
	}
}

TEST(Wheel, WhereTheLinesGo) {
	struct Case {
		const char *name;
		std::string setup;
		GhosttyMods mods;
		bool exited;
		std::string expected; // sent for one notch up: ten lines of cursor keys, or one report
		bool viewport; // the viewport moved instead
	};
	const std::string ten_up_keys = [] {
		std::string keys;
		for (int i = 0; i < 10; ++i) {
			keys += "\x1b[A";
		}
		return keys;
	}();
	const std::string ten_up_app_keys = [] {
		std::string keys;
		for (int i = 0; i < 10; ++i) {
			keys += "\x1bOA";
		}
		return keys;
	}();
	const std::string one_report = "\x1b[<64;1;1M";
	const Case cases[] = {
		{ "primary screen", "", 0, false, "", true },
		{ "primary screen, tracking", TRACK_BUTTONS, 0, false, one_report, false },
		{ "primary screen, tracking, Shift", TRACK_BUTTONS, SHIFT, false, "", true },
		{ "alternate screen with 1007", "\x1b[?1049h\x1b[?1007h", 0, false, ten_up_keys, false },
		{ "alternate screen with 1007 and cursor keys", "\x1b[?1049h\x1b[?1007h\x1b[?1h", 0, false, ten_up_app_keys,
				false },
		{ "alternate screen without 1007", "\x1b[?1049h\x1b[?1007l", 0, false, "", true },
		{ "alternate screen with 1007, tracking", std::string("\x1b[?1049h\x1b[?1007h") + TRACK_BUTTONS, 0, false,
				one_report, false },
		{ "alternate screen with 1007, tracking, Shift", std::string("\x1b[?1049h\x1b[?1007h") + TRACK_BUTTONS, SHIFT,
				false, ten_up_keys, false },
		{ "exited, tracking", TRACK_BUTTONS, 0, true, "", true },
		{ "exited, alternate screen with 1007", "\x1b[?1049h\x1b[?1007h", 0, true, "", true },
	};
	for (const Case &c : cases) {
		InputTerminal terminal(20, 5);
		RecordingHost host;
		fill_lines(terminal, 100);
		terminal.feed(c.setup);
		terminal.feed("\r\n\r\n\r\n\r\nmore text");
		terminal.state().child_exited = c.exited;
		const bool alternate = c.setup.find("1049h") != std::string::npos;
		const std::string top_before = terminal.row_text(0);
		// A selection that reports and keys end, and the viewport keeps.
		const MouseGeometry geometry = mouse_geometry(terminal.state());
		selection_press(terminal.input(), terminal.emulator(), geometry, InputTerminal::cell_point(0, 4, 0.1f));
		selection_drag(terminal.input(), terminal.emulator(), false, geometry, InputTerminal::cell_point(2, 4, 0.9f));
		ASSERT_TRUE(selection_text(terminal.emulator()).has_value()) << c.name;

		EXPECT_TRUE(handle_mouse_button(
				terminal.state(), host, button(MOUSE_BUTTON_WHEEL_UP, true, InputTerminal::cell_centre(0, 0), c.mods)))
				<< c.name;
		EXPECT_EQ(visible(terminal.written()), visible(c.expected)) << c.name;
		EXPECT_TRUE(terminal.state().dirty) << c.name;
		if (c.viewport && !alternate) {
			EXPECT_EQ(terminal.row_text(0), "line 90") << c.name;
		} else if (!c.viewport) {
			EXPECT_EQ(terminal.row_text(0), top_before) << c.name;
			EXPECT_FALSE(selection_text(terminal.emulator()).has_value()) << c.name;
		}
	}
}

} // namespace
} // namespace corvane
