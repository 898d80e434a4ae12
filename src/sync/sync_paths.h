// File-system paths as the sync keeps them: byte strings compared component by component,
// so that "/p//a", "/p/./a" and "/p/a/" are one path. Sets and maps of paths hash and compare
// through the components. Plain functions and value types, no thread rule of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

// One component of a path: the root ("/"), a parent step (".."), a leading "." of a relative
// path, or a normal name.
struct PathComponent {
	enum class Kind { ROOT, CURRENT, PARENT, NORMAL };
	Kind kind;
	std::string_view text;
	bool operator==(const PathComponent &) const = default;
};

// The components in order; empty parts of doubled or trailing separators and "." between
// separators are left out.
std::vector<PathComponent> path_components(std::string_view p_path);

// The last component when it is a normal name; none for "/", ".." or an empty path.
std::optional<std::string_view> path_file_name(std::string_view p_path);

// The text after the last "." of the file name, unless that "." is the name's first
// character; none without a file name or such a ".". "a." has the empty extension.
std::optional<std::string_view> path_extension(std::string_view p_path);

// The rest of a path below a base, compared component by component; none when the path is
// not under the base. The rest of the base itself is empty.
std::optional<std::string> path_below(std::string_view p_path, std::string_view p_base);

// The path joined with a relative rest; an empty rest leaves the base ending in a separator.
std::string path_join(std::string_view p_base, std::string_view p_rest);

bool paths_equal(std::string_view p_a, std::string_view p_b);

struct PathHash {
	using is_transparent = void; // NOLINT(readability-identifier-naming): the name the standard library asks for
	size_t operator()(std::string_view p_path) const;
};

struct PathEqual {
	using is_transparent = void; // NOLINT(readability-identifier-naming): the name the standard library asks for
	bool operator()(std::string_view p_a, std::string_view p_b) const { return paths_equal(p_a, p_b); }
};

using PathSet = std::unordered_set<std::string, PathHash, PathEqual>;
template <typename V>
using PathMap = std::unordered_map<std::string, V, PathHash, PathEqual>;

} // namespace corvane
