// What the input handlers ask of the world outside the emulator: the clipboard and the
// primary selection, the editor's shortcuts and settings, the key-name parser, the node's
// focus and font size. The node answers through the engine (terminal_input_host.h); tests
// answer with plain values. The defaults are those of a terminal outside the editor on a
// display without a clipboard.
//
// Main thread only. A host lives for one input event or one notification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class InputHost {
public:
	virtual ~InputHost() = default;

	// The engine runs the editor and the editor settings object exists: the editor's own
	// shortcuts are let through before the terminal looks at a key.
	virtual bool editor_settings_available() { return false; }
	// The editor shortcut registered under the name matches the event being handled.
	virtual bool shortcut_matches(std::string_view /*p_name*/) { return false; }
	// The editor setting "corvane/terminal/passthrough_shortcuts"; empty when missing or
	// not a string.
	virtual std::string passthrough_shortcuts() { return {}; }
	// The engine's key code (with modifier masks) for a key name such as "Ctrl+K".
	virtual int64_t keycode_from_string(std::string_view /*p_name*/) { return 0; }
	// The font-size shortcuts apply: the node runs in the editor with `run_in_editor`.
	virtual bool font_shortcuts_enabled() { return false; }
	// Steps the font size by +1 or -1 point, or resets it for 0.
	virtual void adjust_font_size(int32_t /*p_delta*/) {}

	virtual std::string clipboard_text() { return {}; }
	virtual void set_clipboard_text(std::string_view /*p_text*/) {}
	// The display server has a primary selection (X11-style middle-click clipboard).
	virtual bool has_primary_selection() { return false; }
	virtual void set_primary_selection(std::string_view /*p_text*/) {}

	// Gives the node keyboard focus.
	virtual void grab_focus() {}
};

} // namespace corvane
