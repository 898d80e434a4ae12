#pragma once

// Results of libghostty-vt calls as values: an error carries the library's
// code and, for "out of space", the size the call asked for.

#include "vt/ghostty_vt.h"

#include <cstddef>
#include <optional>
#include <string>

#include "result.h"

namespace corvane {

struct VtError {
	// The library's result code; never GHOSTTY_SUCCESS.
	int code = GHOSTTY_INVALID_VALUE;
	// Bytes the call asked for when code is GHOSTTY_OUT_OF_SPACE (0 when it gave none).
	size_t required = 0;

	// "out of memory", "out of space, {} bytes required" or "invalid value".
	std::string text() const;

	bool operator==(const VtError &) const = default;
};

// The text logged for a non-zero result code: -1 "out of memory",
// -3 "out of space, {required} bytes required", everything else "invalid value".
std::string vt_error_text(int p_code, size_t p_required = 0);

// Success, or the error of the first call that failed.
using VtStatus = Result<void, VtError>;

template <typename T>
using VtResult = Result<T, VtError>;

// Status of a call: success for GHOSTTY_SUCCESS, otherwise the error.
// GHOSTTY_NO_VALUE is an error here; use vt_answer where "no value" is an answer.
VtStatus vt_status(GhosttyResult p_code, size_t p_required = 0);

// For queries where "no value" is an answer: the value on success, none on
// GHOSTTY_NO_VALUE, the error otherwise.
template <typename T>
VtResult<std::optional<T>> vt_answer(GhosttyResult p_code, T p_value) {
	if (p_code == GHOSTTY_SUCCESS) {
		return std::optional<T>(std::move(p_value));
	}
	if (p_code == GHOSTTY_NO_VALUE) {
		return std::optional<T>();
	}
	return VtError{ p_code, 0 };
}

} // namespace corvane
