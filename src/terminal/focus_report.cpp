#include "terminal/focus_report.h"

#include <array>

#include "pty/unix/pty_session.h"
#include "terminal/state.h"
#include "vt/vt_modes.h"

namespace corvane {

namespace {

constexpr GhosttyMode MODE_FOCUS_EVENTS = dec_private_mode(1004);

} // namespace

void report_focus(State &p_state) {
	const bool focused = p_state.has_focus && p_state.window_focused;
	if (focused == p_state.focus_reported) {
		return;
	}
	p_state.focus_reported = focused;
	if (p_state.child_exited) {
		return;
	}
	const VtResult<bool> mode = query_mode(p_state.emulator.get(), MODE_FOCUS_EVENTS);
	if (!mode || !*mode) {
		return;
	}
	std::array<char, 8> report{};
	size_t written = 0;
	if (ghostty_focus_encode(focused ? GHOSTTY_FOCUS_GAINED : GHOSTTY_FOCUS_LOST, report.data(), report.size(),
				&written) != GHOSTTY_SUCCESS ||
			written > report.size()) {
		return;
	}
	write_pty(p_state.writer, std::string_view(report.data(), written));
}

} // namespace corvane
