#include "terminal/repaint.h"

#include "godot/rendering_server.h"
#include "terminal/state.h"

namespace corvane {

namespace {

godot::Color to_color(GhosttyColorRgb p_rgb) {
	return godot::Color{ static_cast<float>(p_rgb.r) / 255.0f, static_cast<float>(p_rgb.g) / 255.0f,
		static_cast<float>(p_rgb.b) / 255.0f, 1.0f };
}

bool same_color(const godot::Color &p_a, const godot::Color &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

} // namespace

VtResult<bool> repaint(State &p_state, godot::Vector2 /*p_size*/) {
	godot::canvas_item_clear(p_state.bg_item);
	godot::canvas_item_clear(p_state.text_item);

	VtStatus updated = vt_status(ghostty_render_state_update(p_state.render_state.get(), p_state.emulator.get()));
	if (!updated) {
		return updated.error();
	}
	GhosttyRenderStateColors colors{};
	colors.size = sizeof(colors);
	VtStatus read =
			vt_status(ghostty_render_state_get(p_state.render_state.get(), GHOSTTY_RENDER_STATE_DATA_COLORS, &colors));
	if (!read) {
		return read.error();
	}
	const godot::Color previous = p_state.background_color;
	p_state.background_color = to_color(colors.background);
	return !same_color(previous, p_state.background_color);
}

} // namespace corvane
