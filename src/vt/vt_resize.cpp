#include "vt/vt_resize.h"

#include "vt/vt_modes.h"

#include <optional>
#include <string>

namespace corvane {

namespace {

constexpr GhosttyMode AUTOWRAP = dec_private_mode(7);
constexpr GhosttyMode ORIGIN = dec_private_mode(6);

template <typename T>
std::optional<T> terminal_data(GhosttyTerminal p_terminal, GhosttyTerminalData p_data) {
	T value{};
	if (ghostty_terminal_get(p_terminal, p_data, &value) != GHOSTTY_SUCCESS) {
		return std::nullopt;
	}
	return value;
}

void feed(GhosttyTerminal p_terminal, const std::string &p_bytes) {
	ghostty_terminal_vt_write(p_terminal, reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
}

// A mode set to a value for as long as this lives, then put back as it was.
class ModeHeld {
public:
	ModeHeld(GhosttyTerminal p_terminal, GhosttyMode p_mode, bool p_value) : terminal(p_terminal), mode(p_mode) {
		VtResult<bool> was = query_mode(p_terminal, p_mode);
		if (was && *was != p_value && set_mode(p_terminal, p_mode, p_value)) {
			restore = *was;
		}
	}
	~ModeHeld() {
		if (restore) {
			(void)set_mode(terminal, mode, *restore);
		}
	}
	ModeHeld(const ModeHeld &) = delete;
	ModeHeld &operator=(const ModeHeld &) = delete;

private:
	GhosttyTerminal terminal;
	GhosttyMode mode;
	std::optional<bool> restore;
};

// The alternate screen's cursor moved to the top-left cell, and back to its cell when this
// ends. Does nothing on the primary screen, or while a sequence is half read (bytes of ours
// would become part of it).
class ParkedCursor {
public:
	explicit ParkedCursor(GhosttyTerminal p_terminal) : terminal(p_terminal) {
		const auto screen = terminal_data<GhosttyTerminalScreen>(p_terminal, GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN);
		const auto ground = terminal_data<bool>(p_terminal, GHOSTTY_TERMINAL_DATA_VT_GROUND);
		const auto x = terminal_data<uint16_t>(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_X);
		const auto y = terminal_data<uint16_t>(p_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_Y);
		if (screen != GHOSTTY_TERMINAL_SCREEN_ALTERNATE || ground != true || !x || !y) {
			return;
		}
		// Origin mode would put the top-left cell at the scroll region's.
		origin.emplace(p_terminal, ORIGIN, false);
		feed(p_terminal, "\x1b[H");
		cell = { *x, *y };
	}
	~ParkedCursor() {
		if (cell) {
			feed(terminal, "\x1b[" + std::to_string(cell->y + 1) + ";" + std::to_string(cell->x + 1) + "H");
		}
	}
	ParkedCursor(const ParkedCursor &) = delete;
	ParkedCursor &operator=(const ParkedCursor &) = delete;

	bool parked() const { return cell.has_value(); }

private:
	struct Cell {
		uint16_t x;
		uint16_t y;
	};

	GhosttyTerminal terminal;
	std::optional<ModeHeld> origin;
	std::optional<Cell> cell;
};

VtStatus library_resize(
		GhosttyTerminal p_terminal, uint16_t p_cols, uint16_t p_rows, uint32_t p_cell_width, uint32_t p_cell_height) {
	return vt_status(ghostty_terminal_resize(p_terminal, p_cols, p_rows, p_cell_width, p_cell_height));
}

} // namespace

VtStatus resize_terminal(
		GhosttyTerminal p_terminal, uint16_t p_cols, uint16_t p_rows, uint32_t p_cell_width, uint32_t p_cell_height) {
	const auto cols = terminal_data<uint16_t>(p_terminal, GHOSTTY_TERMINAL_DATA_COLS);
	const auto rows = terminal_data<uint16_t>(p_terminal, GHOSTTY_TERMINAL_DATA_ROWS);
	if (!cols || !rows || p_cols <= *cols) {
		return library_resize(p_terminal, p_cols, p_rows, p_cell_width, p_cell_height);
	}
	const ModeHeld autowrap(p_terminal, AUTOWRAP, true);
	{
		const ParkedCursor parked(p_terminal);
		// The parked cursor goes back to the cell it had, which the library keeps only while the
		// rows stay.
		const uint16_t rows_now = parked.parked() ? *rows : p_rows;
		VtStatus widened = library_resize(p_terminal, p_cols, rows_now, p_cell_width, p_cell_height);
		if (!widened || rows_now == p_rows) {
			return widened;
		}
	}
	return library_resize(p_terminal, p_cols, p_rows, p_cell_width, p_cell_height);
}

} // namespace corvane
