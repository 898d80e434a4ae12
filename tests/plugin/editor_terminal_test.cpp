// The rules behind editor terminals that need no engine: the name a shell gives its
// terminal, the font size a setting gives, which environment values count as text, and the
// numbering of dock terminals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/editor_terminal.h"
#include "utf8.h"

namespace corvane {
namespace {

TEST(ShellTitle, TheLastPartOfThePathAfterEitherSeparator) {
	struct Case {
		const char *shell;
		const char *title;
	};
	const Case cases[] = {
		{ "/bin/zsh", "zsh" },
		{ "zsh", "zsh" },
		{ "C:\\Program Files\\Git\\bin\\bash.exe", "bash.exe" },
		{ "/usr/local/bin\\fish", "fish" },
		{ "C:\\tools/nu", "nu" },
		{ "/opt/shells/", "shell" },
		{ "C:\\shells\\", "shell" },
		{ "", "shell" },
		{ "/", "shell" },
		{ " zsh ", " zsh " }, // as stored, not trimmed
		{ "/home/u/my shell.sh", "my shell.sh" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(shell_title(c.shell), c.title) << '"' << c.shell << '"';
	}
}

TEST(EditorFontSize, ClampedToSixThroughSeventyTwoAfterTakingThirtyTwoBits) {
	struct Case {
		int64_t setting;
		int32_t size;
	};
	const Case cases[] = {
		{ 3, 6 }, { 6, 6 }, { 40, 40 }, { 72, 72 }, { 100, 72 }, { -5, 6 }, { 0, 6 },
		{ int64_t(1) << 32 | 20, 20 }, // the engine's conversion keeps the low 32 bits
		{ int64_t(0xFFFFFFFF), 6 }, // -1 as 32 bits
	};
	for (const Case &c : cases) {
		EXPECT_EQ(editor_font_size(c.setting), c.size) << c.setting;
	}
}

TEST(Utf8, WellFormedTextOnly) {
	struct Case {
		std::string bytes;
		bool text;
	};
	const Case cases[] = {
		{ "/bin/zsh", true }, { "", true }, { "/home/j\xC3\xBCrgen/bin/fish", true }, // ü
		{ "\xE2\x82\xAC", true }, // €
		{ "\xF0\x9F\x90\x9A", true }, // a four-byte sequence
		{ "/bin/\xFFsh", false }, { "\xC3", false }, // cut short
		{ "\xC0\xAF", false }, // overlong '/'
		{ "\xED\xA0\x80", false }, // a surrogate
		{ "\xF4\x90\x80\x80", false }, // past U+10FFFF
		{ "\x80", false }, // a continuation byte alone
	};
	for (const Case &c : cases) {
		EXPECT_EQ(is_valid_utf8(c.bytes), c.text) << c.bytes;
	}
}

// Dock terminals opened and closed: each step says whether any was open when the next one
// is made, and the name it gets.
TEST(DockTerminalNames, NumberedWhileOthersAreOpenAndAfreshOnceAllAreClosed) {
	struct Step {
		bool any_open;
		const char *name;
	};
	const Step steps[] = {
		{ false, "zsh" },
		{ true, "zsh (2)" },
		{ true, "zsh (3)" },
		{ false, "zsh" }, // all three exited
		{ true, "zsh (2)" },
	};
	uint32_t counter = 0;
	for (const Step &step : steps) {
		EXPECT_EQ(next_dock_terminal_name(step.any_open, counter, "zsh"), step.name);
	}
	EXPECT_EQ(counter, 2u);
}

TEST(DockTerminalNames, TheCounterWrapsAsThirtyTwoBits) {
	uint32_t counter = UINT32_MAX;
	EXPECT_EQ(next_dock_terminal_name(true, counter, "sh"), "sh (0)");
	EXPECT_EQ(counter, 0u);
	// A counter of 0 with terminals open names the next one as a first terminal.
	EXPECT_EQ(next_dock_terminal_name(true, counter, "sh"), "sh");
	EXPECT_EQ(counter, 1u);
	EXPECT_EQ(next_dock_terminal_name(true, counter, "sh"), "sh (2)");
}

} // namespace
} // namespace corvane
