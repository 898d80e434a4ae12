#include "terminal/theme_refresh.h"

#include <string_view>

#include "godot/engine_classes.h"
#include "godot/log.h"
#include "pty/unix/pty_session.h"
#include "terminal/editor_theme.h"
#include "terminal/emulator_colors.h"
#include "terminal/state.h"
#include "terminal/terminal.h"
#include "vt/vt_modes.h"

namespace corvane {

namespace {

constexpr GhosttyMode MODE_COLOR_SCHEME_NOTICES = dec_private_mode(2031);
constexpr std::string_view NOTICE_DARK = "\x1b[?997;1n";
constexpr std::string_view NOTICE_LIGHT = "\x1b[?997;2n";

void announce_scheme(State &p_state, uint32_t p_dark) {
	const VtResult<bool> mode = query_mode(p_state.emulator.get(), MODE_COLOR_SCHEME_NOTICES);
	if (mode && *mode) {
		write_pty(p_state.writer, p_dark ? NOTICE_DARK : NOTICE_LIGHT);
	}
}

} // namespace

VtStatus apply_color_scheme(State &p_state, const ColorScheme &p_scheme, TerminalSetFn p_set) {
	if (p_scheme == p_state.applied_scheme) {
		return VtStatus();
	}
	VtStatus pushed = push_color_scheme(p_state.emulator.get(), p_scheme, p_set);
	if (!pushed) {
		return pushed;
	}
	if (p_scheme.dark != p_state.applied_scheme.dark) {
		// The emulator's colour-scheme answer reads this cell from now on.
		if (p_state.scheme_cell) {
			*p_state.scheme_cell = p_scheme.dark;
		}
		announce_scheme(p_state, p_scheme.dark);
	}
	p_state.applied_scheme = p_scheme;
	p_state.dirty = true;
	return VtStatus();
}

void refresh_theme(Terminal &p_terminal) {
	if (!p_terminal.run_in_editor || !godot::engine_is_editor_hint()) {
		return;
	}
	const int32_t mode = effective_color_scheme(p_terminal.color_scheme, p_terminal.run_in_editor);
	if (!p_terminal.state) {
		return;
	}
	const VtStatus applied = apply_color_scheme(*p_terminal.state, build_color_scheme(true, mode));
	if (!applied) {
		CORVANE_LOG_ERROR("theme change failed: theme: " + applied.error().text());
	}
}

} // namespace corvane
