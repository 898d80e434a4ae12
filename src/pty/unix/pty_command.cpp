/*
 * Turns spawn options into what execve needs: choose_program settles the program text,
 * command_arguments builds argv from it, and exec_candidates lists the full paths to try, in
 * order.
 */
#include "pty/unix/pty_command.h"

#include "pty/unix/pty_env.h"

namespace corvane {

namespace {

constexpr std::string_view FALLBACK_PATH = "/usr/local/bin:/usr/bin:/bin";

} // namespace

std::string choose_program(const std::optional<std::string> &p_shell, const char *p_shell_env) {
	if (p_shell.has_value()) {
		return *p_shell;
	}
	if (p_shell_env != nullptr && *p_shell_env != '\0' && is_valid_utf8(p_shell_env)) {
		return p_shell_env;
	}
	return std::string(DEFAULT_SHELL);
}

std::vector<std::string> command_arguments(const std::string &p_program, bool p_login) {
	std::vector<std::string> args{ p_program };
	if (p_login) {
		args.emplace_back("-l");
	}
	return args;
}

std::vector<std::string> exec_candidates(const std::string &p_program, const char *p_path) {
	// An empty program, or one holding a slash anywhere, is tried only as given, with no PATH
	// search.
	if (p_program.empty() || p_program.find('/') != std::string::npos) {
		return { p_program };
	}
	const std::string_view path = p_path != nullptr ? std::string_view(p_path) : FALLBACK_PATH;
	std::vector<std::string> candidates;
	std::size_t start = 0;
	while (true) {
		const std::size_t end = path.find(':', start);
		// A trailing colon leaves a last empty entry: "/bin:" with program "zsh" gives "/bin/zsh",
		// then "./zsh".
		std::string_view dir = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
		if (dir.empty()) {
			dir = ".";
		}
		candidates.push_back(std::string(dir) + "/" + p_program);
		if (end == std::string_view::npos) {
			break;
		}
		start = end + 1;
	}
	return candidates;
}

} // namespace corvane
