/*
 * Adds the add-on's prefix to a message and sends it to the engine's error or warning printer once
 * the binding is ready and that printer was found. Otherwise it writes the line to standard error,
 * tagged ERROR or WARNING and followed by the function and source location.
 */
#include "godot/log.h"

#include <cstdio>
#include <string>

#include "godot/interface.h"

namespace godot {

namespace {

constexpr std::string_view PREFIX = "[corvane] ";

// Reserves the exact final length first, so the two appends need only one allocation.
std::string prefixed(std::string_view p_message) {
	std::string line;
	line.reserve(PREFIX.size() + p_message.size());
	line.append(PREFIX);
	line.append(p_message);
	return line;
}

} // namespace

void log_error(std::string_view p_message, const char *p_function, const char *p_file, int p_line) {
	const std::string text = prefixed(p_message);
	if (binding_ready() && gdi().print_error) {
		gdi().print_error(text.c_str(), p_function, p_file, p_line, false);
	} else {
		std::fprintf(stderr, "ERROR: %s (%s, %s:%d)\n", text.c_str(), p_function, p_file, p_line);
	}
}

void log_warning(std::string_view p_message, const char *p_function, const char *p_file, int p_line) {
	const std::string text = prefixed(p_message);
	if (binding_ready() && gdi().print_warning) {
		gdi().print_warning(text.c_str(), p_function, p_file, p_line, false);
	} else {
		std::fprintf(stderr, "WARNING: %s (%s, %s:%d)\n", text.c_str(), p_function, p_file, p_line);
	}
}

} // namespace godot
