#pragma once

// An I/O failure as a value, and a result that holds either a value or such a failure.

#include <string>
#include <utility>
#include <variant>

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
class IoResult {
public:
	IoResult(T p_value) : data(std::in_place_index<0>, std::move(p_value)) {}
	IoResult(IoError p_error) : data(std::in_place_index<1>, std::move(p_error)) {}

	bool has_value() const { return data.index() == 0; }
	explicit operator bool() const { return has_value(); }

	T &value() { return std::get<0>(data); }
	const T &value() const { return std::get<0>(data); }
	T &operator*() { return value(); }
	T *operator->() { return &value(); }
	const IoError &error() const { return std::get<1>(data); }

private:
	std::variant<T, IoError> data;
};

} // namespace corvane
