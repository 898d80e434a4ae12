// A running terminal's State without a shell or an engine, for the input handlers: the real
// emulator with its callbacks and the real input objects, and a writer on a pipe whose other
// end stands in for the shell. A host that records what the handlers ask of the engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty/unix/unique_fd.h"
#include "terminal/input_host.h"
#include "terminal/key_input.h"
#include "terminal/mouse_input.h"
#include "terminal/state.h"
#include "visible_bytes.h"

namespace corvane::test {

// Cell size of the test terminals, in pixels; the grid starts 4 pixels in.
inline constexpr float CELL_WIDTH = 10.0f;
inline constexpr float CELL_HEIGHT = 20.0f;

class InputTerminal {
public:
	// A grid of cols x rows cells on a control that fits it exactly.
	explicit InputTerminal(uint16_t p_cols = 20, uint16_t p_rows = 5, size_t p_scrollback = 1000);
	~InputTerminal();
	InputTerminal(const InputTerminal &) = delete;
	InputTerminal &operator=(const InputTerminal &) = delete;

	State &state() { return *owned; }
	GhosttyTerminal emulator() { return owned->emulator.get(); }
	InputState &input() { return *owned->input; }

	// What the shell writes, into the emulator.
	void feed(std::string_view p_bytes);
	// Everything written to the shell since the last call.
	std::string written();
	// The text of a visible row, trailing blanks trimmed.
	std::string row_text(uint32_t p_row);
	// The centre of a cell, in control pixels, or the point p_across of its width in.
	static Pointer cell_centre(uint16_t p_col, uint32_t p_row);
	static Pointer cell_point(uint16_t p_col, uint32_t p_row, float p_across);

private:
	std::unique_ptr<State> owned;
	UniqueFd shell_end;
};

// Records the engine side of the input handlers; answers from its fields.
class RecordingHost : public InputHost {
public:
	bool editor_settings_available() override { return in_editor; }
	bool shortcut_matches(std::string_view p_name) override;
	std::string passthrough_shortcuts() override { return passthrough; }
	int64_t keycode_from_string(std::string_view p_name) override;
	bool font_shortcuts_enabled() override { return font_shortcuts; }
	void adjust_font_size(int32_t p_delta) override { font_steps.push_back(p_delta); }
	std::string clipboard_text() override { return clipboard; }
	void set_clipboard_text(std::string_view p_text) override {
		clipboard = std::string(p_text);
		++clipboard_sets;
	}
	bool has_primary_selection() override { return primary_supported; }
	void set_primary_selection(std::string_view p_text) override { primary = std::string(p_text); }
	void grab_focus() override { ++focus_grabs; }

	bool in_editor = false;
	// Names of the editor shortcuts that match the event being handled.
	std::vector<std::string> matching_shortcuts;
	std::vector<std::string> shortcuts_asked;
	std::string passthrough;
	std::map<std::string, int64_t, std::less<>> key_names;
	bool font_shortcuts = false;
	std::vector<int32_t> font_steps;
	std::string clipboard;
	int clipboard_sets = 0;
	bool primary_supported = false;
	std::string primary;
	int focus_grabs = 0;
};

// Key events as the engine reports them.
KeyInput key_press(int64_t p_keycode, int64_t p_unicode = 0, GhosttyMods p_mods = 0);
KeyInput key_release(int64_t p_keycode, int64_t p_unicode = 0, GhosttyMods p_mods = 0);

} // namespace corvane::test
