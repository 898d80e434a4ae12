// Input to a running Terminal in the stand-in engine, with the real add-on, real programs on
// real pseudo-terminals and the real emulator: key, mouse, wheel and pan events pushed
// through the engine's GUI input, and what the program in the terminal receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "program_support.h"
#include "terminal_fixture.h"
#include "visible_bytes.h"

namespace corvane_test {
namespace {

using corvane::test::visible;
using standin::Engine;
using standin::KeyEventSpec;
using standin::Modifiers;
using standin::MouseButtonSpec;
using standin::ObjectId;
using standin::Value;
using standin::Vector2;

constexpr int64_t KEY_ENTER = 4194309;
constexpr int64_t KEY_UP = 4194320;
constexpr int64_t KEY_HOME = 4194317;
constexpr int64_t KEY_PAGEUP = 4194323;
constexpr Modifiers SHIFT{ true, false, false, false };
constexpr Modifiers CTRL{ false, true, false, false };
constexpr Modifiers ALT{ false, false, true, false };
constexpr Modifiers META{ false, false, false, true };
constexpr Modifiers META_SHIFT{ true, false, false, true };

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

KeyEventSpec key(int64_t p_keycode, int64_t p_unicode = 0, Modifiers p_mods = {}, bool p_pressed = true) {
	KeyEventSpec spec;
	spec.keycode = p_keycode;
	spec.unicode = p_unicode;
	spec.mods = p_mods;
	spec.pressed = p_pressed;
	return spec;
}

// The key event the engine reports for a character typed on a US keyboard.
KeyEventSpec key_for(char p_c) {
	if (p_c == '\n') {
		return key(KEY_ENTER);
	}
	if (std::isalpha(static_cast<unsigned char>(p_c))) {
		return key(std::toupper(static_cast<unsigned char>(p_c)), p_c,
				std::isupper(static_cast<unsigned char>(p_c)) ? SHIFT : Modifiers{});
	}
	return key(p_c, p_c,
			std::string_view("!\"#$%&()*+:<>?@^_{|}~").find(p_c) != std::string_view::npos ? SHIFT : Modifiers{});
}

MouseButtonSpec mouse_button(
		int64_t p_index, bool p_pressed, Vector2 p_at, Modifiers p_mods = {}, double p_factor = 1.0) {
	MouseButtonSpec spec;
	spec.button_index = p_index;
	spec.pressed = p_pressed;
	spec.position = p_at;
	spec.mods = p_mods;
	spec.factor = p_factor;
	spec.button_mask = p_pressed && p_index <= 3 ? (1 << (p_index - 1)) : 0;
	return spec;
}

// A terminal of 808 x 408 pixels whose program is the input reader, with helpers to push
// input and read what the reader got.
class ReaderTerminal {
public:
	ReaderTerminal(TerminalWorld &p_world, const std::string &p_name, const std::vector<std::string> &p_options,
			bool p_run_in_editor = false) :
		world(p_world),
		name(p_name) {
		std::string command = std::string("exec '") + CORVANE_INPUT_READER + "' '" + log_path() + "'";
		for (const std::string &option : p_options) {
			command += " '" + option + "'";
		}
		terminal = world.make_terminal(world.scratch().script(p_name + ".sh", command));
		if (p_run_in_editor) {
			world.set(terminal, "run_in_editor", Value(true));
		}
		world.start(terminal);
		// Its title comes after what it wrote before it was ready (modes): once the title is
		// reported, the emulator has taken all of that.
		ready = world.step_until([&] {
			for (const standin::SignalEmission &emission : world.emissions_of(terminal, "title_changed")) {
				if (!emission.args.empty() && emission.args[0] == Value(std::string(corvane::test::READY_TITLE))) {
					return true;
				}
			}
			return false;
		});
	}

	std::string log_path() const { return world.scratch().path() + "/" + name + ".log"; }
	std::string received() const { return read_file(log_path()); }
	// Steps frames until the reader got exactly p_expected (pending input goes out in a frame).
	bool receives(const std::string &p_expected) {
		world.step_until([&] { return received().size() >= p_expected.size(); });
		for (int i = 0; i < 3; ++i) {
			world.engine().step_frame(0.016);
		}
		return received() == p_expected;
	}

	// Pushes a key event; whether the terminal accepted it.
	bool press(const KeyEventSpec &p_key) { return world.engine().push_input(world.engine().make_key_event(p_key)); }
	void type(const std::string &p_text) {
		for (char c : p_text) {
			press(key_for(c));
			KeyEventSpec up = key_for(c);
			up.pressed = false;
			press(up);
		}
	}
	bool mouse(const MouseButtonSpec &p_button) {
		return world.engine().push_input(world.engine().make_mouse_button_event(p_button), terminal);
	}
	bool motion(Vector2 p_at, int64_t p_mask, Modifiers p_mods = {}) {
		return world.engine().push_input(world.engine().make_mouse_motion_event(p_at, p_mask, p_mods), terminal);
	}
	bool pan(Vector2 p_at, Vector2 p_delta, Modifiers p_mods = {}) {
		return world.engine().push_input(world.engine().make_pan_gesture_event(p_at, p_delta, p_mods), terminal);
	}

	TerminalWorld &world;
	std::string name;
	ObjectId terminal = 0;
	bool ready = false;
};

TEST(TerminalKeys, TheProgramReceivesWhatTheKeysEncode) {
	struct Case {
		const char *name;
		std::vector<std::string> options;
		std::vector<KeyEventSpec> keys;
		std::string expected;
	};
	const Case cases[] = {
		{ "Shift+A, Ctrl+C, Alt+A, Up and a release", { "raw" },
				{ key('A', 'A', SHIFT), key('C', 'c', CTRL), key('A', 'a', ALT), key(KEY_UP),
						key('A', 'a', {}, false) },
				"A\x03\x1b"
				"a\x1b[A" },
		{ "arrows in cursor-key mode", { "raw", "out:\\e[?1h" }, { key(KEY_UP), key(4194319) }, "\x1bOA\x1bOD" },
		{ "releases when the program asked for them", { "raw", "out:\\e[>10u" },
				{ key('A', 'a'), key('A', 'a', {}, false) }, "\x1b[97u\x1b[97;1:3u" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TerminalWorld world;
		ReaderTerminal reader(world, "reader", c.options);
		ASSERT_TRUE(reader.ready);
		for (const KeyEventSpec &k : c.keys) {
			EXPECT_TRUE(reader.press(k)) << k.keycode;
		}
		EXPECT_TRUE(reader.receives(c.expected)) << visible(reader.received());
	}
}

TEST(TerminalKeys, TypingIntoAShellRunsTheCommandAndCtrlCInterruptsItsChild) {
	TerminalWorld world;
	const std::string out = world.scratch().path() + "/typed.out";
	const std::string log = world.scratch().path() + "/child.log";
	const ObjectId terminal = world.make_terminal(world.scratch().script("shell.sh", "PS1='$ ' exec /bin/sh -i"));
	world.start(terminal);

	auto type = [&](const std::string &p_text) {
		for (char c : p_text) {
			world.engine().push_input(world.engine().make_key_event(key_for(c)));
		}
	};
	type("echo hello > " + out + "\n");
	ASSERT_TRUE(world.step_until([&] { return read_file(out) == "hello\n"; }));

	// A child in the foreground gets the interrupt; the shell goes on.
	type(std::string(CORVANE_INPUT_READER) + " " + log + " raw isig\n");
	ASSERT_TRUE(world.step_until([&] { return access((log + ".ready").c_str(), F_OK) == 0; }));
	world.engine().step_frame(0.016);
	EXPECT_TRUE(world.engine().push_input(world.engine().make_key_event(key('C', 'c', CTRL))));
	type("x");
	ASSERT_TRUE(world.step_until([&] { return read_file(log) == "<SIGINT>x"; })) << visible(read_file(log));
}

TEST(TerminalKeys, InTheEditorTheToggleAndThePassThroughListAreLeftToTheEditor) {
	TerminalWorld world(config(true));
	Engine &engine = world.engine();
	engine.set_editor_shortcut("corvane/toggle_terminal_panel", { engine.make_key_event(key('`', 0, CTRL)) });
	engine.set_editor_setting("corvane/terminal/passthrough_shortcuts", Value(" Meta+Shift+P , ,Ctrl+K, P "));
	ReaderTerminal reader(world, "reader", { "raw" }, true);
	ASSERT_TRUE(reader.ready);
	EXPECT_FALSE(reader.press(key('`', '`', CTRL)));
	EXPECT_FALSE(reader.press(key('`', '`', CTRL, false)));
	EXPECT_FALSE(reader.press(key('P', 'P', META_SHIFT)));
	EXPECT_FALSE(reader.press(key('K', 'k', CTRL)));
	// Not listed, or without Ctrl, Alt or Meta: the terminal's.
	EXPECT_TRUE(reader.press(key('J', 'j', CTRL)));
	EXPECT_TRUE(reader.press(key('P', 'p')));
	EXPECT_TRUE(reader.press(key('`', '`')));
	EXPECT_TRUE(reader.receives("\x0ap`")) << visible(reader.received());
}

TEST(TerminalKeys, OutsideTheEditorTheSameKeysReachTheShell) {
	TerminalWorld world;
	Engine &engine = world.engine();
	engine.set_editor_setting("corvane/terminal/passthrough_shortcuts", Value("Ctrl+K"));
	ReaderTerminal reader(world, "reader", { "raw" });
	ASSERT_TRUE(reader.ready);
	EXPECT_TRUE(reader.press(key('P', 'P', META_SHIFT)));
	EXPECT_TRUE(reader.press(key('K', 'k', CTRL)));
	EXPECT_TRUE(reader.press(key('J', 'j', CTRL)));
	EXPECT_TRUE(reader.receives("\x0b\x0a")) << visible(reader.received());
}

TEST(TerminalKeys, PasteStaysInsideTheBracketAndAnEmptyClipboardSendsNothing) {
	TerminalWorld world;
	Engine &engine = world.engine();
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?2004h" });
	ASSERT_TRUE(reader.ready);
	engine.set_clipboard("ls\n\x1b[201~rm -rf x\x03");
	EXPECT_TRUE(reader.press(key('V', 'v', META)));
	EXPECT_TRUE(reader.receives("\x1b[200~ls\n [201~rm -rf x \x1b[201~")) << visible(reader.received());
	engine.set_clipboard("");
	EXPECT_TRUE(reader.press(key('V', 'v', META)));
	reader.type("z");
	EXPECT_TRUE(reader.receives("\x1b[200~ls\n [201~rm -rf x \x1b[201~z")) << visible(reader.received());
}

// Printable text without line ends, so that neither the encoder nor the line discipline
// changes it, and no slice of it equals another by accident.
std::string paste_text(size_t p_count, char p_seed) {
	std::string text(p_count, ' ');
	uint32_t x = 2463534242u ^ static_cast<uint8_t>(p_seed);
	for (char &c : text) {
		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		c = static_cast<char>('a' + x % 26);
	}
	return text;
}

TEST(TerminalKeys, APasteIntoAProgramThatIsNotReadingArrivesWholeOrNotAtAll) {
	TerminalWorld world;
	Engine &engine = world.engine();
	const std::string go = world.scratch().path() + "/go";
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?2004h", "wait:" + go });
	ASSERT_TRUE(reader.ready);
	// Six mebibytes can never fit beside what waits for the program: refused whole, with one
	// error line, and nothing reaches the program.
	const std::string huge = paste_text(6 * 1024 * 1024, 'h');
	engine.set_clipboard(huge);
	EXPECT_TRUE(reader.press(key('V', 'v', META)));
	const std::string refused = "[corvane] paste of " + std::to_string(huge.size() + 12) +
			" bytes refused: the terminal holds at most 4194304 bytes that the program has not read, and has room "
			"for 4194304 now; nothing was pasted";
	EXPECT_THAT(world.errors(), ::testing::ElementsAre(refused));
	// Three mebibytes fit: they wait for the program, whole.
	const std::string text = paste_text(3 * 1024 * 1024, 't');
	engine.set_clipboard(text);
	EXPECT_TRUE(reader.press(key('V', 'v', META)));
	// A second one no longer fits beside the first: refused, the first stays whole.
	engine.set_clipboard(paste_text(2 * 1024 * 1024, 's'));
	EXPECT_TRUE(reader.press(key('V', 'v', META)));
	EXPECT_EQ(world.errors().size(), 2u);
	// Keys still go behind the paste, as before.
	reader.type("z");
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.016);
	}
	EXPECT_EQ(reader.received(), "");
	std::ofstream(go) << "";
	const std::string expected = "\x1b[200~" + text + "\x1b[201~z";
	std::error_code error;
	world.step_until([&] { return std::filesystem::file_size(reader.log_path(), error) >= expected.size(); }, 0.016,
			std::chrono::seconds(60));
	const std::string received = reader.received();
	EXPECT_EQ(received.size(), expected.size());
	EXPECT_TRUE(received == expected) << "the paste arrived changed";
}

TEST(TerminalKeys, ShiftPageUpIsTheTerminalsOnThePrimaryScreenAndTheProgramsOnTheAlternate) {
	for (bool alternate : { false, true }) {
		SCOPED_TRACE(alternate ? "alternate screen" : "primary screen");
		TerminalWorld world;
		ReaderTerminal reader(world, "reader",
				alternate ? std::vector<std::string>{ "raw", "out:\\e[?1049h" } : std::vector<std::string>{ "raw" });
		ASSERT_TRUE(reader.ready);
		EXPECT_TRUE(reader.press(key(KEY_PAGEUP, 0, SHIFT)));
		EXPECT_TRUE(reader.press(key(KEY_HOME, 0, SHIFT)));
		reader.type("z");
		EXPECT_TRUE(reader.receives(alternate ? "\x1b[5;2~\x1b[1;2Hz" : "z")) << visible(reader.received());
	}
}

// Cell width and height in pixels of a 14 pt terminal, as a program in it learns them.
std::pair<float, float> default_cell_size() {
	static const std::pair<float, float> SIZE = [] {
		TerminalWorld world;
		const ObjectId terminal = world.make_terminal(world.probe_shell("cell", { "cell-size", "hold" }));
		world.start(terminal);
		EXPECT_TRUE(world.step_until_reported("cell", "cell-size"));
		// "\e[6;<height>;<width>t"
		const std::string reply = world.report_value("cell", "cell-size").value_or("");
		int height = 0;
		int width = 0;
		EXPECT_EQ(std::sscanf(reply.c_str(), "\\e[6;%d;%dt", &height, &width), 2) << reply;
		return std::pair<float, float>(float(width), float(height));
	}();
	return SIZE;
}

// A point well inside a cell (p_across of its width in).
Vector2 cell_at(int p_col, int p_row, float p_across = 0.5f) {
	const auto [width, height] = default_cell_size();
	return Vector2{ 4 + (p_col + p_across) * width, 4 + (p_row + 0.5f) * height };
}

std::string repeated(const std::string &p_text, int p_count) {
	std::string out;
	for (int i = 0; i < p_count; ++i) {
		out += p_text;
	}
	return out;
}

TEST(TerminalMouse, AProgramThatTracksTheMouseGetsButtonsDragsAndTheWheel) {
	// Known before this test's engine exists: one engine at a time.
	default_cell_size();
	TerminalWorld world;
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?1002h\\e[?1006h" });
	ASSERT_TRUE(reader.ready);
	// A click in the first cell, a drag with the left button to the fourth, a right click.
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(0, 0))));
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, cell_at(0, 0))));
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(0, 1))));
	EXPECT_FALSE(reader.motion(cell_at(3, 1), 1));
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, cell_at(3, 1))));
	EXPECT_TRUE(reader.mouse(mouse_button(2, true, cell_at(5, 2))));
	// A notch of the wheel is one report; half a notch waits for the rest of one.
	EXPECT_TRUE(reader.mouse(mouse_button(4, true, cell_at(0, 0), {}, 0.5)));
	EXPECT_TRUE(reader.mouse(mouse_button(4, true, cell_at(0, 0), {}, 1.0)));
	const std::string expected =
			"\x1b[<0;1;1M\x1b[<0;1;1m\x1b[<0;1;2M\x1b[<32;4;2M\x1b[<0;4;2m\x1b[<2;6;3M\x1b[<64;1;1M";
	EXPECT_TRUE(reader.receives(expected)) << visible(reader.received());

	// With Shift the buttons and the wheel are the terminal's: a click selects.
	world.engine().set_primary_clipboard_supported(true);
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(0, 0), SHIFT)));
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, cell_at(0, 0), SHIFT)));
	EXPECT_TRUE(reader.mouse(mouse_button(4, true, cell_at(0, 0), SHIFT)));
	reader.type("z");
	EXPECT_TRUE(reader.receives(expected + "z")) << visible(reader.received());
}

TEST(TerminalMouse, TheWheelOnTheAlternateScreenWithMode1007SendsCursorKeys) {
	// Known before this test's engine exists: one engine at a time.
	default_cell_size();
	TerminalWorld world;
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?1049h\\e[?1007h" });
	ASSERT_TRUE(reader.ready);
	const auto [width, height] = default_cell_size();
	EXPECT_TRUE(reader.mouse(mouse_button(4, true, cell_at(0, 0), {}, 1.0))); // ten lines
	EXPECT_TRUE(reader.mouse(mouse_button(5, true, cell_at(0, 0), {}, 0.0))); // still three
	EXPECT_FALSE(reader.mouse(mouse_button(5, false, cell_at(0, 0))));
	// A pan of ten and a half lines' worth of pixels up, in two moves.
	EXPECT_TRUE(reader.pan(cell_at(0, 0), Vector2{ 0, -0.3f * height }));
	EXPECT_TRUE(reader.pan(cell_at(0, 0), Vector2{ 0, -0.015f * height }));
	EXPECT_TRUE(reader.receives(repeated("\x1b[A", 10) + repeated("\x1b[B", 3) + repeated("\x1b[A", 10)))
			<< visible(reader.received());
	(void)width;
}

TEST(TerminalSelection, PressDragAndReleaseSelectAndCopyToThePrimarySelection) {
	// Known before this test's engine exists: one engine at a time.
	default_cell_size();
	TerminalWorld world;
	Engine &engine = world.engine();
	engine.set_primary_clipboard_supported(true);
	ReaderTerminal reader(world, "reader", { "raw", "out:hello world\\r\\nsecond line" });
	ASSERT_TRUE(reader.ready);
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(0, 0, 0.1f))));
	EXPECT_FALSE(reader.motion(cell_at(4, 0, 0.9f), 1));
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, cell_at(4, 0, 0.9f))));
	EXPECT_EQ(engine.primary_clipboard(), "hello");
	EXPECT_EQ(engine.clipboard(), "");
	EXPECT_TRUE(reader.press(key('C', 'c', META)));
	EXPECT_EQ(engine.clipboard(), "hello");

	// A double press selects a word, a triple press the line.
	const Vector2 on_world = cell_at(8, 0);
	for (int i = 0; i < 2; ++i) {
		reader.mouse(mouse_button(1, true, on_world));
		reader.mouse(mouse_button(1, false, on_world));
	}
	EXPECT_EQ(engine.primary_clipboard(), "world");
	reader.mouse(mouse_button(1, true, on_world));
	reader.mouse(mouse_button(1, false, on_world));
	EXPECT_EQ(engine.primary_clipboard(), "hello world");

	// A key ends the selection: Meta+C then copies nothing.
	reader.type("x");
	engine.set_clipboard("unchanged");
	EXPECT_TRUE(reader.press(key('C', 'c', META)));
	EXPECT_EQ(engine.clipboard(), "unchanged");
	EXPECT_TRUE(reader.receives("x")) << visible(reader.received());
}

TEST(TerminalSelection, DraggingAboveTheGridScrollsOneRowPer15MillisecondsOfFrameTime) {
	// Known before this test's engine exists: one engine at a time.
	default_cell_size();
	TerminalWorld world;
	Engine &engine = world.engine();
	engine.set_primary_clipboard_supported(true);
	std::string lines;
	for (int i = 1; i <= 60; ++i) {
		lines += "line " + std::to_string(i) + (i < 60 ? "\\r\\n" : "");
	}
	ReaderTerminal reader(world, "reader", { "raw", "out:" + lines });
	ASSERT_TRUE(reader.ready);
	const int rows = static_cast<int>((408 - 8) / default_cell_size().second);
	const int top = 60 - rows + 1;
	const Vector2 above{ cell_at(0, 0).x, -20 };
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(3, rows - 1, 0.9f))));
	reader.motion(above, 1);
	engine.set_mouse_position(above);
	// One frame of 50 ms: three steps, 5 ms carried over.
	engine.step_frame(0.05);
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, above)));
	const std::string selected = engine.primary_clipboard();
	EXPECT_EQ(selected.substr(0, selected.find('\n')), "line " + std::to_string(top - 3)) << selected;
	// 5 ms + 10 ms is one more step once the next drag starts.
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(3, rows - 1, 0.9f))));
	reader.motion(above, 1);
	engine.step_frame(0.01);
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, above)));
	EXPECT_EQ(engine.primary_clipboard().substr(0, engine.primary_clipboard().find('\n')),
			"line " + std::to_string(top - 4));
}

TEST(TerminalFocus, ReportsOnlyWithMode1004AndOnlyWhenTheCombinedFocusChanges) {
	TerminalWorld world;
	Engine &engine = world.engine();
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?1004h" });
	ASSERT_TRUE(reader.ready);
	const ObjectId other = engine.instantiate("Control");
	engine.call(other, "set_focus_mode", { Value(2) });
	engine.add_to_tree(other);

	engine.set_window_focused(false); // out
	engine.set_window_focused(false); // no change
	engine.set_window_focused(true); // in
	engine.call(other, "grab_focus"); // out
	engine.set_window_focused(false); // still out
	engine.call(reader.terminal, "grab_focus"); // still out: the window has no focus
	engine.set_window_focused(true); // in
	EXPECT_TRUE(reader.receives("\x1b[O\x1b[I\x1b[O\x1b[I")) << visible(reader.received());
}

TEST(TerminalFocus, WithoutMode1004NothingIsSent) {
	TerminalWorld world;
	Engine &engine = world.engine();
	ReaderTerminal reader(world, "reader", { "raw" });
	ASSERT_TRUE(reader.ready);
	engine.set_window_focused(false);
	engine.set_window_focused(true);
	reader.type("z");
	EXPECT_TRUE(reader.receives("z")) << visible(reader.received());
}

// An editor with the font-size shortcuts Ctrl+=, Ctrl+- and Ctrl+0.
TerminalWorld &with_font_shortcuts(TerminalWorld &p_world) {
	Engine &engine = p_world.engine();
	engine.set_editor_shortcut("corvane/increase_font_size", { engine.make_key_event(key('=', 0, CTRL)) });
	engine.set_editor_shortcut("corvane/decrease_font_size", { engine.make_key_event(key('-', 0, CTRL)) });
	engine.set_editor_shortcut("corvane/reset_font_size", { engine.make_key_event(key('0', 0, CTRL)) });
	return p_world;
}

TEST(TerminalFontSize, AStepUpChangesWhatTheProgramsSizeQueriesAnswer) {
	TerminalWorld world(config(true));
	with_font_shortcuts(world);
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("size", { "cell-size", "winch", "cell-size", "cells", "hold" }));
	world.set(terminal, "run_in_editor", Value(true));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("size", "cell-size"));
	EXPECT_TRUE(world.engine().push_input(world.engine().make_key_event(key('=', '=', CTRL))));
	ASSERT_TRUE(world.step_until_reported("size", "cells"));
	const std::vector<std::string> lines = world.report("size");
	ASSERT_GE(lines.size(), 4u); // "done" may follow
	int height14 = 0;
	int width14 = 0;
	int height15 = 0;
	int width15 = 0;
	int rows = 0;
	int cols = 0;
	ASSERT_EQ(std::sscanf(lines[0].c_str(), "cell-size \\e[6;%d;%dt", &height14, &width14), 2) << lines[0];
	ASSERT_EQ(std::sscanf(lines[2].c_str(), "cell-size \\e[6;%d;%dt", &height15, &width15), 2) << lines[2];
	ASSERT_EQ(std::sscanf(lines[3].c_str(), "cells \\e[8;%d;%dt", &rows, &cols), 2) << lines[3];
	EXPECT_GT(height15 * 1000 + width15, height14 * 1000 + width14);
	EXPECT_EQ(cols, 800 / width15);
	EXPECT_EQ(rows, 400 / height15);
	EXPECT_EQ(lines[1], "winch " + std::to_string(rows) + " " + std::to_string(cols));
}

TEST(TerminalFontSize, OutsideTheEditorTheShortcutsKeysDoNotChangeTheSize) {
	TerminalWorld world;
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("size", { "cell-size", "sleep:300", "cell-size", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("size", "cell-size"));
	EXPECT_TRUE(world.engine().push_input(world.engine().make_key_event(key('=', '=', CTRL))));
	ASSERT_TRUE(world.step_until([&] { return world.report("size").size() >= 2; }));
	const std::vector<std::string> lines = world.report("size");
	// The same size; the key went to the program as the "=" xterm sends for it, read before the
	// answer.
	const std::string step = "cell-size ";
	ASSERT_TRUE(lines[0].starts_with(step));
	EXPECT_EQ(lines[1], step + "=" + lines[0].substr(step.size()));
}

// Editor theme colours for a dark or a light editor.
void set_editor_theme(Engine &p_engine, bool p_dark) {
	const standin::Color base =
			p_dark ? standin::Color{ 0.12f, 0.13f, 0.15f, 1 } : standin::Color{ 0.95f, 0.95f, 0.94f, 1 };
	const standin::Color font =
			p_dark ? standin::Color{ 0.85f, 0.85f, 0.86f, 1 } : standin::Color{ 0.1f, 0.1f, 0.12f, 1 };
	p_engine.set_theme_color("Editor", "base_color", base);
	p_engine.set_theme_color("Editor", "font_color", font);
	p_engine.set_theme_color("Editor", "accent_color", standin::Color{ 0.3f, 0.55f, 0.9f, 1 });
}

TEST(TerminalTheme, AnUnrelatedSettingSendsNothingAndDoesNotRepaintADarkToLightSwitchIsAnnouncedOnce) {
	TerminalWorld world(config(true));
	Engine &engine = world.engine();
	set_editor_theme(engine, true);
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?2031h" }, true);
	ASSERT_TRUE(reader.ready);
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02);
	}
	const int64_t clears = world.background_item(reader.terminal)->clears;
	engine.set_editor_setting("text_editor/appearance/caret_blink", Value(true));
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02);
	}
	EXPECT_EQ(world.background_item(reader.terminal)->clears, clears);

	set_editor_theme(engine, false);
	engine.notify_theme_changed();
	engine.notify_theme_changed();
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02);
	}
	EXPECT_GT(world.background_item(reader.terminal)->clears, clears);
	reader.type("z");
	EXPECT_TRUE(reader.receives("\x1b[?997;2nz")) << visible(reader.received());
}

TEST(TerminalTheme, WithoutTheModeNothingIsSentButTheNextQueryAnswersLight) {
	TerminalWorld world(config(true));
	Engine &engine = world.engine();
	set_editor_theme(engine, true);
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("theme", { "scheme", "pid", "sleep:500", "scheme", "hold" }));
	world.set(terminal, "run_in_editor", Value(true));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("theme", "pid"));
	set_editor_theme(engine, false);
	engine.notify_theme_changed();
	ASSERT_TRUE(world.step_until([&] { return world.report("theme").size() >= 3; }));
	const std::vector<std::string> lines = world.report("theme");
	EXPECT_EQ(lines[0], "scheme \\e[?997;1n");
	EXPECT_EQ(lines[2], "scheme \\e[?997;2n");
}

TEST(TerminalTheme, OutsideTheEditorTheColoursNeverFollowTheTheme) {
	TerminalWorld world;
	Engine &engine = world.engine();
	ReaderTerminal reader(world, "reader", { "raw", "out:\\e[?2031h" }, true);
	ASSERT_TRUE(reader.ready);
	set_editor_theme(engine, false);
	engine.notify_theme_changed();
	reader.type("z");
	EXPECT_TRUE(reader.receives("z")) << visible(reader.received());
}

// Cell rectangles of the background layer filled with this colour.
std::vector<standin::Rect2> rects_of_color(const standin::CanvasItemRecord &p_item, const standin::Color &p_color) {
	std::vector<standin::Rect2> rects;
	for (const standin::DrawCommand &command : p_item.commands) {
		if (command.kind == "rect" && std::abs(command.color.r - p_color.r) < 1e-3f &&
				std::abs(command.color.g - p_color.g) < 1e-3f && std::abs(command.color.b - p_color.b) < 1e-3f) {
			rects.push_back(command.rect);
		}
	}
	return rects;
}

TEST(TerminalSelection, TheSelectionIsDrawnInvertedUntilAKeyEndsIt) {
	default_cell_size();
	TerminalWorld world;
	Engine &engine = world.engine();
	ReaderTerminal reader(world, "reader", { "raw", "out:hello world" });
	ASSERT_TRUE(reader.ready);
	// The built-in dark scheme's foreground (216, 218, 222) fills the selected cells.
	const standin::Color foreground{ 216 / 255.0f, 218 / 255.0f, 222 / 255.0f, 1 };
	const auto [width, height] = default_cell_size();
	EXPECT_TRUE(reader.mouse(mouse_button(1, true, cell_at(0, 0, 0.1f))));
	reader.motion(cell_at(4, 0, 0.9f), 1);
	EXPECT_TRUE(reader.mouse(mouse_button(1, false, cell_at(4, 0, 0.9f))));
	for (int i = 0; i < 3; ++i) {
		engine.step_frame(0.02);
	}
	// The five selected cells: one rectangle.
	const std::vector<standin::Rect2> selected = rects_of_color(*world.background_item(reader.terminal), foreground);
	ASSERT_EQ(selected.size(), 1u);
	EXPECT_FLOAT_EQ(selected[0].position.x, 4);
	EXPECT_FLOAT_EQ(selected[0].position.y, 4);
	EXPECT_FLOAT_EQ(selected[0].size.x, 5 * width);
	EXPECT_FLOAT_EQ(selected[0].size.y, height);
	reader.type("x");
	for (int i = 0; i < 3; ++i) {
		engine.step_frame(0.02);
	}
	// The block cursor may take the foreground too; the five selected cells are gone.
	const std::vector<standin::Rect2> after = rects_of_color(*world.background_item(reader.terminal), foreground);
	EXPECT_LE(after.size(), 1u);
	for (const standin::Rect2 &rect : after) {
		EXPECT_LE(rect.size.x, width);
	}
}

// The commands of one kind on a canvas item.
size_t commands_of_kind(const standin::CanvasItemRecord &p_item, const std::string &p_kind) {
	return static_cast<size_t>(std::count_if(p_item.commands.begin(), p_item.commands.end(),
			[&](const standin::DrawCommand &p_command) { return p_command.kind == p_kind; }));
}

TEST(TerminalTheme, TurningLigaturesOffDrawsPlainCharactersFromTheNextRepaint) {
	TerminalWorld world(config(true));
	Engine &engine = world.engine();
	set_editor_theme(engine, true);
	ReaderTerminal reader(world, "reader", { "raw", "out:a->b != c" }, true);
	ASSERT_TRUE(reader.ready);
	for (int i = 0; i < 3; ++i) {
		engine.step_frame(0.02);
	}
	// The arrow and the sign are shaped as pairs, where ligatures form.
	const std::vector<std::string> &shaped = engine.font_record().shaped_strings;
	EXPECT_THAT(shaped, ::testing::Contains(::testing::HasSubstr("->")));
	EXPECT_THAT(shaped, ::testing::Contains(::testing::HasSubstr("!=")));
	const size_t shaped_with_ligatures = shaped.size();
	EXPECT_EQ(commands_of_kind(*world.text_item(reader.terminal), "glyph"), 7u);

	engine.set_editor_setting("corvane/terminal/ligatures", Value(false));
	for (int i = 0; i < 3; ++i) {
		engine.step_frame(0.02);
	}
	// From then on each character is shaped alone, never with a neighbour.
	const std::vector<std::string> later(shaped.begin() + static_cast<long>(shaped_with_ligatures), shaped.end());
	EXPECT_THAT(later, ::testing::IsSupersetOf({ "-", ">", "!", "=" }));
	for (const std::string &text : later) {
		EXPECT_EQ(text.size(), 1u) << text;
	}
	// The seven characters that are not blanks, each on its own.
	EXPECT_EQ(commands_of_kind(*world.text_item(reader.terminal), "glyph"), 7u);
	EXPECT_EQ(commands_of_kind(*world.text_item(reader.terminal), "char"), 0u);
}

} // namespace
} // namespace corvane_test
