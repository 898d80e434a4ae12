#include "terminal/clipboard.h"

#include <string_view>

#include "godot/log.h"
#include "terminal/emulator_ops.h"
#include "terminal/state.h"
#include "utf8.h"
#include "vt/vt_handle.h"
#include "vt/vt_modes.h"

namespace corvane {

namespace {

// Room for the bracket markers around the text.
constexpr size_t PASTE_MARGIN = 16;
constexpr GhosttyMode MODE_BRACKETED_PASTE = dec_private_mode(2004);

} // namespace

std::optional<std::string> selection_text(GhosttyTerminal p_terminal) {
	GhosttyTerminalSelectionFormatOptions options{};
	options.size = sizeof(options);
	options.emit = GHOSTTY_FORMATTER_FORMAT_PLAIN;
	// A long command copies as the one line it was, not cut at the terminal's width.
	options.unwrap = true;
	options.trim = true;
	options.selection = nullptr; // the terminal's current selection
	uint8_t *bytes = nullptr;
	size_t length = 0;
	const GhosttyResult code = ghostty_terminal_selection_format_alloc(p_terminal, nullptr, options, &bytes, &length);
	// Owned from here on, whatever the result, so it is always given back to the library.
	const VtBytes owned(bytes, length);
	if (code != GHOSTTY_SUCCESS || owned.data() == nullptr) {
		return std::nullopt;
	}
	std::string text(reinterpret_cast<const char *>(owned.data()), owned.size());
	if (!is_valid_utf8(text)) {
		return std::nullopt;
	}
	return text;
}

void copy_selection(GhosttyTerminal p_terminal, bool p_primary, InputHost &p_host) {
	const std::optional<std::string> text = selection_text(p_terminal);
	if (!text) {
		return;
	}
	if (!p_primary) {
		p_host.set_clipboard_text(*text);
	} else if (p_host.has_primary_selection()) {
		p_host.set_primary_selection(*text);
	}
}

std::string paste_refused_text(const WriteRefused &p_refused) {
	return "paste of " + std::to_string(p_refused.size) + " bytes refused: the terminal holds at most " +
			std::to_string(PENDING_LIMIT) + " bytes that the program has not read, and has room for " +
			std::to_string(p_refused.room) + " now; nothing was pasted";
}

std::optional<std::vector<uint8_t>> encode_paste(std::string p_text, bool p_bracketed) {
	std::vector<uint8_t> out(p_text.size() + PASTE_MARGIN, 0);
	size_t written = 0;
	// The encoder rewrites the text in place (unsafe bytes become spaces); it is our copy.
	GhosttyResult code = ghostty_paste_encode(
			p_text.data(), p_text.size(), p_bracketed, reinterpret_cast<char *>(out.data()), out.size(), &written);
	if (code == GHOSTTY_OUT_OF_SPACE) {
		out.resize(written);
		written = 0;
		code = ghostty_paste_encode(
				p_text.data(), p_text.size(), p_bracketed, reinterpret_cast<char *>(out.data()), out.size(), &written);
	}
	if (code != GHOSTTY_SUCCESS || written > out.size()) {
		return std::nullopt;
	}
	out.resize(written);
	return out;
}

void paste_clipboard(State &p_state, InputHost &p_host) {
	std::string text = p_host.clipboard_text();
	if (text.empty()) {
		return;
	}
	const GhosttyTerminal terminal = p_state.emulator.get();
	const VtResult<bool> bracketed = query_mode(terminal, MODE_BRACKETED_PASTE);
	const std::optional<std::vector<uint8_t>> bytes = encode_paste(std::move(text), bracketed && *bracketed);
	if (!bytes) {
		return;
	}
	// Cut short, a paste would leave the program waiting for the closing marker, taking
	// everything typed after it as pasted text: it goes whole or not at all.
	if (const auto written = write_pty_whole(p_state.writer, *bytes); !written) {
		CORVANE_LOG_ERROR(paste_refused_text(written.error()));
		return;
	}
	clear_selection(terminal);
	scroll_to_bottom(terminal);
}

} // namespace corvane
