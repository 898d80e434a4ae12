#include "godot/text_server.h"

#include "godot/engine_method.h"
#include "godot/variant.h"

namespace godot {

namespace {

EngineMethod text_server_manager_get_primary_interface(
		"TextServerManager", "get_primary_interface", 905850878, Level::SERVERS);
EngineMethod text_server_create_shaped_text_method("TextServer", "create_shaped_text", 1231398698, Level::SERVERS);
EngineMethod text_server_shaped_text_add_string_method(
		"TextServer", "shaped_text_add_string", 623473029, Level::SERVERS);
EngineMethod text_server_shaped_text_get_glyphs_method(
		"TextServer", "shaped_text_get_glyphs", 2684255073, Level::SERVERS);
EngineMethod text_server_free_rid_method("TextServer", "free_rid", 2722037293, Level::SERVERS);
EngineMethod text_server_font_draw_glyph_method("TextServer", "font_draw_glyph", 3103234926, Level::SERVERS);

} // namespace

Ref text_server_primary() {
	GDExtensionObjectPtr manager = singleton("TextServerManager");
	if (!manager) {
		return Ref();
	}
	// A Ref<TextServer> result arrives as the object pointer, carrying one reference for us.
	return Ref::adopt(call_engine<GDExtensionObjectPtr>(text_server_manager_get_primary_interface, manager));
}

RID text_server_create_shaped_text(const Ref &p_server, int64_t p_direction, int64_t p_orientation) {
	return call_engine<RID>(text_server_create_shaped_text_method, p_server.get(), { &p_direction, &p_orientation });
}

bool text_server_shaped_text_add_string(const Ref &p_server, RID p_shaped, std::string_view p_text,
		const Array &p_fonts, int64_t p_size, const Dictionary &p_features) {
	const String text(p_text);
	const String language;
	const Variant meta;
	return call_engine_bool(text_server_shaped_text_add_string_method, p_server.get(),
			{ &p_shaped, text.ptr(), p_fonts.ptr(), &p_size, p_features.ptr(), language.ptr(), meta.ptr() });
}

Array text_server_shaped_text_get_glyphs(const Ref &p_server, RID p_shaped) {
	Array glyphs;
	text_server_shaped_text_get_glyphs_method.ptrcall(p_server.get(), { &p_shaped }, glyphs.ptr());
	return glyphs;
}

void text_server_free_rid(const Ref &p_server, RID p_rid) {
	call_engine_void(text_server_free_rid_method, p_server.get(), { &p_rid });
}

void text_server_font_draw_glyph(const Ref &p_server, RID p_font, RID p_canvas_item, int64_t p_size, Vector2 p_position,
		int64_t p_index, Color p_color, double p_oversampling) {
	call_engine_void(text_server_font_draw_glyph_method, p_server.get(),
			{ &p_font, &p_canvas_item, &p_size, &p_position, &p_index, &p_color, &p_oversampling });
}

} // namespace godot
