#pragma once

// Terminal mode numbers and the mode query.

#include "vt/ghostty_vt.h"
#include "vt/vt_result.h"

#include <cstdint>

namespace corvane {

// A DEC private mode (CSI ? n h): the number with the ANSI flag (bit 15) clear.
constexpr GhosttyMode dec_private_mode(uint16_t p_number) {
	return static_cast<GhosttyMode>(p_number & 0x7FFF);
}

// An ANSI mode (CSI n h): the number with bit 15 set.
constexpr GhosttyMode ansi_mode(uint16_t p_number) {
	return static_cast<GhosttyMode>((p_number & 0x7FFF) | 0x8000);
}

// Whether the mode is set; an error when the terminal does not know it.
VtResult<bool> query_mode(GhosttyTerminal p_terminal, GhosttyMode p_mode);

// Sets the mode's value alone, without a byte through the parser (so also in the middle of a
// sequence) and without what CSI h or l does besides (DECOM homes the cursor); an error when
// the terminal does not know the mode.
VtStatus set_mode(GhosttyTerminal p_terminal, GhosttyMode p_mode, bool p_value);

} // namespace corvane
