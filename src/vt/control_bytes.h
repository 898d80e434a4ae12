// The C0 controls that end, cancel or begin the emulator's escape sequences, for the code that
// reads the shell's output before the emulator does (vt/feed_cost.h, vt/hyperlink_filter.h).
#pragma once

#include <cstdint>

namespace corvane::control {

inline constexpr uint8_t BEL = 0x07; // ends an OSC
inline constexpr uint8_t CAN = 0x18; // cancels a sequence
inline constexpr uint8_t SUB = 0x1a; // cancels a sequence
inline constexpr uint8_t ESC = 0x1b; // begins a sequence

} // namespace corvane::control
