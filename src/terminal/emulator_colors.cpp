#include "terminal/emulator_colors.h"

#include <array>

namespace corvane {

namespace {

GhosttyColorRgb to_vt(Rgb8 p_color) {
	return GhosttyColorRgb{ p_color.r, p_color.g, p_color.b };
}

} // namespace

VtStatus push_color_scheme(GhosttyTerminal p_terminal, const ColorScheme &p_scheme, TerminalSetFn p_set) {
	const GhosttyColorRgb background = to_vt(p_scheme.background);
	const GhosttyColorRgb foreground = to_vt(p_scheme.foreground);
	const GhosttyColorRgb cursor = to_vt(p_scheme.cursor);
	std::array<GhosttyColorRgb, 256> palette{};
	for (size_t i = 0; i < palette.size(); ++i) {
		palette[i] = to_vt(p_scheme.palette[i]);
	}
	const std::pair<GhosttyTerminalOption, const void *> options[] = {
		{ GHOSTTY_TERMINAL_OPT_COLOR_BACKGROUND, &background },
		{ GHOSTTY_TERMINAL_OPT_COLOR_FOREGROUND, &foreground },
		{ GHOSTTY_TERMINAL_OPT_COLOR_CURSOR, &cursor },
		{ GHOSTTY_TERMINAL_OPT_COLOR_PALETTE, palette.data() },
	};
	for (const auto &[option, value] : options) {
		VtStatus status = vt_status(p_set(p_terminal, option, value));
		if (!status) {
			return status;
		}
	}
	return VtStatus();
}

} // namespace corvane
