#pragma once

// What the child runs: a program and its argument vector, never a shell command line, so
// that a program text holding spaces or quotes is one program name and nothing more.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::string_view DEFAULT_SHELL = "/bin/sh";

// The given shell; else SHELL when it is set, valid UTF-8 and not empty; else /bin/sh.
// p_shell_env is the value of SHELL, or null when it is unset.
std::string choose_program(const std::optional<std::string> &p_shell, const char *p_shell_env);

// argv: the program itself, then "-l" for a login shell.
std::vector<std::string> command_arguments(const std::string &p_program, bool p_login);

// The paths execve is tried with, in order, as execvp searches them: the program itself
// when it holds a slash, else each directory of p_path (an empty entry is the current
// directory; an unset PATH gives "/usr/local/bin:/usr/bin:/bin").
std::vector<std::string> exec_candidates(const std::string &p_program, const char *p_path);

} // namespace corvane
