/*
 * Turns libghostty-vt result codes into VtStatus values and builds the text logged for them.
 */
#include "vt/vt_result.h"

namespace corvane {

std::string vt_error_text(int p_code, size_t p_required) {
	switch (p_code) {
		case GHOSTTY_OUT_OF_MEMORY:
			return "out of memory";
		case GHOSTTY_OUT_OF_SPACE:
			return "out of space, " + std::to_string(p_required) + " bytes required";
		default:
			return "invalid value";
	}
}

std::string VtError::text() const {
	return vt_error_text(code, required);
}

VtStatus vt_status(GhosttyResult p_code, size_t p_required) {
	if (p_code == GHOSTTY_SUCCESS) {
		return VtStatus();
	}
	// Only "out of space" keeps the size asked for; other failures store 0, so the same code
	// always gives equal errors.
	return VtError{ p_code, p_code == GHOSTTY_OUT_OF_SPACE ? p_required : 0 };
}

} // namespace corvane
