// Log lines through the engine's error and warning output, prefixed "[corvane] " and
// carrying the function, file and line at which they were raised. They never ask the
// editor to notify the user.
#pragma once

#include <string_view>

namespace godot {

void log_error(std::string_view p_message, const char *p_function, const char *p_file, int p_line);
void log_warning(std::string_view p_message, const char *p_function, const char *p_file, int p_line);

} // namespace godot

#define CORVANE_LOG_ERROR(message) ::godot::log_error((message), __func__, __FILE__, __LINE__)
#define CORVANE_LOG_WARNING(message) ::godot::log_warning((message), __func__, __FILE__, __LINE__)
