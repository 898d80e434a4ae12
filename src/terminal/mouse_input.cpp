#include "terminal/mouse_input.h"

namespace corvane {

namespace {

void set_event(GhosttyMouseEvent p_event, GhosttyMods p_mods, Pointer p_pointer) {
	ghostty_mouse_event_set_mods(p_event, p_mods);
	ghostty_mouse_event_set_position(p_event, GhosttyMousePosition{ p_pointer.x, p_pointer.y });
}

std::span<const uint8_t> encode(InputState &p_input, GhosttyTerminal p_terminal, const MouseGeometry &p_geometry,
		std::optional<bool> p_button_held) {
	const GhosttyMouseEncoder encoder = p_input.mouse_encoder.get();
	ghostty_mouse_encoder_setopt_from_terminal(encoder, p_terminal);
	const GhosttyMouseEncoderSize size = mouse_encoder_size(p_geometry);
	ghostty_mouse_encoder_setopt(encoder, GHOSTTY_MOUSE_ENCODER_OPT_SIZE, &size);
	if (p_button_held) {
		const bool held = *p_button_held;
		// Motion reports skip the cell reported last; the encoder keeps it while this is on.
		const bool track_last_cell = true;
		ghostty_mouse_encoder_setopt(encoder, GHOSTTY_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, &held);
		ghostty_mouse_encoder_setopt(encoder, GHOSTTY_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &track_last_cell);
	}
	const GhosttyMouseEvent event = p_input.mouse_event.get();
	return encode_into_scratch(p_input.scratch, [&](char *p_out, size_t p_capacity, size_t *r_written) {
		return ghostty_mouse_encoder_encode(encoder, event, p_out, p_capacity, r_written);
	});
}

} // namespace

std::span<const uint8_t> encode_mouse_button(InputState &p_input, GhosttyTerminal p_terminal, int32_t p_button,
		bool p_pressed, GhosttyMods p_mods, const MouseGeometry &p_geometry, Pointer p_pointer) {
	p_input.scratch.clear();
	const GhosttyMouseEvent event = p_input.mouse_event.get();
	set_event(event, p_mods, p_pointer);
	ghostty_mouse_event_set_button(event, static_cast<GhosttyMouseButton>(p_button));
	ghostty_mouse_event_set_action(event, p_pressed ? GHOSTTY_MOUSE_ACTION_PRESS : GHOSTTY_MOUSE_ACTION_RELEASE);
	return encode(p_input, p_terminal, p_geometry, std::nullopt);
}

std::span<const uint8_t> encode_mouse_motion(InputState &p_input, GhosttyTerminal p_terminal, int32_t p_held_button,
		GhosttyMods p_mods, const MouseGeometry &p_geometry, Pointer p_pointer) {
	p_input.scratch.clear();
	const GhosttyMouseEvent event = p_input.mouse_event.get();
	set_event(event, p_mods, p_pointer);
	if (p_held_button == NO_BUTTON) {
		ghostty_mouse_event_clear_button(event);
	} else {
		ghostty_mouse_event_set_button(event, static_cast<GhosttyMouseButton>(p_held_button));
	}
	ghostty_mouse_event_set_action(event, GHOSTTY_MOUSE_ACTION_MOTION);
	return encode(p_input, p_terminal, p_geometry, p_held_button != NO_BUTTON);
}

} // namespace corvane
