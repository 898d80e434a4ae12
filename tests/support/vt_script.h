// A recorded stream for the emulator: the grid it starts with, then, in order, the bytes a
// program wrote and the grids the terminal was resized to. The grid fuzz test makes and
// replays them, keeps the ones that crashed the emulator as fixtures, and the Terminal tests
// play a fixture through a real shell. Pure; no thread rule.
//
// As text, one step a line:
//
//   grid COLS ROWS   the first one makes the terminal, every later one resizes it
//   write TEXT       bytes; \e is ESC, \\ a backslash, \r \n \t \a \b as in C, \xHH any byte;
//                    everything else stands for itself
//   # ...            a comment; empty lines are skipped too
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

struct VtStep {
	enum Kind {
		GRID,
		WRITE,
	};
	Kind kind = WRITE;
	uint16_t cols = 0;
	uint16_t rows = 0;
	std::string bytes;

	static VtStep grid(uint16_t p_cols, uint16_t p_rows) { return VtStep{ GRID, p_cols, p_rows, {} }; }
	static VtStep write(std::string p_bytes) { return VtStep{ WRITE, 0, 0, std::move(p_bytes) }; }
};

// A script begins with a GRID step.
using VtScript = std::vector<VtStep>;

std::string format_vt_script(const VtScript &p_script);

// The script of the text; none when a line is not a step, a grid is 0 or above 65535, or the
// first step is not a grid. r_error (when given) then names the line.
std::optional<VtScript> parse_vt_script(const std::string &p_text, std::string *r_error = nullptr);

// The script of the file; none when it cannot be read (r_error then says so) or parsed.
std::optional<VtScript> read_vt_script(const std::string &p_path, std::string *r_error = nullptr);

} // namespace corvane::test
