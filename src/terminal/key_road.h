// The keyboard half of a Terminal's input: a key event first meets the editor's shortcuts,
// which a terminal in the editor lets through, then the terminal's own (copy, paste, font
// size, paging through the scrollback), and otherwise goes to the shell as the bytes the
// emulator's key encoder makes of it for the terminal's current modes.
//
// Main thread only. Works on a running terminal's State; the engine and the editor are
// reached through the InputHost.
#pragma once

#include <string_view>
#include <vector>

#include "terminal/input_host.h"
#include "terminal/key_input.h"

namespace corvane {

struct State;

// Editor shortcuts and the setting the key road reads.
inline constexpr std::string_view SHORTCUT_TOGGLE_PANEL = "corvane/toggle_terminal_panel";
inline constexpr std::string_view SHORTCUT_INCREASE_FONT = "corvane/increase_font_size";
inline constexpr std::string_view SHORTCUT_DECREASE_FONT = "corvane/decrease_font_size";
inline constexpr std::string_view SHORTCUT_RESET_FONT = "corvane/reset_font_size";
inline constexpr std::string_view SETTING_PASSTHROUGH_SHORTCUTS = "corvane/terminal/passthrough_shortcuts";

// The key names of the pass-through setting: split at every ",", each trimmed of Unicode
// white space, empty ones dropped. Views into p_setting.
std::vector<std::string_view> passthrough_names(std::string_view p_setting);

// Whether the key is one the editor should have: held with Ctrl, Alt or Meta, in the editor,
// matching the panel toggle or an entry of the pass-through setting.
bool leave_to_editor(InputHost &p_host, const KeyInput &p_key);

// Runs one key event down the road. True when the event is used (the node accepts it);
// false leaves it to the engine: an editor shortcut, or any key but the terminal's own
// shortcuts once the shell has exited.
bool handle_key(State &p_state, InputHost &p_host, const KeyInput &p_key);

} // namespace corvane
