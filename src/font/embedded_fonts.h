// The eight font files built into the library: each whole file as distributed, embedded as
// constant bytes at build time, so nothing is read from disk for them. Plain constant data:
// any thread may read it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

struct EmbeddedFont {
	// The font's name in messages ("Regular", "NotoEmoji" ...).
	std::string_view name;
	std::span<const uint8_t> bytes;
};

// In font-set order: Regular, Bold, Italic, BoldItalic, SymbolsNerdFont, NotoEmoji, JuliaMono,
// NotoColorEmoji.
std::span<const EmbeddedFont> embedded_fonts();

} // namespace corvane
