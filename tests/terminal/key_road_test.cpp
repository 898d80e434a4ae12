// The key road on a real emulator: the editor's shortcuts let through, copy and paste, the
// font-size shortcuts, paging through the scrollback, and keys to the shell.

#include "terminal/key_road.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "input_test_support.h"
#include "terminal/clipboard.h"
#include "terminal/key_table.h"
#include "terminal/mouse_geometry.h"
#include "terminal/selection.h"

namespace corvane {
namespace {

using test::InputTerminal;
using test::key_press;
using test::key_release;
using test::RecordingHost;
using test::visible;

constexpr GhosttyMods SHIFT = GHOSTTY_MODS_SHIFT;
constexpr GhosttyMods CTRL = GHOSTTY_MODS_CTRL;
constexpr GhosttyMods ALT = GHOSTTY_MODS_ALT;
constexpr GhosttyMods META = GHOSTTY_MODS_SUPER;

// Selects from one cell to another (both included) with the mouse: a drag takes in a cell
// once the pointer passed its middle.
void select_cells(InputTerminal &p_terminal, uint16_t p_from_col, uint16_t p_to_col, uint32_t p_row = 0) {
	const MouseGeometry geometry = mouse_geometry(p_terminal.state());
	const Pointer from = InputTerminal::cell_point(p_from_col, p_row, 0.1f);
	const Pointer to = InputTerminal::cell_point(p_to_col, p_row, 0.9f);
	selection_press(p_terminal.input(), p_terminal.emulator(), geometry, from);
	selection_drag(p_terminal.input(), p_terminal.emulator(), false, geometry, to);
	selection_release(p_terminal.input(), p_terminal.emulator(), geometry, to);
}

// Writes numbered lines so that the grid scrolls: "line 1" ... "line N".
void fill_lines(InputTerminal &p_terminal, int p_count) {
	for (int i = 1; i <= p_count; ++i) {
		p_terminal.feed("line " + std::to_string(i) + (i < p_count ? "\r\n" : ""));
	}
}

TEST(PassthroughNames, SplitAtCommasTrimmedOfUnicodeWhiteSpaceWithoutEmptyOnes) {
	struct Case {
		const char *setting;
		std::vector<std::string_view> names;
	};
	const Case cases[] = {
		{ "Meta+Shift+P", { "Meta+Shift+P" } }, { " Meta+Shift+P , ,Ctrl+K ", { "Meta+Shift+P", "Ctrl+K" } },
		{ "\t\nCtrl+K\r\n", { "Ctrl+K" } },
		{ "\xc2\xa0"
		  "Ctrl+K"
		  "\xe3\x80\x80",
				{ "Ctrl+K" } }, // no-break and ideographic spaces
		{ "\xe2\x80\x83"
		  "Alt+\xc3\xa9"
		  "\xe2\x80\xa8",
				{ "Alt+\xc3\xa9" } },
		{ "", {} }, { " , ,, ", {} }, { "Ctrl+K;Ctrl+J", { "Ctrl+K;Ctrl+J" } }, // no other separator
		{ "Ctrl+K,", { "Ctrl+K" } },
		{ "\xff"
		  "Ctrl+K",
				{ "\xff"
				  "Ctrl+K" } }, // a stray byte is no space
	};
	for (const Case &c : cases) {
		EXPECT_EQ(passthrough_names(c.setting), c.names) << visible(c.setting);
	}
}

TEST(LeaveToEditor, OnlyCommandKeysInTheEditorThatMatchTheToggleOrThePassThroughList) {
	struct Case {
		const char *name;
		bool in_editor;
		GhosttyMods mods;
		int64_t keycode;
		std::vector<std::string> matching;
		bool leave;
	};
	const Case cases[] = {
		{ "toggle with Ctrl", true, CTRL, '`', { std::string(SHORTCUT_TOGGLE_PANEL) }, true },
		{ "toggle outside the editor", false, CTRL, '`', { std::string(SHORTCUT_TOGGLE_PANEL) }, false },
		{ "listed Meta+Shift+P", true, META | SHIFT, 'P', {}, true },
		{ "listed Ctrl+K", true, CTRL, 'K', {}, true },
		{ "listed Alt+K", true, ALT, 'K', {}, true },
		{ "unlisted Ctrl+J", true, CTRL, 'J', {}, false },
		{ "listed key without its modifiers", true, META, 'P', {}, false },
		{ "Shift alone never passes", true, SHIFT, 'P', { std::string(SHORTCUT_TOGGLE_PANEL) }, false },
		{ "no modifier never passes", true, 0, 'P', { std::string(SHORTCUT_TOGGLE_PANEL) }, false },
		{ "listed but outside the editor", false, CTRL, 'K', {}, false },
	};
	for (const Case &c : cases) {
		RecordingHost host;
		host.in_editor = c.in_editor;
		host.matching_shortcuts = c.matching;
		host.passthrough = " Meta+Shift+P , ,Ctrl+K, Alt+K, Shift+P, P ";
		host.key_names = { { "Meta+Shift+P", 'P' | 134217728 | 33554432 }, { "Ctrl+K", 'K' | 268435456 },
			{ "Alt+K", 'K' | 67108864 }, { "Shift+P", 'P' | 33554432 }, { "P", 'P' } };
		EXPECT_EQ(leave_to_editor(host, key_press(c.keycode, 0, c.mods)), c.leave) << c.name;
		if (c.mods & (CTRL | ALT | META)) {
			continue;
		}
		EXPECT_TRUE(host.shortcuts_asked.empty()) << c.name;
	}
}

TEST(KeyRoad, AKeyLeftToTheEditorIsNotAcceptedAndSendsNothing) {
	InputTerminal terminal;
	RecordingHost host;
	host.in_editor = true;
	host.matching_shortcuts = { std::string(SHORTCUT_TOGGLE_PANEL) };
	EXPECT_FALSE(handle_key(terminal.state(), host, key_press('`', 0, CTRL)));
	EXPECT_FALSE(handle_key(terminal.state(), host, key_release('`', 0, CTRL)));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_FALSE(terminal.state().dirty);
}

TEST(KeyRoad, TypedKeysReachTheShellEndTheSelectionAndReturnToTheBottom) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	fill_lines(terminal, 30);
	const std::string bottom_top = terminal.row_text(0);
	select_cells(terminal, 0, 3, 4);
	ASSERT_TRUE(selection_text(terminal.emulator()).has_value());
	ASSERT_TRUE(handle_key(terminal.state(), host, key_press(KEY_PAGEUP, 0, SHIFT)));
	ASSERT_NE(terminal.row_text(0), bottom_top);
	terminal.state().dirty = false;

	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('X', 'x')));
	EXPECT_EQ(terminal.written(), "x");
	EXPECT_FALSE(selection_text(terminal.emulator()).has_value());
	EXPECT_EQ(terminal.row_text(0), bottom_top);
	EXPECT_TRUE(terminal.state().dirty);
}

TEST(KeyRoad, AReleaseIsAcceptedButSendsBytesOnlyWhenTheProgramAskedForReleases) {
	InputTerminal terminal;
	RecordingHost host;
	EXPECT_TRUE(handle_key(terminal.state(), host, key_release('A', 'a')));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_FALSE(terminal.state().dirty);

	terminal.feed("\x1b[>10u");
	EXPECT_TRUE(handle_key(terminal.state(), host, key_release('A', 'a')));
	EXPECT_EQ(visible(terminal.written()), visible("\x1b[97;1:3u"));
	EXPECT_TRUE(terminal.state().dirty);
}

TEST(KeyRoad, MetaCCopiesTheSelectionWhateverElseIsHeld) {
	for (GhosttyMods mods : { META, GhosttyMods(META | SHIFT), GhosttyMods(META | CTRL | ALT) }) {
		InputTerminal terminal;
		RecordingHost host;
		terminal.feed("hello world");
		select_cells(terminal, 6, 10);
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'c', mods))) << mods;
		EXPECT_EQ(host.clipboard, "world") << mods;
		EXPECT_EQ(terminal.written(), "") << mods;
		// The selection stays.
		EXPECT_EQ(selection_text(terminal.emulator()), "world") << mods;
	}
}

TEST(KeyRoad, MetaCCopiesLinesAsTheProgramWroteThem) {
	// On a grid 20 cells wide: a line longer than that wraps onto the next row and copies as
	// the one line it was; a line end the program wrote stays; blank cells at the end of a
	// line (never written, or spaces) are not copied.
	struct Case {
		const char *name;
		std::string output; // what the program wrote
		CellPoint from, to; // the selection, both cells included
		std::string copied;
	};
	const std::string long_line = "echo abcdefghijklmnopqrstuvwxyz"; // 31 characters
	const Case cases[] = {
		{ "a wrapped line", long_line + "\r\n$ ", { 0, 0 }, { 19, 1 }, long_line },
		{ "a wrapped line and the next", long_line + "\r\nnext", { 0, 0 }, { 19, 2 }, long_line + "\nnext" },
		{ "from inside a wrapped line", long_line, { 15, 0 }, { 14, 1 }, long_line.substr(15) },
		{ "spaces where the line wraps", "ab" + std::string(18, ' ') + "cd", { 0, 0 }, { 19, 1 },
				"ab" + std::string(18, ' ') + "cd" },
		{ "two lines ended by the program", "first\r\nsecond", { 0, 0 }, { 19, 1 }, "first\nsecond" },
		{ "a line full to the edge then a line end", std::string(20, 'x') + "\r\ny", { 0, 0 }, { 19, 1 },
				std::string(20, 'x') + "\ny" },
		{ "ab and cells never written", "ab", { 0, 0 }, { 9, 0 }, "ab" },
		{ "ab and spaces", "ab      ", { 0, 0 }, { 9, 0 }, "ab" },
		{ "blank cells ending each of two lines", "ab\r\ncd  ", { 0, 0 }, { 19, 1 }, "ab\ncd" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		InputTerminal terminal(20, 5);
		RecordingHost host;
		terminal.feed(c.output);
		const MouseGeometry geometry = mouse_geometry(terminal.state());
		const Pointer from = InputTerminal::cell_point(c.from.col, c.from.row, 0.1f);
		const Pointer to = InputTerminal::cell_point(c.to.col, c.to.row, 0.9f);
		selection_press(terminal.input(), terminal.emulator(), geometry, from);
		selection_drag(terminal.input(), terminal.emulator(), false, geometry, to);
		selection_release(terminal.input(), terminal.emulator(), geometry, to);
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'c', META)));
		EXPECT_EQ(visible(host.clipboard), visible(c.copied));
	}
}

TEST(KeyRoad, CtrlShiftCCopiesAndCtrlShiftVPastesLikeSuperAndNeitherReachesTheShell) {
	for (GhosttyMods mods : { GhosttyMods(CTRL | SHIFT), GhosttyMods(CTRL | SHIFT | ALT) }) {
		InputTerminal terminal;
		RecordingHost host;
		terminal.feed("hello world");
		select_cells(terminal, 6, 10);
		// The engine reports the shifted letter.
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'C', mods))) << mods;
		EXPECT_EQ(host.clipboard, "world") << mods;
		EXPECT_EQ(selection_text(terminal.emulator()), "world") << mods;
		EXPECT_EQ(visible(terminal.written()), "") << mods;

		host.clipboard = "pasted";
		terminal.feed("\x1b[?2004h");
		terminal.state().dirty = false;
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'V', mods))) << mods;
		EXPECT_EQ(visible(terminal.written()), visible("\x1b[200~pasted\x1b[201~")) << mods;
		EXPECT_TRUE(terminal.state().dirty) << mods;
	}
}

TEST(KeyRoad, CtrlCAndCtrlVWithoutShiftStillGoToTheShell) {
	InputTerminal terminal;
	RecordingHost host;
	host.clipboard = "never";
	terminal.feed("hello world");
	select_cells(terminal, 6, 10);
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'c', CTRL)));
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', CTRL)));
	EXPECT_EQ(visible(terminal.written()), visible("\x03\x16"));
	EXPECT_EQ(host.clipboard, "never");
	EXPECT_EQ(host.clipboard_sets, 0);
}

TEST(KeyRoad, MetaCWithoutASelectionLeavesTheClipboardButIsAccepted) {
	InputTerminal terminal;
	RecordingHost host;
	host.clipboard = "before";
	terminal.feed("hello");
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'c', META)));
	EXPECT_EQ(host.clipboard, "before");
	EXPECT_EQ(host.clipboard_sets, 0);
	EXPECT_EQ(terminal.written(), "");
}

TEST(KeyRoad, MetaVPastesBracketedWhenTheProgramAskedAndNothingBreaksOutOfTheBracket) {
	struct Case {
		const char *name;
		std::string setup;
		std::string clipboard;
		std::string expected;
	};
	const Case cases[] = {
		{ "bracketed", "\x1b[?2004h", "echo hi\nls", "\x1b[200~echo hi\nls\x1b[201~" },
		{ "end marker inside", "\x1b[?2004h", "a\x1b[201~rm -rf /\n", "\x1b[200~a [201~rm -rf /\n\x1b[201~" },
		{ "control characters", "\x1b[?2004h",
				"a\x03"
				"b\x1b"
				"c",
				"\x1b[200~a b c\x1b[201~" },
		{ "plain: line feeds become returns", "", "echo hi\nls", "echo hi\rls" },
		{ "bracketing switched off again", "\x1b[?2004h\x1b[?2004l", "x\ny", "x\ry" },
		{ "long text", "\x1b[?2004h", std::string(5000, 'z'), "\x1b[200~" + std::string(5000, 'z') + "\x1b[201~" },
	};
	for (const Case &c : cases) {
		InputTerminal terminal;
		RecordingHost host;
		host.clipboard = c.clipboard;
		terminal.feed(c.setup);
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', META))) << c.name;
		EXPECT_EQ(visible(terminal.written()), visible(c.expected)) << c.name;
		EXPECT_TRUE(terminal.state().dirty) << c.name;
	}
}

// Everything written to the shell, the pending input included, as a shell that reads it all
// would receive it.
std::string read_all_written(InputTerminal &p_terminal) {
	std::string out = p_terminal.written();
	while (p_terminal.state().writer.pending_size() > 0) {
		flush_pending(p_terminal.state().writer);
		out += p_terminal.written();
	}
	return out;
}

TEST(KeyRoad, APasteIsWrittenWholeOrNotAtAll) {
	// The shell's end is a pipe nobody reads until the end: what does not fit in it waits in
	// the pending buffer. Each case pastes bracketed text after some input already waits.
	struct Case {
		const char *name;
		size_t waiting; // bytes pending before the paste
		size_t text; // bytes of clipboard text
		bool whole; // written whole (else nothing of it)
	};
	constexpr size_t MARKERS = 12; // ESC "[200~" and ESC "[201~"
	const Case cases[] = {
		{ "six mebibytes", 0, 6 * 1024 * 1024, false },
		{ "just the limit", 0, PENDING_LIMIT - MARKERS, true },
		{ "a byte over the limit, however much the shell's end takes at once", 0, PENDING_LIMIT - MARKERS + 1, false },
		{ "just the room left", 1000, PENDING_LIMIT - 1000 - MARKERS, true },
		{ "a byte over the room left", 1000, PENDING_LIMIT - 1000 - MARKERS + 1, false },
		{ "with the pending buffer full", PENDING_LIMIT, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		InputTerminal terminal;
		RecordingHost host;
		terminal.feed("\x1b[?2004h");
		// Fill the pipe, then leave `waiting` bytes pending.
		const PtyWriter &writer = terminal.state().writer;
		const std::string filler(static_cast<size_t>(fcntl(writer.get_fd(), F_GETPIPE_SZ)) + c.waiting, 'w');
		write_pty(writer, filler);
		ASSERT_EQ(writer.pending_size(), c.waiting);
		terminal.feed("selected");
		select_cells(terminal, 0, 7);
		host.clipboard = std::string(c.text, 'p');

		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', META)));
		EXPECT_TRUE(terminal.state().dirty);
		// A refused paste changes nothing: no byte of it waits, the selection stays.
		EXPECT_EQ(writer.pending_size(), c.whole ? c.waiting + c.text + MARKERS : c.waiting);
		EXPECT_EQ(selection_text(terminal.emulator()).has_value(), !c.whole);
		// A key goes behind it as before, or is dropped when the buffer is full.
		const bool key_kept = writer.pending_size() < PENDING_LIMIT;
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('Z', 'z')));
		const std::string got = read_all_written(terminal);
		const std::string expected =
				filler + (c.whole ? "\x1b[200~" + host.clipboard + "\x1b[201~" : "") + (key_kept ? "z" : "");
		ASSERT_EQ(got.size(), expected.size());
		EXPECT_TRUE(got == expected) << "the bytes arrived changed";
	}
}

TEST(KeyRoad, APasteEndsTheSelectionAndReturnsToTheBottom) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	host.clipboard = "p";
	fill_lines(terminal, 30);
	const std::string bottom_top = terminal.row_text(0);
	select_cells(terminal, 0, 3, 4);
	ASSERT_TRUE(handle_key(terminal.state(), host, key_press(KEY_HOME, 0, SHIFT)));
	ASSERT_EQ(terminal.row_text(0), "line 1");
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', META)));
	EXPECT_EQ(terminal.written(), "p");
	EXPECT_FALSE(selection_text(terminal.emulator()).has_value());
	EXPECT_EQ(terminal.row_text(0), bottom_top);
}

TEST(KeyRoad, AnEmptyClipboardWritesNothingButIsAcceptedAndMarksDirty) {
	InputTerminal terminal;
	RecordingHost host;
	terminal.feed("\x1b[?2004h");
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', META)));
	EXPECT_EQ(terminal.written(), "");
	EXPECT_TRUE(terminal.state().dirty);
}

TEST(KeyRoad, ShiftPagingMovesThroughTheScrollbackOnThePrimaryScreenAndSendsNothing) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	fill_lines(terminal, 30);
	ASSERT_EQ(terminal.row_text(0), "line 26");
	struct Step {
		int64_t keycode;
		const char *top;
	};
	const Step steps[] = {
		{ KEY_PAGEUP, "line 21" }, // exactly one screen of 5 rows
		{ KEY_PAGEUP, "line 16" },
		{ KEY_PAGEDOWN, "line 21" },
		{ KEY_HOME, "line 1" },
		{ KEY_PAGEUP, "line 1" },
		{ KEY_END, "line 26" },
		{ KEY_PAGEDOWN, "line 26" },
	};
	for (const Step &step : steps) {
		terminal.state().dirty = false;
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press(step.keycode, 0, SHIFT)));
		EXPECT_EQ(terminal.row_text(0), step.top) << step.keycode;
		EXPECT_TRUE(terminal.state().dirty);
	}
	EXPECT_EQ(terminal.written(), "");
}

TEST(KeyRoad, PagingKeysGoToTheProgramOnTheAlternateScreenOrWithOtherModifiers) {
	struct Case {
		const char *name;
		std::string setup;
		KeyInput key;
		std::string expected;
	};
	const Case cases[] = {
		{ "Shift+PageUp on the alternate screen", "\x1b[?1049h", key_press(KEY_PAGEUP, 0, SHIFT), "\x1b[5;2~" },
		{ "Shift+Home on the alternate screen", "\x1b[?1049h", key_press(KEY_HOME, 0, SHIFT), "\x1b[1;2H" },
		{ "Ctrl+Shift+PageUp", "", key_press(KEY_PAGEUP, 0, CTRL | SHIFT), "\x1b[5;6~" },
		{ "PageUp", "", key_press(KEY_PAGEUP), "\x1b[5~" },
		{ "Shift+Up", "", key_press(KEY_UP, 0, SHIFT), "\x1b[1;2A" },
	};
	for (const Case &c : cases) {
		InputTerminal terminal(20, 5);
		RecordingHost host;
		fill_lines(terminal, 30);
		terminal.feed(c.setup);
		EXPECT_TRUE(handle_key(terminal.state(), host, c.key)) << c.name;
		EXPECT_EQ(visible(terminal.written()), visible(c.expected)) << c.name;
	}
}

TEST(KeyRoad, FontSizeShortcutsApplyOnlyInTheEditorWithRunInEditor) {
	struct Case {
		std::string_view shortcut;
		int32_t step;
	};
	const Case cases[] = {
		{ SHORTCUT_INCREASE_FONT, 1 },
		{ SHORTCUT_DECREASE_FONT, -1 },
		{ SHORTCUT_RESET_FONT, 0 },
	};
	for (const Case &c : cases) {
		InputTerminal terminal;
		RecordingHost host;
		host.font_shortcuts = true;
		host.matching_shortcuts = { std::string(c.shortcut) };
		EXPECT_TRUE(handle_key(terminal.state(), host, key_press('=', '=', CTRL)));
		EXPECT_EQ(host.font_steps, std::vector<int32_t>{ c.step });
		EXPECT_EQ(terminal.written(), "");
	}
	// Disabled: the same key goes to the shell.
	InputTerminal terminal;
	RecordingHost host;
	host.matching_shortcuts = { std::string(SHORTCUT_INCREASE_FONT) };
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('A', 'a', CTRL)));
	EXPECT_TRUE(host.font_steps.empty());
	EXPECT_EQ(terminal.written(), "\x01");
}

TEST(KeyRoad, AfterTheShellExitedOnlyTheTerminalsOwnShortcutsAct) {
	InputTerminal terminal(20, 5);
	RecordingHost host;
	host.clipboard = "never";
	fill_lines(terminal, 30);
	select_cells(terminal, 0, 3, 4);
	terminal.state().child_exited = true;

	EXPECT_FALSE(handle_key(terminal.state(), host, key_press('A', 'a')));
	EXPECT_FALSE(handle_key(terminal.state(), host, key_release('A', 'a')));
	EXPECT_FALSE(handle_key(terminal.state(), host, key_press(KEY_ENTER)));
	EXPECT_FALSE(terminal.state().dirty);
	// Paste is taken but writes nothing.
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('V', 'v', META)));
	EXPECT_FALSE(terminal.state().dirty);
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press('C', 'c', META)));
	EXPECT_EQ(host.clipboard, "line");
	EXPECT_TRUE(handle_key(terminal.state(), host, key_press(KEY_PAGEUP, 0, SHIFT)));
	EXPECT_EQ(terminal.row_text(0), "line 21");
	EXPECT_EQ(terminal.written(), "");
}

} // namespace
} // namespace corvane
