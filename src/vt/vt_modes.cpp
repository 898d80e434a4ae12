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

} // namespace corvane
