// The pure parts of starting a child: the scrub list, the child's environment block,
// the program and its arguments, and the window size of a grid.

#include "pty/unix/pty_command.h"
#include "pty/unix/pty_env.h"
#include "pty/unix/pty_pair.h"
#include "utf8.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvane {
namespace {

struct NameCase {
	const char *name;
	bool scrubbed;
};

TEST(PtyEnvironment, ScrubListMatchesExactNamesAndPrefixes) {
	const NameCase cases[] = {
		{ "TERM_PROGRAM", true }, { "TERM_PROGRAM_VERSION", true },
		{ "TERM_PROGRAMX", false }, // exact name, not a prefix
		{ "GHOSTTY_RESOURCES_DIR", true }, { "GHOSTTY", false }, { "KITTY_WINDOW_ID", true }, { "KITTY", false },
		{ "WEZTERM_PANE", true }, { "ALACRITTY_SOCKET", true }, { "VTE_VERSION", true },
		{ "KONSOLE_DBUS_SESSION", true }, { "ITERM_SESSION_ID", true }, { "WT_SESSION", true },
		{ "WT_SESSION_X", false }, { "WT_PROFILE_ID", true }, { "WINDOWID", true }, { "TMUX", true },
		{ "TMUX_PANE", true }, { "TMUXX", false }, { "tmux", false }, // case-sensitive
		{ "STY", true }, { "STYLE", false }, { "DEVENV_ROOT", true }, { "DIRENV_DIFF", true }, { "VIRTUAL_ENV", true },
		{ "VIRTUAL_ENV_PROMPT", true }, { "VIRTUAL_ENVX", false }, { "CONDA_PREFIX", true }, { "CONDA", false },
		{ "IN_NIX_SHELL", true }, { "IN_NIX_SHELLS", false }, { "TERM", false }, { "TERMINFO", false },
		{ "HOME", false }, { "PATH", false }, { "SHELL", false }, { "LANG", false }, { "", false },
		{ "KITTY_\xff", false }, // not valid UTF-8: never removed
		{ "TMUX_\xc3\xa9", true }, // valid UTF-8 beyond ASCII
	};
	for (const NameCase &c : cases) {
		EXPECT_EQ(is_scrubbed_name(c.name), c.scrubbed) << "name: " << c.name;
	}
}

TEST(PtyEnvironment, Utf8Validity) {
	const std::pair<const char *, bool> cases[] = {
		{ "plain", true }, { "caf\xc3\xa9", true }, { "\xe2\x82\xac", true }, { "\xf0\x9f\x98\x80", true },
		{ "\xff", false }, { "\xc3", false }, // truncated
		{ "\xc0\xaf", false }, // overlong
		{ "\xe0\x80\xaf", false }, // overlong
		{ "\xed\xa0\x80", false }, // surrogate
		{ "\xf4\x90\x80\x80", false }, // above U+10FFFF
		{ "\x80", false }, // stray continuation
	};
	for (const auto &[text, valid] : cases) {
		EXPECT_EQ(is_valid_utf8(text), valid) << "text: " << text;
	}
}

TEST(Utf8, EncodesEachLengthAtItsBoundsAndReadsBackValid) {
	const std::pair<uint32_t, std::string> cases[] = {
		{ 0x41, "A" },
		{ 0x7F, "\x7F" },
		{ 0x80, "\xC2\x80" },
		{ 0x301, "\xCC\x81" },
		{ 0x7FF, "\xDF\xBF" },
		{ 0x800, "\xE0\xA0\x80" },
		{ 0xFFFD, "\xEF\xBF\xBD" },
		{ 0x10000, "\xF0\x90\x80\x80" },
		{ 0x1F600, "\xF0\x9F\x98\x80" },
		{ 0x10FFFF, "\xF4\x8F\xBF\xBF" },
	};
	for (const auto &[code_point, expected] : cases) {
		SCOPED_TRACE(code_point);
		std::string text = "x";
		append_utf8(text, code_point);
		EXPECT_EQ(text, "x" + expected);
		EXPECT_TRUE(is_valid_utf8(text));
		std::vector<uint8_t> bytes;
		append_utf8(bytes, code_point);
		EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
	}
}

TEST(PtyEnvironment, ChildEnvironmentReplacesTerminalTypeAndKeepsOrder) {
	const char *entries[] = {
		"HOME=/home/u",
		"TERM=dumb",
		"TMUX=/tmp/tmux,1,0",
		"PATH=/usr/bin",
		"COLORTERM=24bit",
		"TERM=vt100", // a duplicate goes too
		"NOEQUALS",
		"VIRTUAL_ENV_PROMPT=(venv)",
		"TERMINFO=/usr/share/terminfo",
		nullptr,
	};
	const std::vector<std::string> expected = {
		"HOME=/home/u",
		"PATH=/usr/bin",
		"NOEQUALS",
		"TERMINFO=/usr/share/terminfo",
		"TERM=xterm-256color",
		"COLORTERM=truecolor",
	};
	EXPECT_EQ(child_environment(entries), expected);
}

TEST(PtyEnvironment, EmptyBlockStillSetsTerminalType) {
	const char *entries[] = { nullptr };
	const std::vector<std::string> expected = { "TERM=xterm-256color", "COLORTERM=truecolor" };
	EXPECT_EQ(child_environment(entries), expected);
}

TEST(PtyCommand, ProgramChoice) {
	struct Case {
		std::optional<std::string> shell;
		const char *shell_env;
		const char *expected;
	};
	const Case cases[] = {
		{ "/usr/bin/fish", "/bin/bash", "/usr/bin/fish" },
		{ "my shell; rm -rf x", nullptr, "my shell; rm -rf x" }, // one program name, as written
		{ std::nullopt, "/bin/bash", "/bin/bash" }, { std::nullopt, nullptr, "/bin/sh" },
		{ std::nullopt, "", "/bin/sh" }, { std::nullopt, "/bin/\xff", "/bin/sh" }, // not valid text
	};
	for (const Case &c : cases) {
		EXPECT_EQ(choose_program(c.shell, c.shell_env), c.expected)
				<< "shell env: " << (c.shell_env ? c.shell_env : "(unset)");
	}
}

TEST(PtyCommand, LoginAddsOneArgument) {
	EXPECT_EQ(command_arguments("/bin/sh", true), (std::vector<std::string>{ "/bin/sh", "-l" }));
	EXPECT_EQ(command_arguments("/bin/sh", false), (std::vector<std::string>{ "/bin/sh" }));
}

TEST(PtyCommand, ExecCandidatesFollowPath) {
	struct Case {
		const char *program;
		const char *path;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "/bin/sh", "/usr/bin", { "/bin/sh" } },
		{ "./tool", "/usr/bin", { "./tool" } },
		{ "zsh", "/usr/local/bin:/usr/bin", { "/usr/local/bin/zsh", "/usr/bin/zsh" } },
		{ "zsh", ":/bin:", { "./zsh", "/bin/zsh", "./zsh" } },
		{ "zsh", nullptr, { "/usr/local/bin/zsh", "/usr/bin/zsh", "/bin/zsh" } },
		{ "a b", "/bin", { "/bin/a b" } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(exec_candidates(c.program, c.path), c.expected) << "program: " << c.program;
	}
}

TEST(PtyWindowSize, PixelSizesSaturate) {
	struct Case {
		std::uint16_t cols, rows, cell_w, cell_h;
		WindowSize expected;
	};
	const Case cases[] = {
		{ 100, 30, 20, 40, { 30, 100, 2000, 1200 } },
		{ 4000, 10, 20, 16, { 10, 4000, 65535, 160 } },
		{ 3276, 1, 20, 0, { 1, 3276, 65520, 0 } }, // just under the bound
		{ 3277, 1, 20, 1, { 1, 3277, 65535, 1 } }, // 65540 saturates
		{ 65535, 65535, 65535, 65535, { 65535, 65535, 65535, 65535 } },
		{ 0, 0, 20, 20, { 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		const WindowSize ws = grid_window_size(c.cols, c.rows, c.cell_w, c.cell_h);
		EXPECT_EQ(ws.rows, c.expected.rows);
		EXPECT_EQ(ws.cols, c.expected.cols);
		EXPECT_EQ(ws.pixel_width, c.expected.pixel_width) << c.cols << " x " << c.cell_w;
		EXPECT_EQ(ws.pixel_height, c.expected.pixel_height) << c.rows << " x " << c.cell_h;
	}
}

} // namespace
} // namespace corvane
