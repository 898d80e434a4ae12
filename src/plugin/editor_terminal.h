// Terminals made for the editor, and the small helpers the editor integration shares: the
// shell setting, the name of a new terminal, the numbering of dock terminals and the
// editor's icons.
//
// Main thread only. A terminal made here belongs to the caller until the caller adds it to
// the tree (a tab strip's terminal area or an editor dock); nothing here keeps state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gdextension_interface.h"
#include "godot/ref.h"

namespace corvane {

// Font sizes a new editor terminal may get from the setting (wider than the setting's own
// range hint, which only guides the settings dialog).
inline constexpr int32_t EDITOR_FONT_SIZE_MIN = 6;
inline constexpr int32_t EDITOR_FONT_SIZE_MAX = 72;

// The name a shell program gives its terminal: the last part of the path after any '/' or
// '\', or "shell" when that part is empty.
std::string shell_title(std::string_view p_shell);

// The font size a `corvane/terminal/font_size` value gives a new terminal: the value taken
// as a 32-bit signed integer (as the engine converts it), clamped to the range above.
int32_t editor_font_size(int64_t p_setting);

// The name of a new dock terminal, advancing the counter: the title alone when no dock
// terminal is open (the numbering starts again at 1), otherwise the title followed by the
// counter in parentheses, "zsh (2)". The counter wraps as the 32-bit value it is; a wrap to 0
// is named as a first terminal.
std::string next_dock_terminal_name(bool p_any_open, uint32_t &r_counter, std::string_view p_title);

// `corvane/terminal/shell` when the editor settings hold a non-empty String there, as stored.
std::optional<std::string> shell_setting();

// The title of a new tab or dock terminal: the name of the shell setting's program, else of
// $SHELL's (when it is valid text), else "shell".
std::string default_title();

// The editor theme's icon of that name (theme type "EditorIcons"); empty without an editor
// base control or when the engine gives none.
godot::Ref editor_icon(std::string_view p_name);

// A new Terminal set up to run in the editor with the shell and font size of the editor
// settings, its "title_changed" and "exited" connected deferred to the owner's
// `on_title_changed` and `on_exited` with the terminal bound as the last argument. Not yet in
// the tree: it starts its shell when the caller adds it.
GDExtensionObjectPtr make_editor_terminal(GDExtensionObjectPtr p_owner);

} // namespace corvane
