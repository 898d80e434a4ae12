#pragma once

// A pseudo-terminal pair: opening it with an initial window size, and resizing it.

#include "pty/unix/io_error.h"
#include "pty/unix/unique_fd.h"

#include <cstdint>
#include <optional>

namespace corvane {

struct WindowSize {
	std::uint16_t rows = 0;
	std::uint16_t cols = 0;
	std::uint16_t pixel_width = 0;
	std::uint16_t pixel_height = 0;
};

// Product of two 16-bit values, saturating at 65535.
std::uint16_t saturating_product(std::uint16_t p_a, std::uint16_t p_b);

// Window size of a grid: pixel width = cols × cell width, pixel height = rows × cell
// height, each saturating at 65535.
WindowSize grid_window_size(
		std::uint16_t p_cols, std::uint16_t p_rows, std::uint16_t p_cell_width, std::uint16_t p_cell_height);

// Both descriptors are close-on-exec; the slave was opened without becoming anyone's
// controlling terminal.
struct PtyPair {
	UniqueFd master;
	UniqueFd slave;
};

IoResult<PtyPair> open_pty_pair(const WindowSize &p_size);

// TIOCSWINSZ on a descriptor of the pair; the child sees SIGWINCH.
std::optional<IoError> set_window_size(int p_fd, const WindowSize &p_size);

} // namespace corvane
