#pragma once

// Results of libghostty-vt calls as values: an error carries the library's
// code and, for "out of space", the size the call asked for.

#include "vt/ghostty_vt.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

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
class VtStatus {
public:
	VtStatus() = default;
	VtStatus(VtError p_error) : error_value(std::move(p_error)) {}

	bool ok() const { return !error_value.has_value(); }
	explicit operator bool() const { return ok(); }
	const VtError &error() const { return *error_value; }

private:
	std::optional<VtError> error_value;
};

template <typename T>
class VtResult {
public:
	VtResult(T p_value) : data(std::in_place_index<0>, std::move(p_value)) {}
	VtResult(VtError p_error) : data(std::in_place_index<1>, std::move(p_error)) {}

	bool has_value() const { return data.index() == 0; }
	explicit operator bool() const { return has_value(); }

	T &value() { return std::get<0>(data); }
	const T &value() const { return std::get<0>(data); }
	T &operator*() { return value(); }
	const T &operator*() const { return value(); }
	T *operator->() { return &value(); }
	const T *operator->() const { return &value(); }
	const VtError &error() const { return std::get<1>(data); }

private:
	std::variant<T, VtError> data;
};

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
