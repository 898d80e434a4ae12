// Focus reports and the colour scheme's refresh on a real emulator: what the program hears
// when focus or the scheme changes, and what the emulator answers afterwards.

#include "terminal/focus_report.h"
#include "terminal/theme_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_support.h"

namespace corvane {
namespace {

using test::InputTerminal;
using test::visible;

constexpr const char *FOCUS_EVENTS_ON = "\x1b[?1004h";
constexpr const char *FOCUS_EVENTS_OFF = "\x1b[?1004l";

// Sets the control's and the window's focus and reports.
void set_focus(InputTerminal &p_terminal, bool p_control, bool p_window) {
	p_terminal.state().has_focus = p_control;
	p_terminal.state().window_focused = p_window;
	report_focus(p_terminal.state());
}

// Each step runs its setup bytes before changing focus, so a mode switch takes effect before the
// focus change in the same step. The expected focus_reported is true only when both the control
// and the window have focus. It keeps following that combined focus while mode 1004 is off. That
// way, turning the mode back on with no change sends nothing stale.
TEST(FocusReport, OnlyChangesOfTheCombinedFocusAreReportedAndOnlyWithMode1004) {
	struct Step {
		const char *what;
		const char *setup;
		bool control;
		bool window;
		std::string expected;
		bool reported;
	};
	const Step steps[] = {
		{ "gained without the mode", "", true, true, "", true },
		{ "mode on, nothing changed", FOCUS_EVENTS_ON, true, true, "", true },
		{ "window lost while the control keeps focus", "", true, false, "\x1b[O", false },
		{ "control lost too: still out", "", false, false, "", false },
		{ "window back, control still out", "", false, true, "", false },
		{ "control back", "", true, true, "\x1b[I", true },
		{ "again: no change", "", true, true, "", true },
		{ "mode off, control lost: remembered", FOCUS_EVENTS_OFF, false, true, "", false },
		{ "mode on again, no change", FOCUS_EVENTS_ON, false, true, "", false },
		{ "gained", "", true, true, "\x1b[I", true },
	};
	InputTerminal terminal;
	for (const Step &step : steps) {
		terminal.feed(step.setup);
		set_focus(terminal, step.control, step.window);
		EXPECT_EQ(visible(terminal.written()), visible(step.expected)) << step.what;
		EXPECT_EQ(terminal.state().focus_reported, step.reported) << step.what;
	}
}

// With child_exited set, focus_reported still follows the combined focus, but no report is written
// to the shell.
TEST(FocusReport, AfterTheShellExitedNothingIsSentButTheFocusIsFollowed) {
	InputTerminal terminal;
	terminal.feed(FOCUS_EVENTS_ON);
	terminal.state().child_exited = true;
	set_focus(terminal, true, true);
	EXPECT_TRUE(terminal.state().focus_reported);
	set_focus(terminal, false, true);
	EXPECT_FALSE(terminal.state().focus_reported);
	EXPECT_EQ(terminal.written(), "");
}

// Builds a scheme told apart by its background byte: palette entry i becomes (i, background, 7),
// so entry 17 of the light scheme built with 240 is (17, 240, 7), as checked when the colours
// reach the emulator.
ColorScheme scheme_of(uint32_t p_dark, uint8_t p_background) {
	ColorScheme scheme;
	scheme.dark = p_dark;
	scheme.background = Rgb8{ p_background, p_background, p_background };
	scheme.foreground = Rgb8{ uint8_t(255 - p_background), 0, 0 };
	scheme.cursor = Rgb8{ 1, 2, 3 };
	for (size_t i = 0; i < scheme.palette.size(); ++i) {
		scheme.palette[i] = Rgb8{ uint8_t(i), p_background, 7 };
	}
	return scheme;
}

// The emulator's colour-scheme answer, as the program would get it.
std::string scheme_answer(InputTerminal &p_terminal) {
	// Drains earlier output so the return holds only the reply to the 996 query.
	p_terminal.written();
	p_terminal.feed("\x1b[?996n");
	return visible(p_terminal.written());
}

// Counts the emulator's set-option calls and can fail one option.
int g_set_calls = 0;
int g_failing_option = -1;
// Every call is counted, the failing one included, and the others are passed on to the real setter
// so the colours still reach the emulator.
GhosttyResult counting_set(GhosttyTerminal p_terminal, GhosttyTerminalOption p_option, const void *p_value) {
	++g_set_calls;
	if (p_option == g_failing_option) {
		return GHOSTTY_OUT_OF_MEMORY;
	}
	return ghostty_terminal_set(p_terminal, p_option, p_value);
}

class ColorSchemeRefresh : public ::testing::Test {
protected:
	// The globals outlive each test, so they are reset here. Each test starts with dark applied
	// and a scheme cell of 1, which is what the emulator answers as 997;1.
	void SetUp() override {
		g_set_calls = 0;
		g_failing_option = -1;
		terminal.state().applied_scheme = dark;
		*terminal.state().scheme_cell = 1;
	}

	InputTerminal terminal;
	const ColorScheme dark = scheme_of(1, 20);
	const ColorScheme light = scheme_of(0, 240);
};

TEST_F(ColorSchemeRefresh, TheSameSchemeTouchesNothing) {
	// An equal scheme makes no emulator calls, marks nothing dirty and sends nothing.
	EXPECT_TRUE(apply_color_scheme(terminal.state(), dark, &counting_set));
	EXPECT_EQ(g_set_calls, 0);
	EXPECT_FALSE(terminal.state().dirty);
	EXPECT_EQ(terminal.written(), "");
}

TEST_F(ColorSchemeRefresh, DarkToLightIsAnnouncedOnceWhileTheProgramAskedForIt) {
	terminal.feed("\x1b[?2031h");
	EXPECT_TRUE(apply_color_scheme(terminal.state(), light, &counting_set));
	// Four calls: background, foreground, cursor and palette. Because mode 2031 was set, the
	// change to light is announced as 997;2.
	EXPECT_EQ(g_set_calls, 4);
	EXPECT_EQ(visible(terminal.written()), visible("\x1b[?997;2n"));
	EXPECT_TRUE(terminal.state().dirty);
	EXPECT_EQ(terminal.state().applied_scheme, light);
	// 0 in the cell marks a light scheme; the emulator's later 996 answer reads this cell.
	EXPECT_EQ(*terminal.state().scheme_cell, 0u);
	// Once only.
	EXPECT_TRUE(apply_color_scheme(terminal.state(), light, &counting_set));
	EXPECT_EQ(terminal.written(), "");
	// And back.
	EXPECT_TRUE(apply_color_scheme(terminal.state(), dark, &counting_set));
	EXPECT_EQ(visible(terminal.written()), visible("\x1b[?997;1n"));
}

TEST_F(ColorSchemeRefresh, WithoutTheModeNothingIsSentButTheAnswerFollows) {
	EXPECT_EQ(scheme_answer(terminal), visible("\x1b[?997;1n"));
	EXPECT_TRUE(apply_color_scheme(terminal.state(), light));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_EQ(scheme_answer(terminal), visible("\x1b[?997;2n"));
}

TEST_F(ColorSchemeRefresh, NewColoursOfTheSameDarknessRepaintWithoutANotice) {
	terminal.feed("\x1b[?2031h");
	ColorScheme other_dark = scheme_of(1, 30);
	// The dark flag is unchanged, so no 997 notice is sent, yet the new colours are recorded and
	// the screen is marked dirty.
	EXPECT_TRUE(apply_color_scheme(terminal.state(), other_dark));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_TRUE(terminal.state().dirty);
	EXPECT_EQ(terminal.state().applied_scheme, other_dark);
}

TEST_F(ColorSchemeRefresh, TheColoursReachTheEmulator) {
	EXPECT_TRUE(apply_color_scheme(terminal.state(), light));
	GhosttyColorRgb palette[256];
	ASSERT_EQ(ghostty_terminal_get(terminal.emulator(), GHOSTTY_TERMINAL_DATA_COLOR_PALETTE, palette), GHOSTTY_SUCCESS);
	EXPECT_EQ(palette[17].r, 17);
	EXPECT_EQ(palette[17].g, 240);
	EXPECT_EQ(palette[17].b, 7);
}

TEST_F(ColorSchemeRefresh, AnEmulatorErrorRecordsNothingSoTheNextRefreshTriesAgain) {
	terminal.feed("\x1b[?2031h");
	// The options are tried in the order 12, 11, 13, 14, which maps each failing option to its
	// call position: background 1, foreground 2, cursor 3, palette 4.
	for (int option : { 12, 11, 13, 14 }) {
		g_failing_option = option;
		g_set_calls = 0;
		const VtStatus status = apply_color_scheme(terminal.state(), light, &counting_set);
		ASSERT_FALSE(status) << option;
		EXPECT_EQ(status.error().text(), "out of memory");
		// The calls stop at the failing one: background, foreground, cursor, palette.
		const int position = option == 12 ? 1 : option == 11 ? 2 : option == 13 ? 3 : 4;
		EXPECT_EQ(g_set_calls, position) << option;
		// A failure leaves the applied scheme, the cell and the dirty flag as they were and sends
		// nothing. This keeps the light scheme a change, so the retry below still applies and
		// announces it.
		EXPECT_EQ(terminal.state().applied_scheme, dark) << option;
		EXPECT_EQ(*terminal.state().scheme_cell, 1u) << option;
		EXPECT_FALSE(terminal.state().dirty) << option;
		EXPECT_EQ(terminal.written(), "") << option;
	}
	// Clears the injected failure so the retry succeeds.
	g_failing_option = -1;
	EXPECT_TRUE(apply_color_scheme(terminal.state(), light, &counting_set));
	EXPECT_EQ(visible(terminal.written()), visible("\x1b[?997;2n"));
}

} // namespace
} // namespace corvane
