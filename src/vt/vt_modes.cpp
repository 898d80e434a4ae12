#include "vt/vt_modes.h"

namespace corvane {

VtResult<bool> query_mode(GhosttyTerminal p_terminal, GhosttyMode p_mode) {
	GhosttyTerminalModeConfig config{ p_mode, false };
	VtStatus status = vt_status(ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_MODE, &config));
	if (!status) {
		return status.error();
	}
	return config.value;
}

VtStatus set_mode(GhosttyTerminal p_terminal, GhosttyMode p_mode, bool p_value) {
	const GhosttyTerminalModeConfig config{ p_mode, p_value };
	return vt_status(ghostty_terminal_set(p_terminal, GHOSTTY_TERMINAL_OPT_MODE, &config));
}

} // namespace corvane
