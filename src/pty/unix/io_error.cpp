/*
 * Builds IoError values: from an errno, with the strerror text after an optional "what: " prefix,
 * or with os_error 0 for failures without one.
 */
#include "pty/unix/io_error.h"

#include <cstring>

namespace corvane {

IoError IoError::from_errno(int p_err, const std::string &p_what) {
	std::string text = p_what.empty() ? std::string() : p_what + ": ";
	text += std::strerror(p_err);
	return IoError{ p_err, std::move(text) };
}

IoError IoError::other(std::string p_message) {
	return IoError{ 0, std::move(p_message) };
}

} // namespace corvane
