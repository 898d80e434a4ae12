// The six handlers through which the emulator asks its host for something while it parses
// the shell's output: send a reply to the shell, ring the bell, name the terminal, report the
// size, tell dark from light, and give the device attributes.
//
// Main thread only. The emulator calls the handlers synchronously from inside the calls that
// feed it output or resize it. They never see the node or its State: the box holds its own
// references to the few shared cells the handlers read or write, so it stays valid for as
// long as the emulator can call it. The State owns the box and frees it right after the
// emulator.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "pty/unix/pty_session.h"
#include "vt/ghostty_vt.h"
#include "vt/vt_result.h"

namespace corvane {

// Grid and cell size in pixels, as the emulator was last resized to; read by the size
// handler, rewritten by whoever resizes the emulator.
struct SharedSize {
	uint32_t cell_width_px = 0;
	uint32_t cell_height_px = 0;
	uint16_t cols = 0;
	uint16_t rows = 0;
};

// The name the emulator puts in its XTVERSION answer.
inline constexpr std::string_view TERMINAL_NAME = "corvane";

// What the device-attributes handler reports: a VT220-class terminal (level 62) with 132
// columns (1), selective erase (6) and ANSI colour (22).
GhosttyDeviceAttributes corvane_device_attributes();

// The callbacks box: the references each handler holds.
struct EmulatorCallbacks {
	std::shared_ptr<const uint32_t> scheme_cell; // colour scheme: 1 dark, 0 light
	PtyWriter writer; // replies
	std::shared_ptr<const SharedSize> shared_size; // size report
	std::shared_ptr<bool> bell_flag; // bell
};

// The emulator's set-option call; tests put a failing one in its place.
using TerminalSetFn = GhosttyResult (*)(GhosttyTerminal, GhosttyTerminalOption, const void *);

// Installs the six handlers on the terminal with the box as their user data, in the order
// colour scheme, write, size, device attributes, name, bell; each by setting the user data
// and then its own option. Stops at the first failing call and returns its error.
VtStatus install_callbacks(
		GhosttyTerminal p_terminal, EmulatorCallbacks *p_box, TerminalSetFn p_set = &ghostty_terminal_set);

} // namespace corvane
