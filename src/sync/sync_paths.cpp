#include "sync/sync_paths.h"

#include <functional>

namespace corvane {

namespace {

// Walks the components of a path without allocating: hashing and comparing run this for
// every path the pass looks up.
class ComponentReader {
public:
	explicit ComponentReader(std::string_view p_path) : path(p_path) {}

	std::optional<PathComponent> next() {
		if (pos == 0 && !path.empty() && path[0] == '/') {
			pos = 1;
			return PathComponent{ PathComponent::Kind::ROOT, path.substr(0, 1) };
		}
		while (pos < path.size()) {
			const size_t end = std::min(path.find('/', pos), path.size());
			const std::string_view part = path.substr(pos, end - pos);
			const bool first = pos == 0;
			pos = end + 1;
			if (part.empty()) {
				continue;
			}
			if (part == ".") {
				// Only a relative path's leading "." counts.
				if (first) {
					return PathComponent{ PathComponent::Kind::CURRENT, part };
				}
				continue;
			}
			if (part == "..") {
				return PathComponent{ PathComponent::Kind::PARENT, part };
			}
			return PathComponent{ PathComponent::Kind::NORMAL, part };
		}
		return std::nullopt;
	}

	// Where the unread rest of the path begins.
	size_t position() const { return std::min(pos, path.size()); }

private:
	std::string_view path;
	size_t pos = 0;
};

} // namespace

std::vector<PathComponent> path_components(std::string_view p_path) {
	std::vector<PathComponent> out;
	ComponentReader reader(p_path);
	while (auto c = reader.next()) {
		out.push_back(*c);
	}
	return out;
}

std::optional<std::string_view> path_file_name(std::string_view p_path) {
	std::optional<PathComponent> last;
	ComponentReader reader(p_path);
	while (auto c = reader.next()) {
		last = c;
	}
	if (!last || last->kind != PathComponent::Kind::NORMAL) {
		return std::nullopt;
	}
	return last->text;
}

std::optional<std::string_view> path_extension(std::string_view p_path) {
	const auto name = path_file_name(p_path);
	if (!name) {
		return std::nullopt;
	}
	const size_t dot = name->rfind('.');
	if (dot == std::string_view::npos || dot == 0) {
		return std::nullopt;
	}
	return name->substr(dot + 1);
}

std::optional<std::string> path_below(std::string_view p_path, std::string_view p_base) {
	ComponentReader path(p_path);
	ComponentReader base(p_base);
	while (auto b = base.next()) {
		auto p = path.next();
		if (!p || *p != *b) {
			return std::nullopt;
		}
	}
	// The rest as the path spells it, without the separators that led to it.
	std::string_view rest = p_path.substr(path.position());
	while (!rest.empty() && rest.front() == '/') {
		rest.remove_prefix(1);
	}
	return std::string(rest);
}

std::string path_join(std::string_view p_base, std::string_view p_rest) {
	std::string out(p_base);
	if (out.empty() || out.back() != '/') {
		out.push_back('/');
	}
	out.append(p_rest);
	return out;
}

bool paths_equal(std::string_view p_a, std::string_view p_b) {
	ComponentReader a(p_a);
	ComponentReader b(p_b);
	while (true) {
		auto ca = a.next();
		auto cb = b.next();
		if (!ca || !cb) {
			return !ca && !cb;
		}
		if (*ca != *cb) {
			return false;
		}
	}
}

size_t PathHash::operator()(std::string_view p_path) const {
	size_t h = 0;
	ComponentReader reader(p_path);
	while (auto c = reader.next()) {
		const size_t part = std::hash<std::string_view>{}(c->text) ^ static_cast<size_t>(c->kind);
		h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
	}
	return h;
}

} // namespace corvane
