// Copy and paste: the terminal's selection to the clipboard or the primary selection as
// plain text through the emulator's formatter, and the clipboard to the shell through the
// emulator's paste encoder, bracketed when the program asked for it (mode 2004).
//
// Main thread only. The clipboard is reached through the InputHost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pty/unix/pty_session.h"
#include "terminal/input_host.h"
#include "vt/ghostty_vt.h"

namespace corvane {

struct State;

// The terminal's current selection as plain text: rows the terminal wrapped because a line
// was longer than the grid is wide are joined back into that line, hard line ends stay, and
// trailing blanks are trimmed. None when there is no selection, the formatter fails or the
// text is not valid UTF-8.
std::optional<std::string> selection_text(GhosttyTerminal p_terminal);

// Copies the selection to the clipboard, or with p_primary to the primary selection where
// the display server has one. Without a selection nothing changes; the selection stays.
void copy_selection(GhosttyTerminal p_terminal, bool p_primary, InputHost &p_host);

// The bytes a paste of p_text sends: control characters made harmless, wrapped in ESC
// "[200~" ... ESC "[201~" when p_bracketed, line feeds turned into carriage returns when
// not. None when the encoder fails.
std::optional<std::vector<uint8_t>> encode_paste(std::string p_text, bool p_bracketed);

// The error line (after "[corvane] ") of a paste that did not fit.
std::string paste_refused_text(const WriteRefused &p_refused);

// Sends the clipboard to the shell; then the selection is cleared and the view returns to
// the bottom. An empty clipboard sends nothing and changes nothing. A paste is written whole
// or not at all: one that does not fit in the room left for input the program has not read
// (pending_room) sends nothing, changes nothing and is reported as an error line.
void paste_clipboard(State &p_state, InputHost &p_host);

} // namespace corvane
