/*
 * Test helpers that push raw bytes into a libghostty-vt terminal and read its screen or title back
 * as std::string. screen_text builds a formatter over the terminal, asks it for one allocated
 * buffer and copies that out. Each failure along the way gives an empty string rather than an
 * error.
 */
#include "vt_text.h"

#include "vt/vt_handle.h"

#include <cstdint>

namespace corvane::test {

void feed(GhosttyTerminal p_terminal, std::string_view p_bytes) {
	// All bytes go in one call; the cast only turns char into uint8_t.
	ghostty_terminal_vt_write(p_terminal, reinterpret_cast<const uint8_t *>(p_bytes.data()), p_bytes.size());
}

std::string screen_text(GhosttyTerminal p_terminal, GhosttyFormatterFormat p_emit, bool p_hyperlinks) {
	// Each options struct, the nested extra and screen parts included, gets its own size before
	// use; every other field stays zero from the {} initialisation.
	GhosttyFormatterTerminalOptions options{};
	options.size = sizeof(options);
	options.emit = p_emit;
	options.trim = true;
	options.extra.size = sizeof(options.extra);
	options.extra.screen.size = sizeof(options.extra.screen);
	options.extra.screen.hyperlink = p_hyperlinks;
	GhosttyFormatter formatter = nullptr;
	GhosttyResult code = ghostty_formatter_terminal_new(nullptr, &formatter, p_terminal, options);
	auto made = adopt_vt_handle(code, formatter, ghostty_formatter_free);
	if (!made) {
		return {};
	}
	uint8_t *data = nullptr;
	size_t size = 0;
	if (ghostty_formatter_format_alloc(made->get(), nullptr, &data, &size) != GHOSTTY_SUCCESS) {
		return {};
	}
	VtBytes bytes(data, size);
	// The copy is taken by length, so zero bytes inside the formatted output are kept.
	return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::string terminal_title(GhosttyTerminal p_terminal) {
	GhosttyString title{};
	// A successful query that hands back a null pointer counts as no title, just like a failed
	// query.
	if (ghostty_terminal_get(p_terminal, GHOSTTY_TERMINAL_DATA_TITLE, &title) != GHOSTTY_SUCCESS ||
			title.ptr == nullptr) {
		return "";
	}
	return std::string(reinterpret_cast<const char *>(title.ptr), title.len);
}

} // namespace corvane::test
