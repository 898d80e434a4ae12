#include "font/embedded_fonts.h"

#include <array>

// Each file is pulled into read-only data by the assembler (.incbin): one copy in the
// binary, no generated source to compile, and the build stays fast. The build passes the
// font folder as CORVANE_FONT_DIR and rebuilds this file when a font changes.
#define CORVANE_EMBED_FONT(symbol, file)                                                                               \
	__asm__(".section .rodata.corvane_fonts,\"a\",@progbits\n"                                                         \
			".balign 16\n"                                                                                             \
			".globl " #symbol "_BEGIN\n"                                                                               \
			".hidden " #symbol "_BEGIN\n"                                                                              \
			".globl " #symbol "_END\n"                                                                                 \
			".hidden " #symbol "_END\n" #symbol "_BEGIN:\n"                                                            \
			".incbin \"" CORVANE_FONT_DIR "/" file "\"\n" #symbol "_END:\n"                                            \
			".previous\n");                                                                                            \
	extern "C" __attribute__((visibility("hidden"))) const uint8_t symbol##_BEGIN[];                                   \
	extern "C" __attribute__((visibility("hidden"))) const uint8_t symbol##_END[];

CORVANE_EMBED_FONT(CORVANE_FONT_REGULAR, "JetBrainsMono-Regular.ttf")
CORVANE_EMBED_FONT(CORVANE_FONT_BOLD, "JetBrainsMono-Bold.ttf")
CORVANE_EMBED_FONT(CORVANE_FONT_ITALIC, "JetBrainsMono-Italic.ttf")
CORVANE_EMBED_FONT(CORVANE_FONT_BOLD_ITALIC, "JetBrainsMono-BoldItalic.ttf")
// The Nerd Fonts symbols the patched "JetBrainsMono NF" faces would carry (see fonts/README.md).
CORVANE_EMBED_FONT(CORVANE_FONT_SYMBOLS_NERD_FONT, "SymbolsNerdFontMono-Regular.ttf")
CORVANE_EMBED_FONT(CORVANE_FONT_NOTO_EMOJI, "NotoEmoji-Regular.ttf")
// DejaVu Sans Mono stands in the JuliaMono slot (see fonts/README.md).
CORVANE_EMBED_FONT(CORVANE_FONT_JULIA_MONO, "DejaVuSansMono.ttf")
CORVANE_EMBED_FONT(CORVANE_FONT_NOTO_COLOR_EMOJI, "NotoColorEmoji.ttf")

namespace corvane {

namespace {

std::span<const uint8_t> between(const uint8_t *p_begin, const uint8_t *p_end) {
	return { p_begin, static_cast<size_t>(p_end - p_begin) };
}

} // namespace

std::span<const EmbeddedFont> embedded_fonts() {
	static const std::array<EmbeddedFont, 8> FONTS = {
		EmbeddedFont{ "Regular", between(CORVANE_FONT_REGULAR_BEGIN, CORVANE_FONT_REGULAR_END) },
		EmbeddedFont{ "Bold", between(CORVANE_FONT_BOLD_BEGIN, CORVANE_FONT_BOLD_END) },
		EmbeddedFont{ "Italic", between(CORVANE_FONT_ITALIC_BEGIN, CORVANE_FONT_ITALIC_END) },
		EmbeddedFont{ "BoldItalic", between(CORVANE_FONT_BOLD_ITALIC_BEGIN, CORVANE_FONT_BOLD_ITALIC_END) },
		EmbeddedFont{
				"SymbolsNerdFont", between(CORVANE_FONT_SYMBOLS_NERD_FONT_BEGIN, CORVANE_FONT_SYMBOLS_NERD_FONT_END) },
		EmbeddedFont{ "NotoEmoji", between(CORVANE_FONT_NOTO_EMOJI_BEGIN, CORVANE_FONT_NOTO_EMOJI_END) },
		EmbeddedFont{ "JuliaMono", between(CORVANE_FONT_JULIA_MONO_BEGIN, CORVANE_FONT_JULIA_MONO_END) },
		EmbeddedFont{
				"NotoColorEmoji", between(CORVANE_FONT_NOTO_COLOR_EMOJI_BEGIN, CORVANE_FONT_NOTO_COLOR_EMOJI_END) },
	};
	return FONTS;
}

} // namespace corvane
