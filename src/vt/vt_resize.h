#pragma once

// Resizing the emulator's terminal around a fault of libghostty-vt (the build we ship and the
// newest source alike) that takes the whole process down.
//
// When the library adds columns to a screen without reflowing it (the primary screen while
// autowrap is off, the alternate screen always), it copies each page's rows into pages of the
// new width and first tops up the page before with the first rows of the next one. When a row
// does not fit there (its hyperlinks, styles or clusters need more room than the page has), it
// stops topping up and leaves the tracked positions of the rows already moved on the page it
// then frees: the cursor among them, which the resize itself reads next (SIGSEGV), or which
// lands on a reused page in the wrong place. Only screens of more than one page are at risk: a
// page holds about 46,000 cells, so the alternate screen of a grid of fewer cells never is, and
// the primary screen is as soon as its history fills a page.
//
// Main thread of the terminal only, and not from inside a callback of its write.

#include "vt/ghostty_vt.h"
#include "vt/vt_result.h"

#include <cstdint>

namespace corvane {

// ghostty_terminal_resize, made safe where the add-on can make it so when columns are added:
// - autowrap is on during the resize, so that the primary screen reflows (the library's
//   reflow moves every tracked position with its cell); it is put back after. Rows that were
//   soft-wrapped are rejoined at the new width, as they are whenever autowrap is on.
// - while the alternate screen is shown and the parser is between sequences, its cursor waits
//   at the top-left cell (the alternate screen keeps no scrollback, so that cell lies on its
//   first page, which no row is moved onto) and is put back on its cell afterwards, without a
//   pending wrap; origin mode is off meanwhile. When rows change too, the columns come first
//   and the rows in a second resize, as the library orders them itself (a program that asked
//   for in-band size reports, mode 2048, gets one for each).
// Still at risk, and only the library can mend it: the alternate screen while the primary one
// is shown (its cursor stays where the program left it, out of reach: a colourful program that
// drew on a grid of more than a page and exited is enough), or while a sequence is half read;
// other positions the library tracks on the alternate screen (the saved cursor, a selection)
// may come out on other cells.
// Fewer or as many columns: the library's resize alone, which moves no rows between pages.
VtStatus resize_terminal(
		GhosttyTerminal p_terminal, uint16_t p_cols, uint16_t p_rows, uint32_t p_cell_width, uint32_t p_cell_height);

} // namespace corvane
