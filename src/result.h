// The one shape of a fallible result in the add-on: a value or an error, never both.
// `Result<T, E>` holds a T on success and an E on failure; `Result<void, E>` is a plain status.
// Each module names its own alias (IoResult, VtResult, ...) with an error type that carries
// what its callers log. Plain value type: no thread rule of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

namespace corvane {

template <typename T, typename E>
class [[nodiscard]] Result {
public:
	Result(T p_value) : data(std::in_place_index<0>, std::move(p_value)) {}
	Result(E p_error) : data(std::in_place_index<1>, std::move(p_error)) {}

	// Named makers, for values that would convert to both T and E (a text literal where T
	// holds strings too).
	static Result ok(T p_value = T{}) { return Result(std::in_place_index<0>, std::move(p_value)); }
	static Result fail(E p_error) { return Result(std::in_place_index<1>, std::move(p_error)); }

	bool has_value() const { return data.index() == 0; }
	explicit operator bool() const { return has_value(); }

	T &value() { return std::get<0>(data); }
	const T &value() const { return std::get<0>(data); }
	T &operator*() { return value(); }
	const T &operator*() const { return value(); }
	T *operator->() { return &value(); }
	const T *operator->() const { return &value(); }
	const E &error() const { return std::get<1>(data); }

private:
	template <size_t INDEX, typename V>
	Result(std::in_place_index_t<INDEX> p_index, V &&p_v) : data(p_index, std::forward<V>(p_v)) {}

	std::variant<T, E> data;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
	Result() = default;
	Result(E p_error) : error_value(std::move(p_error)) {}

	static Result ok() { return Result(); }
	static Result fail(E p_error) { return Result(std::move(p_error)); }

	bool has_value() const { return !error_value.has_value(); }
	explicit operator bool() const { return has_value(); }
	const E &error() const { return *error_value; }

private:
	std::optional<E> error_value;
};

} // namespace corvane
