#include "pty/unix/io_error.h"

#include <cstring>

namespace corvane {

IoError IoError::from_errno(int err, const std::string &what) {
	std::string text = what.empty() ? std::string() : what + ": ";
	text += std::strerror(err);
	return IoError{ err, std::move(text) };
}

IoError IoError::other(std::string message) {
	return IoError{ 0, std::move(message) };
}

} // namespace corvane
