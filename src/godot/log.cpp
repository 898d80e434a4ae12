#include "godot/log.h"

#include <cstdio>
#include <string>

#include "godot/interface.h"

namespace godot {

namespace {

constexpr std::string_view PREFIX = "[corvane] ";

std::string prefixed(std::string_view message) {
	std::string line;
	line.reserve(PREFIX.size() + message.size());
	line.append(PREFIX);
	line.append(message);
	return line;
}

} // namespace

void log_error(std::string_view message, const char *function, const char *file, int line) {
	const std::string text = prefixed(message);
	if (binding_ready() && gdi().print_error) {
		gdi().print_error(text.c_str(), function, file, line, false);
	} else {
		std::fprintf(stderr, "ERROR: %s (%s, %s:%d)\n", text.c_str(), function, file, line);
	}
}

void log_warning(std::string_view message, const char *function, const char *file, int line) {
	const std::string text = prefixed(message);
	if (binding_ready() && gdi().print_warning) {
		gdi().print_warning(text.c_str(), function, file, line, false);
	} else {
		std::fprintf(stderr, "WARNING: %s (%s, %s:%d)\n", text.c_str(), function, file, line);
	}
}

} // namespace godot
