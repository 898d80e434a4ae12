#pragma once

// The emulator objects a terminal reuses for every input event: the key event
// and encoder, the mouse event and encoder, the selection gesture tracker with
// one request per gesture, and the scratch buffer the encoders write into.

#include "vt/ghostty_vt.h"
#include "vt/vt_handle.h"
#include "vt/vt_result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

// Capacity the scratch buffer starts with; it grows when an encoder asks for more.
constexpr size_t INPUT_SCRATCH_CAPACITY = 64;
// Presses closer together than this count as one double or triple click.
constexpr uint64_t MULTI_CLICK_INTERVAL_NS = 500'000'000;

// A reading of the clock that press timings are measured on.
struct ClockReading {
	uint64_t seconds = 0;
	uint32_t nanoseconds = 0;
};

// Reads the press clock: CLOCK_UPTIME_RAW on macOS. Linux has no such clock;
// CLOCK_MONOTONIC_RAW is its counterpart there (monotonic, not slewed by NTP,
// stopped while the machine sleeps).
ClockReading read_press_clock();

// Nanoseconds from p_from to p_to; 0 when p_to reads earlier.
uint64_t nanoseconds_between(ClockReading p_from, ClockReading p_to);

struct KeyEventHolder {
	// UTF-8 text of the current key, which `event` borrows; none until a key
	// carries text. A vector keeps its bytes in place when the state moves.
	std::optional<std::vector<uint8_t>> text;
	KeyEventHandle event;
};

// Fields in the order of the design; the objects are created in another order
// (see new_input_state). Free the terminal these objects were used with before
// this state (the terminal's State does), or call reset_selection_gesture first.
struct InputState {
	std::vector<uint8_t> scratch;
	KeyEventHolder key;
	ClockReading created;
	KeyEncoderHandle key_encoder;
	MouseEncoderHandle mouse_encoder;
	MouseEventHandle mouse_event;
	SelectionGestureHandle selection;
	SelectionRequestHandle press;
	SelectionRequestHandle release;
	SelectionRequestHandle drag;
	SelectionRequestHandle autoscroll;
};

// The emulator calls new_input_state makes. The library's own are the default;
// tests put wrappers in their place to fail any one step or count the frees.
struct InputObjectFactory {
	GhosttyResult (*key_event_new)(const GhosttyAllocator *, GhosttyKeyEvent *);
	void (*key_event_free)(GhosttyKeyEvent);
	GhosttyResult (*key_encoder_new)(const GhosttyAllocator *, GhosttyKeyEncoder *);
	void (*key_encoder_free)(GhosttyKeyEncoder);
	GhosttyResult (*mouse_event_new)(const GhosttyAllocator *, GhosttyMouseEvent *);
	void (*mouse_event_free)(GhosttyMouseEvent);
	GhosttyResult (*mouse_encoder_new)(const GhosttyAllocator *, GhosttyMouseEncoder *);
	void (*mouse_encoder_free)(GhosttyMouseEncoder);
	GhosttyResult (*selection_gesture_new)(const GhosttyAllocator *, GhosttySelectionGesture *);
	// Frees without a terminal (see free_detached_selection_gesture).
	void (*selection_gesture_free)(GhosttySelectionGesture);
	GhosttyResult (*selection_request_new)(
			const GhosttyAllocator *, GhosttySelectionGestureEvent *, GhosttySelectionGestureEventType);
	void (*selection_request_free)(GhosttySelectionGestureEvent);
	GhosttyResult (*selection_request_set)(
			GhosttySelectionGestureEvent, GhosttySelectionGestureEventOption, const void *);

	static const InputObjectFactory &library();
};

// Makes a terminal's input objects: the press request (with the multi-click
// interval), key encoder, key event, mouse encoder, mouse event, selection
// gesture, then the release, drag and autoscroll requests; then reads the
// creation time and reserves the scratch buffer. On the first failure
// everything made so far is freed and that error is returned; an object the
// emulator hands back as null counts as out of memory.
VtResult<InputState> new_input_state(const InputObjectFactory &p_factory = InputObjectFactory::library());

// Runs an encoder into the scratch buffer: its length is reset and the encoder writes into
// the spare capacity; when it reports out of space, the buffer grows to the size it asked for
// and the encoder runs once more. Returns the bytes produced, a view of the buffer valid until
// the next encode; empty after any other error or a second failure. The buffer never shrinks.
// p_encode(char *p_out, size_t p_capacity, size_t *r_written) returns the encoder's result.
template <typename Encode>
std::span<const uint8_t> encode_into_scratch(std::vector<uint8_t> &r_scratch, Encode p_encode) {
	r_scratch.clear();
	r_scratch.resize(r_scratch.capacity());
	size_t written = 0;
	GhosttyResult code = p_encode(reinterpret_cast<char *>(r_scratch.data()), r_scratch.size(), &written);
	if (code == GHOSTTY_OUT_OF_SPACE && written > r_scratch.size()) {
		r_scratch.resize(written);
		written = 0;
		code = p_encode(reinterpret_cast<char *>(r_scratch.data()), r_scratch.size(), &written);
	}
	if (code != GHOSTTY_SUCCESS || written > r_scratch.size()) {
		r_scratch.clear();
		return {};
	}
	r_scratch.resize(written);
	return std::span<const uint8_t>(r_scratch.data(), r_scratch.size());
}

// Cancels a click sequence and lets go of what the gesture tracks in p_terminal.
void reset_selection_gesture(InputState &p_input, GhosttyTerminal p_terminal);

} // namespace corvane
