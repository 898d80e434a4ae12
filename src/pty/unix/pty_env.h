#pragma once

// The environment a shell gets: the editor's own, with the terminal type set and the
// variables of other terminals and of activated project environments removed, so that
// the shell neither believes it runs inside tmux, kitty and the like nor inherits a
// virtualenv or conda prefix that belongs to the editor's launch.

#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"

namespace corvane {

inline constexpr std::string_view CHILD_TERM = "xterm-256color";
inline constexpr std::string_view CHILD_COLORTERM = "truecolor";

// True for a variable name on the scrub list (exact names, and prefixes ending in "_").
// A name that is not valid UTF-8 is never scrubbed.
bool is_scrubbed_name(std::string_view p_name);

// "NAME=VALUE" entries for the child, built from a null-terminated environment block
// (normally `environ`): TERM and COLORTERM replaced, scrubbed names dropped, everything
// else passed on unchanged and in order.
std::vector<std::string> child_environment(const char *const *p_entries);

} // namespace corvane
