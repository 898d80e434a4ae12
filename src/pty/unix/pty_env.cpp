/*
 * Filters an environment block for a child shell. Each entry's name, the text before its first
 * '=', is checked against two tables of exact names and "_"-ending prefixes. Matching entries are
 * dropped, along with any inherited TERM and COLORTERM. Those two are then appended once, with
 * fixed values, after everything kept.
 */
#include "pty/unix/pty_env.h"

#include <array>
#include <cstdint>

namespace corvane {

namespace {

// Terminal-identity variables, in the order they are tested. An entry ending in "_" is a
// prefix, every other entry an exact name.
constexpr std::array<std::string_view, 15> TERMINAL_IDENTITY = { "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "GHOSTTY_",
	"KITTY_", "WEZTERM_", "ALACRITTY_", "VTE_VERSION", "KONSOLE_", "ITERM_", "WT_SESSION", "WT_PROFILE_ID", "WINDOWID",
	"TMUX", "TMUX_", "STY" };

// Project-environment variables (nix, direnv, virtualenv, conda), tested after the table.
constexpr std::array<std::string_view, 6> PROJECT_ENVIRONMENT = { "DEVENV_", "DIRENV_", "VIRTUAL_ENV", "VIRTUAL_ENV_",
	"CONDA_", "IN_NIX_SHELL" };

bool matches_entry(std::string_view p_name, std::string_view p_entry) {
	// So "KITTY_" matches "KITTY_WINDOW_ID" but not a bare "KITTY", while "TMUX" matches only
	// itself; this is why the tables list both "TMUX" and "TMUX_".
	if (p_entry.ends_with('_')) {
		return p_name.starts_with(p_entry);
	}
	return p_name == p_entry;
}

template <std::size_t N>
bool matches_any(std::string_view p_name, const std::array<std::string_view, N> &p_entries) {
	for (std::string_view entry : p_entries) {
		if (matches_entry(p_name, entry)) {
			return true;
		}
	}
	return false;
}

} // namespace

bool is_scrubbed_name(std::string_view p_name) {
	if (!is_valid_utf8(p_name)) {
		return false;
	}
	return matches_any(p_name, TERMINAL_IDENTITY) || matches_any(p_name, PROJECT_ENVIRONMENT);
}

std::vector<std::string> child_environment(const char *const *p_entries) {
	std::vector<std::string> result;
	for (const char *const *entry = p_entries; entry != nullptr && *entry != nullptr; entry++) {
		const std::string_view text(*entry);
		// An entry with no '=' makes find return npos, so the whole text is taken as the name.
		const std::string_view name = text.substr(0, text.find('='));
		if (name == "TERM" || name == "COLORTERM" || is_scrubbed_name(name)) {
			continue;
		}
		result.emplace_back(text);
	}
	result.push_back("TERM=" + std::string(CHILD_TERM));
	result.push_back("COLORTERM=" + std::string(CHILD_COLORTERM));
	return result;
}

} // namespace corvane
