#pragma once

// An I/O failure as a value, and a result that holds either a value or such a failure.

#include <string>

#include "result.h"

namespace corvane {

struct IoError {
	// errno of the failing call, or 0 for a failure that has no operating-system number.
	int os_error = 0;
	// The text a caller logs (after its own prefix).
	std::string message;

	static IoError from_errno(int p_err, const std::string &p_what);
	static IoError other(std::string p_message);
};

template <typename T>
using IoResult = Result<T, IoError>;

} // namespace corvane
