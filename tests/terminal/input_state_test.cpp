// The input objects of a terminal: what a fresh set holds, the multi-click
// interval of its press request, and that a failed creation keeps nothing.

#include "terminal/input_state.h"
#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// ---- A fresh InputState from the real library --------------------------------

TEST(NewInputState, FreshStateHoldsNoKeyTextAndAnEmptyScratchBufferOf64) {
	auto input = new_input_state();
	ASSERT_TRUE(input) << input.error().text();
	EXPECT_FALSE(input->key.text.has_value());
	size_t length = 99;
	ghostty_key_event_get_utf8(input->key.event.get(), &length);
	EXPECT_EQ(length, 0u);
	EXPECT_TRUE(input->scratch.empty());
	EXPECT_EQ(input->scratch.capacity(), INPUT_SCRATCH_CAPACITY);
	EXPECT_EQ(INPUT_SCRATCH_CAPACITY, 64u);
}

TEST(NewInputState, EveryEmulatorObjectIsMade) {
	auto input = new_input_state();
	ASSERT_TRUE(input) << input.error().text();
	EXPECT_TRUE(input->key.event);
	EXPECT_TRUE(input->key_encoder);
	EXPECT_TRUE(input->mouse_encoder);
	EXPECT_TRUE(input->mouse_event);
	EXPECT_TRUE(input->selection);
	EXPECT_TRUE(input->press);
	EXPECT_TRUE(input->release);
	EXPECT_TRUE(input->drag);
	EXPECT_TRUE(input->autoscroll);
}

// The bounds come straight from the operating system's clock, not through read_press_clock,
// so that a creation time never read, or read from another clock, falls outside them.
ClockReading read_raw_clock() {
	timespec now{};
#if defined(__APPLE__)
	clock_gettime(CLOCK_UPTIME_RAW, &now);
#else
	clock_gettime(CLOCK_MONOTONIC_RAW, &now);
#endif
	return ClockReading{ static_cast<uint64_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec) };
}

bool not_later(ClockReading p_a, ClockReading p_b) {
	return std::pair(p_a.seconds, p_a.nanoseconds) <= std::pair(p_b.seconds, p_b.nanoseconds);
}

std::string text(ClockReading p_reading) {
	return std::to_string(p_reading.seconds) + "." + std::to_string(p_reading.nanoseconds);
}

TEST(PressClock, ReadsTheRawMonotonicClock) {
	const ClockReading before = read_raw_clock();
	const ClockReading reading = read_press_clock();
	const ClockReading after = read_raw_clock();
	EXPECT_LT(reading.nanoseconds, 1'000'000'000u);
	EXPECT_TRUE(not_later(before, reading)) << text(before) << " then " << text(reading);
	EXPECT_TRUE(not_later(reading, after)) << text(reading) << " then " << text(after);
}

TEST(NewInputState, CreationTimeIsReadOnThePressClock) {
	const ClockReading before = read_raw_clock();
	auto input = new_input_state();
	const ClockReading after = read_raw_clock();
	ASSERT_TRUE(input);
	EXPECT_LT(input->created.nanoseconds, 1'000'000'000u);
	EXPECT_TRUE(not_later(before, input->created)) << text(before) << " then " << text(input->created);
	EXPECT_TRUE(not_later(input->created, after)) << text(input->created) << " then " << text(after);
}

TEST(NanosecondsBetween, CountsAcrossSecondsAndIsZeroBackwards) {
	struct Case {
		ClockReading from;
		ClockReading to;
		uint64_t expected;
	};
	const Case cases[] = {
		{ { 5, 0 }, { 5, 0 }, 0 },
		{ { 5, 999'999'999 }, { 6, 1 }, 2 },
		{ { 1, 500 }, { 3, 400 }, 1'999'999'900 },
		{ { 6, 1 }, { 5, 999'999'999 }, 0 },
		{ { 9, 0 }, { 1, 0 }, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(nanoseconds_between(c.from, c.to), c.expected) << c.from.seconds << "." << c.from.nanoseconds;
	}
}

// The library gives no getter for a request's kind, but each kind accepts a
// different set of options; the set identifies it.
struct KindSignature {
	bool takes_ref;
	bool takes_position;
	bool takes_geometry;
	bool takes_viewport;
	bool operator==(const KindSignature &) const = default;
};

std::ostream &operator<<(std::ostream &p_out, const KindSignature &p_signature) {
	return p_out << "{ref " << p_signature.takes_ref << ", position " << p_signature.takes_position << ", geometry "
				 << p_signature.takes_geometry << ", viewport " << p_signature.takes_viewport << "}";
}

// A terminal with text, so that grid references exist.
TerminalHandle terminal_with_text(const char *p_text) {
	auto terminal = make_terminal(80, 24, 100);
	EXPECT_TRUE(terminal);
	ghostty_terminal_vt_write(terminal->get(), reinterpret_cast<const uint8_t *>(p_text), std::strlen(p_text));
	return std::move(*terminal);
}

GhosttyGridRef cell_ref(GhosttyTerminal p_terminal, uint16_t p_col, uint32_t p_row) {
	GhosttyPoint point{};
	point.tag = GHOSTTY_POINT_TAG_VIEWPORT;
	point.value.coordinate = GhosttyPointCoordinate{ p_col, p_row };
	GhosttyGridRef ref{};
	ref.size = sizeof(ref);
	EXPECT_EQ(ghostty_terminal_grid_ref(p_terminal, point, &ref), GHOSTTY_SUCCESS);
	return ref;
}

KindSignature signature_of(GhosttySelectionGestureEvent p_request, const GhosttyGridRef &p_ref) {
	const GhosttySurfacePosition position{ 10.0, 10.0 };
	const GhosttySelectionGestureGeometry geometry{ 80, 8, 4, 400 };
	const GhosttyPointCoordinate viewport{ 1, 0 };
	return KindSignature{
		ghostty_selection_gesture_event_set(p_request, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, &p_ref) ==
				GHOSTTY_SUCCESS,
		ghostty_selection_gesture_event_set(p_request, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION, &position) ==
				GHOSTTY_SUCCESS,
		ghostty_selection_gesture_event_set(p_request, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_GEOMETRY, &geometry) ==
				GHOSTTY_SUCCESS,
		ghostty_selection_gesture_event_set(p_request, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_VIEWPORT, &viewport) ==
				GHOSTTY_SUCCESS,
	};
}

TEST(NewInputState, FourRequestsOfKindsPressReleaseDragAutoscroll) {
	TerminalHandle terminal = terminal_with_text("hello");
	GhosttyGridRef ref = cell_ref(terminal.get(), 1, 0);
	// The signature each kind shows when made directly.
	std::map<GhosttySelectionGestureEventType, KindSignature> expected;
	for (GhosttySelectionGestureEventType kind :
			{ GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE,
					GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK }) {
		auto request = make_selection_request(kind);
		ASSERT_TRUE(request);
		expected[kind] = signature_of(request->get(), ref);
	}
	// The four kinds are told apart by their signatures.
	ASSERT_NE(expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS],
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE]);
	ASSERT_NE(
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS], expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG]);
	ASSERT_NE(expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS],
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK]);
	ASSERT_NE(expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE],
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG]);
	ASSERT_NE(expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE],
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK]);
	ASSERT_NE(expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG],
			expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK]);

	auto input = new_input_state();
	ASSERT_TRUE(input);
	EXPECT_EQ(signature_of(input->press.get(), ref), expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS]);
	EXPECT_EQ(signature_of(input->release.get(), ref), expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE]);
	EXPECT_EQ(signature_of(input->drag.get(), ref), expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG]);
	EXPECT_EQ(
			signature_of(input->autoscroll.get(), ref), expected[GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK]);
}

// Presses the press request at p_time_ns, releases, and returns the click count
// the gesture tracker then reports.
uint8_t press_at(InputState &p_input, GhosttyTerminal p_terminal, const GhosttyGridRef &p_ref, uint64_t p_time_ns) {
	const GhosttySurfacePosition position{ 12.0, 6.0 };
	EXPECT_EQ(ghostty_selection_gesture_event_set(
					  p_input.press.get(), GHOSTTY_SELECTION_GESTURE_EVENT_OPT_TIME_NS, &p_time_ns),
			GHOSTTY_SUCCESS);
	EXPECT_EQ(ghostty_selection_gesture_event_set(
					  p_input.press.get(), GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION, &position),
			GHOSTTY_SUCCESS);
	EXPECT_EQ(ghostty_selection_gesture_event_set(p_input.press.get(), GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, &p_ref),
			GHOSTTY_SUCCESS);
	GhosttySelection selection{};
	selection.size = sizeof(selection);
	GhosttyResult pressed =
			ghostty_selection_gesture_event(p_input.selection.get(), p_terminal, p_input.press.get(), &selection);
	EXPECT_TRUE(pressed == GHOSTTY_SUCCESS || pressed == GHOSTTY_NO_VALUE) << pressed;
	uint8_t clicks = 0;
	EXPECT_EQ(ghostty_selection_gesture_get(
					  p_input.selection.get(), p_terminal, GHOSTTY_SELECTION_GESTURE_DATA_CLICK_COUNT, &clicks),
			GHOSTTY_SUCCESS);
	EXPECT_EQ(
			ghostty_selection_gesture_event_set(p_input.release.get(), GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF, &p_ref),
			GHOSTTY_SUCCESS);
	EXPECT_EQ(ghostty_selection_gesture_event(p_input.selection.get(), p_terminal, p_input.release.get(), nullptr),
			GHOSTTY_NO_VALUE);
	return clicks;
}

// The interval is not readable; it shows in how presses are counted. Without
// it the library counts every press as a single click.
TEST(NewInputState, PressRequestCountsPressesWithin500msAsOneMultiClick) {
	TerminalHandle terminal = terminal_with_text("hello world");
	GhosttyGridRef ref = cell_ref(terminal.get(), 1, 0);
	auto input = new_input_state();
	ASSERT_TRUE(input);

	const uint64_t start = 1'000'000'000;
	EXPECT_EQ(press_at(*input, terminal.get(), ref, start), 1);
	EXPECT_EQ(press_at(*input, terminal.get(), ref, start + MULTI_CLICK_INTERVAL_NS - 1), 2);
	// A press just past the interval starts over.
	const uint64_t later = start + 10 * MULTI_CLICK_INTERVAL_NS;
	EXPECT_EQ(press_at(*input, terminal.get(), ref, later), 1);
	EXPECT_EQ(press_at(*input, terminal.get(), ref, later + MULTI_CLICK_INTERVAL_NS + 1), 1);
	EXPECT_EQ(MULTI_CLICK_INTERVAL_NS, 500'000'000u);

	reset_selection_gesture(*input, terminal.get());
}

TEST(NewInputState, StateFreedAfterItsTerminalFreesCleanly) {
	auto input = new_input_state();
	ASSERT_TRUE(input);
	{
		TerminalHandle terminal = terminal_with_text("hello world");
		GhosttyGridRef ref = cell_ref(terminal.get(), 2, 0);
		press_at(*input, terminal.get(), ref, 5);
	}
	// The gesture is freed without the terminal, which is gone (leaks would show under LSan).
	input->selection.reset();
	EXPECT_FALSE(input->selection);
}

// ---- Creation failures, through a counting factory ------------------------------

// Every step of new_input_state, in the order it must take them.
enum class Step {
	PRESS_NEW,
	PRESS_INTERVAL,
	KEY_ENCODER_NEW,
	KEY_EVENT_NEW,
	MOUSE_ENCODER_NEW,
	MOUSE_EVENT_NEW,
	SELECTION_NEW,
	RELEASE_NEW,
	DRAG_NEW,
	AUTOSCROLL_NEW,
};

const char *step_name(Step p_step) {
	static const char *names[] = { "press_new", "press_interval", "key_encoder_new", "key_event_new",
		"mouse_encoder_new", "mouse_event_new", "selection_new", "release_new", "drag_new", "autoscroll_new" };
	return names[static_cast<int>(p_step)];
}

// How the injected step fails: with an error code, or "success" without an object.
struct Failure {
	Step step;
	GhosttyResult code;
};

// Records the steps taken and the objects alive; fails the one step it is told to.
struct Ledger {
	std::vector<Step> steps;
	std::map<void *, int> frees;
	std::vector<void *> made;
	std::optional<Failure> failure;
	uint64_t interval_set = 0;

	void reset(std::optional<Failure> p_failure) {
		steps.clear();
		frees.clear();
		made.clear();
		failure = p_failure;
		interval_set = 0;
	}
	// Whether the step runs; false when it is the one to fail.
	bool take(Step p_step, GhosttyResult *p_code) {
		steps.push_back(p_step);
		if (failure && failure->step == p_step) {
			*p_code = failure->code;
			return false;
		}
		return true;
	}
	size_t alive() const {
		size_t count = 0;
		for (void *object : made) {
			count += frees.count(object) ? 0 : 1;
		}
		return count;
	}
};

Ledger ledger;

template <typename H>
GhosttyResult counted_new(Step p_step, GhosttyResult (*p_real)(const GhosttyAllocator *, H *),
		const GhosttyAllocator *p_allocator, H *p_out) {
	GhosttyResult code = GHOSTTY_SUCCESS;
	if (!ledger.take(p_step, &code)) {
		*p_out = nullptr;
		return code;
	}
	code = p_real(p_allocator, p_out);
	ledger.made.push_back(*p_out);
	return code;
}

template <typename H>
void counted_free(void (*p_real)(H), H p_object) {
	++ledger.frees[p_object];
	p_real(p_object);
}

Step request_step(GhosttySelectionGestureEventType p_kind) {
	switch (p_kind) {
		case GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS:
			return Step::PRESS_NEW;
		case GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE:
			return Step::RELEASE_NEW;
		case GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG:
			return Step::DRAG_NEW;
		default:
			return Step::AUTOSCROLL_NEW;
	}
}

const InputObjectFactory COUNTING_FACTORY{
	[](const GhosttyAllocator *p_a, GhosttyKeyEvent *p_out) {
		return counted_new(Step::KEY_EVENT_NEW, ghostty_key_event_new, p_a, p_out);
	},
	[](GhosttyKeyEvent p_object) { counted_free(ghostty_key_event_free, p_object); },
	[](const GhosttyAllocator *p_a, GhosttyKeyEncoder *p_out) {
		return counted_new(Step::KEY_ENCODER_NEW, ghostty_key_encoder_new, p_a, p_out);
	},
	[](GhosttyKeyEncoder p_object) { counted_free(ghostty_key_encoder_free, p_object); },
	[](const GhosttyAllocator *p_a, GhosttyMouseEvent *p_out) {
		return counted_new(Step::MOUSE_EVENT_NEW, ghostty_mouse_event_new, p_a, p_out);
	},
	[](GhosttyMouseEvent p_object) { counted_free(ghostty_mouse_event_free, p_object); },
	[](const GhosttyAllocator *p_a, GhosttyMouseEncoder *p_out) {
		return counted_new(Step::MOUSE_ENCODER_NEW, ghostty_mouse_encoder_new, p_a, p_out);
	},
	[](GhosttyMouseEncoder p_object) { counted_free(ghostty_mouse_encoder_free, p_object); },
	[](const GhosttyAllocator *p_a, GhosttySelectionGesture *p_out) {
		return counted_new(Step::SELECTION_NEW, ghostty_selection_gesture_new, p_a, p_out);
	},
	[](GhosttySelectionGesture p_object) { counted_free(free_detached_selection_gesture, p_object); },
	[](const GhosttyAllocator *p_a, GhosttySelectionGestureEvent *p_out, GhosttySelectionGestureEventType p_kind) {
		GhosttyResult code = GHOSTTY_SUCCESS;
		if (!ledger.take(request_step(p_kind), &code)) {
			*p_out = nullptr;
			return code;
		}
		code = ghostty_selection_gesture_event_new(p_a, p_out, p_kind);
		ledger.made.push_back(*p_out);
		return code;
	},
	[](GhosttySelectionGestureEvent p_object) { counted_free(ghostty_selection_gesture_event_free, p_object); },
	[](GhosttySelectionGestureEvent p_request, GhosttySelectionGestureEventOption p_option, const void *p_value) {
		GhosttyResult code = GHOSTTY_SUCCESS;
		if (p_option == GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_INTERVAL_NS) {
			if (!ledger.take(Step::PRESS_INTERVAL, &code)) {
				return code;
			}
			ledger.interval_set = *static_cast<const uint64_t *>(p_value);
		}
		return ghostty_selection_gesture_event_set(p_request, p_option, p_value);
	},
};

const std::vector<Step> ALL_STEPS = { Step::PRESS_NEW, Step::PRESS_INTERVAL, Step::KEY_ENCODER_NEW, Step::KEY_EVENT_NEW,
	Step::MOUSE_ENCODER_NEW, Step::MOUSE_EVENT_NEW, Step::SELECTION_NEW, Step::RELEASE_NEW, Step::DRAG_NEW,
	Step::AUTOSCROLL_NEW };

class InputStateCreation : public ::testing::Test {
protected:
	void SetUp() override { ledger.reset(std::nullopt); }
	void TearDown() override { ledger.reset(std::nullopt); }
};

TEST_F(InputStateCreation, TakesTheStepsInOrderAndFreesEachObjectOnce) {
	{
		auto input = new_input_state(COUNTING_FACTORY);
		ASSERT_TRUE(input) << input.error().text();
		EXPECT_EQ(ledger.steps, ALL_STEPS);
		EXPECT_EQ(ledger.interval_set, MULTI_CLICK_INTERVAL_NS);
		EXPECT_EQ(ledger.made.size(), 9u);
		EXPECT_EQ(ledger.alive(), 9u);
	}
	EXPECT_EQ(ledger.alive(), 0u);
	for (void *object : ledger.made) {
		EXPECT_EQ(ledger.frees[object], 1) << object;
	}
}

TEST_F(InputStateCreation, AMovedStateStillFreesEachObjectOnce) {
	{
		auto input = new_input_state(COUNTING_FACTORY);
		ASSERT_TRUE(input);
		InputState moved = std::move(*input);
		InputState again = std::move(moved);
		EXPECT_EQ(ledger.alive(), 9u);
	}
	for (void *object : ledger.made) {
		EXPECT_EQ(ledger.frees[object], 1) << object;
	}
}

// Every step failing in every way: the error comes back, nothing stays alive,
// nothing is freed twice, and no later step runs.
TEST_F(InputStateCreation, AnyFailedStepFreesWhatWasMadeAndReturnsItsError) {
	struct Way {
		GhosttyResult code;
		const char *text;
	};
	const Way ways[] = {
		{ GHOSTTY_OUT_OF_MEMORY, "out of memory" },
		{ GHOSTTY_INVALID_VALUE, "invalid value" },
		{ GHOSTTY_OUT_OF_SPACE, "out of space, 0 bytes required" },
		// Success without an object counts as out of memory (the option step has no object to lose).
		{ GHOSTTY_SUCCESS, "out of memory" },
	};
	for (size_t index = 0; index < ALL_STEPS.size(); ++index) {
		const Step step = ALL_STEPS[index];
		for (const Way &way : ways) {
			if (step == Step::PRESS_INTERVAL && way.code == GHOSTTY_SUCCESS) {
				continue;
			}
			SCOPED_TRACE(std::string(step_name(step)) + " failing with " + way.text);
			ledger.reset(Failure{ step, way.code });
			{
				auto input = new_input_state(COUNTING_FACTORY);
				ASSERT_FALSE(input);
				EXPECT_EQ(input.error().text(), way.text);
			}
			const std::vector<Step> expected(
					ALL_STEPS.begin(), ALL_STEPS.begin() + static_cast<std::ptrdiff_t>(index) + 1);
			EXPECT_EQ(ledger.steps, expected);
			EXPECT_EQ(ledger.alive(), 0u);
			for (const auto &[object, count] : ledger.frees) {
				EXPECT_EQ(count, 1) << object;
			}
		}
	}
}

} // namespace
} // namespace corvane
