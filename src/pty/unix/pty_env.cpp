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

// Length of the UTF-8 sequence that starts with p_lead, or 0 when p_lead cannot start one.
std::size_t sequence_length(std::uint8_t p_lead) {
	if (p_lead < 0x80) {
		return 1;
	}
	if (p_lead >= 0xC2 && p_lead <= 0xDF) {
		return 2;
	}
	if (p_lead >= 0xE0 && p_lead <= 0xEF) {
		return 3;
	}
	if (p_lead >= 0xF0 && p_lead <= 0xF4) {
		return 4;
	}
	return 0;
}

bool is_continuation(std::uint8_t p_byte) {
	return (p_byte & 0xC0) == 0x80;
}

// Rejects overlong forms, surrogates and code points above U+10FFFF, which the lead byte
// alone does not rule out.
bool second_byte_in_range(std::uint8_t p_lead, std::uint8_t p_second) {
	switch (p_lead) {
		case 0xE0:
			return p_second >= 0xA0;
		case 0xED:
			return p_second <= 0x9F;
		case 0xF0:
			return p_second >= 0x90;
		case 0xF4:
			return p_second <= 0x8F;
		default:
			return true;
	}
}

} // namespace

bool is_valid_utf8(std::string_view p_text) {
	std::size_t i = 0;
	while (i < p_text.size()) {
		const auto lead = static_cast<std::uint8_t>(p_text[i]);
		const std::size_t length = sequence_length(lead);
		if (length == 0 || i + length > p_text.size()) {
			return false;
		}
		for (std::size_t k = 1; k < length; k++) {
			if (!is_continuation(static_cast<std::uint8_t>(p_text[i + k]))) {
				return false;
			}
		}
		if (length > 1 && !second_byte_in_range(lead, static_cast<std::uint8_t>(p_text[i + 1]))) {
			return false;
		}
		i += length;
	}
	return true;
}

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
