#include "terminal/input_state.h"

#include <ctime>
#include <utility>

namespace corvane {

namespace {

template <typename H>
using NewFn = GhosttyResult (*)(const GhosttyAllocator *, H *);

// One object through the factory; no custom allocator.
template <typename H>
VtResult<VtHandle<H>> make_object(NewFn<H> p_new, void (*p_free)(H)) {
	H object = nullptr;
	GhosttyResult code = p_new(nullptr, &object);
	return adopt_vt_handle(code, object, p_free);
}

VtResult<SelectionRequestHandle> make_request(
		const InputObjectFactory &p_factory, GhosttySelectionGestureEventType p_kind) {
	GhosttySelectionGestureEvent request = nullptr;
	GhosttyResult code = p_factory.selection_request_new(nullptr, &request, p_kind);
	return adopt_vt_handle(code, request, p_factory.selection_request_free);
}

// The press request, carrying the multi-click interval from the start.
VtResult<SelectionRequestHandle> make_press_request(const InputObjectFactory &p_factory) {
	VtResult<SelectionRequestHandle> press = make_request(p_factory, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS);
	if (!press) {
		return press;
	}
	const uint64_t interval = MULTI_CLICK_INTERVAL_NS;
	VtStatus set = vt_status(p_factory.selection_request_set(
			press->get(), GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_INTERVAL_NS, &interval));
	if (!set) {
		return set.error();
	}
	return press;
}

} // namespace

const InputObjectFactory &InputObjectFactory::library() {
	static const InputObjectFactory FACTORY{
		ghostty_key_event_new,
		ghostty_key_event_free,
		ghostty_key_encoder_new,
		ghostty_key_encoder_free,
		ghostty_mouse_event_new,
		ghostty_mouse_event_free,
		ghostty_mouse_encoder_new,
		ghostty_mouse_encoder_free,
		ghostty_selection_gesture_new,
		free_detached_selection_gesture,
		ghostty_selection_gesture_event_new,
		ghostty_selection_gesture_event_free,
		ghostty_selection_gesture_event_set,
	};
	return FACTORY;
}

ClockReading read_press_clock() {
	timespec now{};
#if defined(__APPLE__)
	clock_gettime(CLOCK_UPTIME_RAW, &now);
#else
	clock_gettime(CLOCK_MONOTONIC_RAW, &now);
#endif
	return ClockReading{ static_cast<uint64_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec) };
}

uint64_t nanoseconds_between(ClockReading p_from, ClockReading p_to) {
	const uint64_t from = p_from.seconds * 1'000'000'000ull + p_from.nanoseconds;
	const uint64_t to = p_to.seconds * 1'000'000'000ull + p_to.nanoseconds;
	return to > from ? to - from : 0;
}

VtResult<InputState> new_input_state(const InputObjectFactory &p_factory) {
	// Each step returns at once on failure; the handles made so far free their objects.
	auto press = make_press_request(p_factory);
	if (!press) {
		return press.error();
	}
	auto key_encoder = make_object<GhosttyKeyEncoder>(p_factory.key_encoder_new, p_factory.key_encoder_free);
	if (!key_encoder) {
		return key_encoder.error();
	}
	auto key_event = make_object<GhosttyKeyEvent>(p_factory.key_event_new, p_factory.key_event_free);
	if (!key_event) {
		return key_event.error();
	}
	auto mouse_encoder = make_object<GhosttyMouseEncoder>(p_factory.mouse_encoder_new, p_factory.mouse_encoder_free);
	if (!mouse_encoder) {
		return mouse_encoder.error();
	}
	auto mouse_event = make_object<GhosttyMouseEvent>(p_factory.mouse_event_new, p_factory.mouse_event_free);
	if (!mouse_event) {
		return mouse_event.error();
	}
	auto selection =
			make_object<GhosttySelectionGesture>(p_factory.selection_gesture_new, p_factory.selection_gesture_free);
	if (!selection) {
		return selection.error();
	}
	auto release = make_request(p_factory, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE);
	if (!release) {
		return release.error();
	}
	auto drag = make_request(p_factory, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG);
	if (!drag) {
		return drag.error();
	}
	auto autoscroll = make_request(p_factory, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK);
	if (!autoscroll) {
		return autoscroll.error();
	}

	InputState input;
	input.created = read_press_clock();
	input.scratch.reserve(INPUT_SCRATCH_CAPACITY);
	input.key.event = std::move(*key_event);
	input.key_encoder = std::move(*key_encoder);
	input.mouse_encoder = std::move(*mouse_encoder);
	input.mouse_event = std::move(*mouse_event);
	input.selection = std::move(*selection);
	input.press = std::move(*press);
	input.release = std::move(*release);
	input.drag = std::move(*drag);
	input.autoscroll = std::move(*autoscroll);
	return input;
}

void reset_selection_gesture(InputState &p_input, GhosttyTerminal p_terminal) {
	ghostty_selection_gesture_reset(p_input.selection.get(), p_terminal);
}

} // namespace corvane
