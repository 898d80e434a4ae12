// The engine's text server as the add-on calls it: the primary interface of the
// TextServerManager and the shaping and glyph-drawing calls of TextServer. Main thread only;
// calls on an empty server do nothing and answer the default.
#pragma once

#include <cstdint>
#include <string_view>

#include "godot/builtins.h"
#include "godot/ref.h"

namespace godot {

// The primary text server, or an empty Ref when the engine has none.
Ref text_server_primary();

// direction 1 is left-to-right, orientation 0 horizontal.
RID text_server_create_shaped_text(const Ref &p_server, int64_t p_direction, int64_t p_orientation);
// Adds text in the given fonts (an Array of font RIDs) at a pixel size, with an empty language
// and no metadata; p_features are OpenType features, empty for the fonts' defaults.
bool text_server_shaped_text_add_string(const Ref &p_server, RID p_shaped, std::string_view p_text,
		const Array &p_fonts, int64_t p_size, const Dictionary &p_features);
// The shaped glyphs, an Array of the engine's glyph Dictionaries in visual order.
Array text_server_shaped_text_get_glyphs(const Ref &p_server, RID p_shaped);
void text_server_free_rid(const Ref &p_server, RID p_rid);
void text_server_font_draw_glyph(const Ref &p_server, RID p_font, RID p_canvas_item, int64_t p_size, Vector2 p_position,
		int64_t p_index, Color p_color, double p_oversampling = 0.0);

} // namespace godot
