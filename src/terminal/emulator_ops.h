// Small operations on the emulator's terminal that the input handlers share: the selection,
// the viewport, and the few questions about the terminal's state they ask. A query that
// fails answers as stated at each function; no error leaves here.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vt/ghostty_vt.h"

namespace corvane {

// Option 21 with null: no selection.
void clear_selection(GhosttyTerminal p_terminal);
// Option 21 with the selection record.
void set_selection(GhosttyTerminal p_terminal, const GhosttySelection &p_selection);

void scroll_to_top(GhosttyTerminal p_terminal);
void scroll_to_bottom(GhosttyTerminal p_terminal);
// Moves the viewport by rows; negative is up, towards older output.
void scroll_rows(GhosttyTerminal p_terminal, intptr_t p_rows);

// The active screen is the alternate one; none when the query fails.
std::optional<bool> alternate_screen_active(GhosttyTerminal p_terminal);
// The program turned mouse tracking on; a failed query counts as off.
bool mouse_tracking_on(GhosttyTerminal p_terminal);
// The program turned on the kitty keyboard protocol on the active screen (any of its flags);
// a failed query counts as off.
bool kitty_keyboard_on(GhosttyTerminal p_terminal);
// Rows of history above the active area; 0 when the query fails.
size_t scrollback_rows(GhosttyTerminal p_terminal);
// Columns and rows of the grid; 0 when the query fails.
uint16_t grid_columns(GhosttyTerminal p_terminal);
uint16_t grid_rows(GhosttyTerminal p_terminal);

} // namespace corvane
