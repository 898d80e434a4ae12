// The engine's fonts as the add-on calls them: Font, FontFile, SystemFont, and the operating
// system's font search (OS). Each call goes through the method bind of its
// ("Class", "method", hash). Main thread only; a null font does nothing and answers the default.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "godot/builtins.h"
#include "godot/ref.h"

namespace godot {

// FontFile
Ref new_font_file();
void font_file_set_data(const Ref &p_font, const PackedByteArray &p_data);
PackedByteArray font_file_get_data(const Ref &p_font);
// The engine's Error code: 0 (OK) when the file loaded.
int64_t font_file_load_dynamic_font(const Ref &p_font, std::string_view p_path);

// SystemFont
Ref new_system_font();
void system_font_set_font_names(const Ref &p_font, std::span<const std::string_view> p_names);

// Font (sizes are pixel font sizes; metrics come back in pixels)
bool font_has_char(const Ref &p_font, uint32_t p_char);
Vector2 font_get_char_size(const Ref &p_font, uint32_t p_char, int64_t p_font_size);
double font_get_height(const Ref &p_font, int64_t p_font_size);
double font_get_ascent(const Ref &p_font, int64_t p_font_size);
double font_get_underline_position(const Ref &p_font, int64_t p_font_size);
double font_get_underline_thickness(const Ref &p_font, int64_t p_font_size);
// The font's text-server RIDs, an Array of RID, as TextServer calls take them.
Array font_get_rids(const Ref &p_font);
// Draws one character with its baseline at p_position; answers its advance.
double font_draw_char(const Ref &p_font, RID p_canvas_item, Vector2 p_position, uint32_t p_char, int64_t p_font_size,
		Color p_modulate, double p_oversampling = 0.0);
// Left-aligned text, no width limit, the engine's default justification, direction and
// orientation; p_position is on the baseline.
void font_draw_string(const Ref &p_font, RID p_canvas_item, Vector2 p_position, std::string_view p_text,
		int64_t p_font_size, Color p_modulate);
Vector2 font_get_string_size(const Ref &p_font, std::string_view p_text, int64_t p_font_size);

// OS: paths of system font files that may have the glyphs of p_text, best first.
std::vector<std::string> os_get_system_font_path_for_text(std::string_view p_font_name, std::string_view p_text,
		std::string_view p_locale = "", std::string_view p_script = "", int64_t p_weight = 400, int64_t p_stretch = 100,
		bool p_italic = false);

} // namespace godot
