/*
 * Wraps the engine's Font, FontFile and SystemFont methods and its OS font search as plain
 * functions taking a Ref and standard-library strings. Each function converts its arguments to
 * engine types (String, PackedStringArray, 64-bit ints) and passes their addresses through a
 * static EngineMethod declared below. It then hands back whatever the engine wrote. The
 * EngineMethod objects register themselves at static construction and get their binds when their
 * level is resolved, so these calls need the SCENE level to have come (CORE for the OS call).
 * Results start zeroed or empty, so a call that does nothing returns zeros or empty containers.
 */
#include "godot/font_classes.h"

#include "godot/containers.h"
#include "godot/engine_method.h"

namespace godot {

namespace {

// Static objects: each adds itself to the lookup list when constructed. The class, method and hash
// must match what the engine lists, or the bind stays missing and the call is reported once and
// does nothing.
EngineMethod font_file_set_data_method("FontFile", "set_data", 2971499966, Level::SCENE);
EngineMethod font_file_get_data_method("FontFile", "get_data", 2362200018, Level::SCENE);
EngineMethod font_file_load_dynamic_font_method("FontFile", "load_dynamic_font", 166001499, Level::SCENE);
EngineMethod system_font_set_font_names_method("SystemFont", "set_font_names", 4015028928, Level::SCENE);
EngineMethod font_has_char_method("Font", "has_char", 1116898809, Level::SCENE);
EngineMethod font_get_char_size_method("Font", "get_char_size", 3016396712, Level::SCENE);
EngineMethod font_get_height_method("Font", "get_height", 378113874, Level::SCENE);
EngineMethod font_get_ascent_method("Font", "get_ascent", 378113874, Level::SCENE);
EngineMethod font_get_underline_position_method("Font", "get_underline_position", 378113874, Level::SCENE);
EngineMethod font_get_underline_thickness_method("Font", "get_underline_thickness", 378113874, Level::SCENE);
EngineMethod font_get_rids_method("Font", "get_rids", 3995934104, Level::SCENE);
EngineMethod font_draw_char_method("Font", "draw_char", 3500170256, Level::SCENE);
EngineMethod font_draw_string_method("Font", "draw_string", 1976686372, Level::SCENE);
EngineMethod font_get_string_size_method("Font", "get_string_size", 1868866121, Level::SCENE);
// OS is a core class, so its bind is looked up at CORE, before the font classes at SCENE.
EngineMethod os_get_system_font_path_for_text_method("OS", "get_system_font_path_for_text", 197317981, Level::CORE);

// The engine's defaults for the text layout arguments of draw_string and get_string_size.
constexpr int64_t HORIZONTAL_ALIGNMENT_LEFT = 0;
// Kept as constexpr objects because a pointer call takes every argument by address; their order in
// the calls below follows the engine's parameter list, and -1 means no width limit.
constexpr double NO_WIDTH_LIMIT = -1.0;
constexpr int64_t JUSTIFICATION_KASHIDA_AND_WORD_BOUND = 3;
constexpr int64_t DIRECTION_AUTO = 0;
constexpr int64_t ORIENTATION_HORIZONTAL = 0;

// Shared by the four size-dependent metrics, each taking one 64-bit font size and answering a
// double; a call that does nothing answers 0.0 because call_engine zero-initialises its result.
double font_metric(const EngineMethod &p_method, const Ref &p_font, int64_t p_font_size) {
	return call_engine<double>(p_method, p_font.get(), { &p_font_size });
}

} // namespace

Ref new_font_file() {
	return make_ref_counted("FontFile");
}

void font_file_set_data(const Ref &p_font, const PackedByteArray &p_data) {
	call_engine_void(font_file_set_data_method, p_font.get(), { p_data.ptr() });
}

PackedByteArray font_file_get_data(const Ref &p_font) {
	PackedByteArray data;
	// The engine writes the bytes into data's own storage; a call that does nothing leaves it
	// empty.
	font_file_get_data_method.ptrcall(p_font.get(), {}, data.ptr());
	return data;
}

int64_t font_file_load_dynamic_font(const Ref &p_font, std::string_view p_path) {
	const String path(p_path);
	// Starts as a nonzero error so that a call whose bind is missing, which writes nothing, is not
	// mistaken for 0 (OK).
	constexpr int64_t ERR_UNAVAILABLE = 2;
	int64_t error = ERR_UNAVAILABLE;
	font_file_load_dynamic_font_method.ptrcall(p_font.get(), { path.ptr() }, &error);
	return error;
}

Ref new_system_font() {
	return make_ref_counted("SystemFont");
}

void system_font_set_font_names(const Ref &p_font, std::span<const std::string_view> p_names) {
	// The names are copied into an engine PackedStringArray, which must outlive the call because
	// only its address is passed.
	const PackedStringArray names = make_packed_string_array(p_names);
	call_engine_void(system_font_set_font_names_method, p_font.get(), { names.ptr() });
}

bool font_has_char(const Ref &p_font, uint32_t p_char) {
	// Widened to int64_t because a pointer call takes engine int arguments as 64-bit values; for
	// example, U+00E9 is passed as 233.
	const int64_t c = p_char;
	return call_engine_bool(font_has_char_method, p_font.get(), { &c });
}

Vector2 font_get_char_size(const Ref &p_font, uint32_t p_char, int64_t p_font_size) {
	const int64_t c = p_char;
	return call_engine<Vector2>(font_get_char_size_method, p_font.get(), { &c, &p_font_size });
}

double font_get_height(const Ref &p_font, int64_t p_font_size) {
	return font_metric(font_get_height_method, p_font, p_font_size);
}

double font_get_ascent(const Ref &p_font, int64_t p_font_size) {
	return font_metric(font_get_ascent_method, p_font, p_font_size);
}

double font_get_underline_position(const Ref &p_font, int64_t p_font_size) {
	return font_metric(font_get_underline_position_method, p_font, p_font_size);
}

double font_get_underline_thickness(const Ref &p_font, int64_t p_font_size) {
	return font_metric(font_get_underline_thickness_method, p_font, p_font_size);
}

Array font_get_rids(const Ref &p_font) {
	Array rids;
	font_get_rids_method.ptrcall(p_font.get(), {}, rids.ptr());
	return rids;
}

double font_draw_char(const Ref &p_font, RID p_canvas_item, Vector2 p_position, uint32_t p_char, int64_t p_font_size,
		Color p_modulate, double p_oversampling) {
	const int64_t c = p_char;
	return call_engine<double>(font_draw_char_method, p_font.get(),
			{ &p_canvas_item, &p_position, &c, &p_font_size, &p_modulate, &p_oversampling });
}

void font_draw_string(const Ref &p_font, RID p_canvas_item, Vector2 p_position, std::string_view p_text,
		int64_t p_font_size, Color p_modulate) {
	const String text(p_text);
	// Oversampling 0.0 is passed explicitly because every declared argument must be supplied;
	// font_draw_char lets its caller choose this value instead.
	const double oversampling = 0.0;
	call_engine_void(font_draw_string_method, p_font.get(),
			{ &p_canvas_item, &p_position, text.ptr(), &HORIZONTAL_ALIGNMENT_LEFT, &NO_WIDTH_LIMIT, &p_font_size,
					&p_modulate, &JUSTIFICATION_KASHIDA_AND_WORD_BOUND, &DIRECTION_AUTO, &ORIENTATION_HORIZONTAL,
					&oversampling });
}

Vector2 font_get_string_size(const Ref &p_font, std::string_view p_text, int64_t p_font_size) {
	const String text(p_text);
	return call_engine<Vector2>(font_get_string_size_method, p_font.get(),
			{ text.ptr(), &HORIZONTAL_ALIGNMENT_LEFT, &NO_WIDTH_LIMIT, &p_font_size,
					&JUSTIFICATION_KASHIDA_AND_WORD_BOUND, &DIRECTION_AUTO, &ORIENTATION_HORIZONTAL });
}

std::vector<std::string> os_get_system_font_path_for_text(std::string_view p_font_name, std::string_view p_text,
		std::string_view p_locale, std::string_view p_script, int64_t p_weight, int64_t p_stretch, bool p_italic) {
	const String font_name(p_font_name);
	const String text(p_text);
	const String locale(p_locale);
	const String script(p_script);
	// Converted to GDExtensionBool, the engine's one-byte bool, before its address is passed.
	const GDExtensionBool italic = p_italic ? 1 : 0;
	PackedStringArray paths;
	// Called on the OS singleton, which is looked up by name on first use. The engine fills paths,
	// which is then copied into std::string items, so an empty array gives an empty vector.
	os_get_system_font_path_for_text_method.ptrcall(singleton("OS"),
			{ font_name.ptr(), text.ptr(), locale.ptr(), script.ptr(), &p_weight, &p_stretch, &italic }, paths.ptr());
	return packed_string_array_items(paths);
}

} // namespace godot
