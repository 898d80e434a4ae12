// Fonts and text: Font, FontFile, SystemFont, OS.get_system_font_path_for_text,
// TextServerManager and the TextServer calls the add-on makes, on FreeType, HarfBuzz and
// fontconfig (font_faces.*). Guesses are listed in README.md under "Fonts and text".
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine_impl.h"
#include "font_faces.h"
#include "text.h"

namespace standin {

using namespace rt;

// What a Font object holds: its data or its system font names, and the face made from them.
struct FontObject {
	bool system = false;
	std::vector<uint8_t> data; // FontFile: the data as set or loaded
	std::vector<std::string> names; // SystemFont: the font names
	std::shared_ptr<FontFace> face;
	bool resolved = false; // face looked for since the data or names last changed
	uint64_t rid = 0; // the font's text-server RID, made on first request
};

// The stand-in's text server: font RIDs, shaped texts and what tests read back.
struct FontWorld {
	FontRecord record;
	SystemFontLookup lookup; // a test's answer in place of fontconfig's
	GlyphFilter glyph_filter; // a test's rewriting of glyph dictionaries
	bool text_server_available = true;
	Object *text_server = nullptr;
	std::map<uint64_t, std::weak_ptr<FontObject>> font_rids;
	struct Span {
		std::u32string text;
		std::vector<uint64_t> fonts;
		int64_t size = 0;
		std::vector<std::string> features;
	};
	std::map<uint64_t, std::vector<Span>> shaped;
	std::map<std::string, std::shared_ptr<FontFace>> system_faces; // by file
};

namespace {

constexpr int64_t OK = 0;

// Flags of a glyph the text server reports: a valid grapheme.
constexpr int64_t GRAPHEME_IS_VALID = 1;

FontWorld &world(EngineCall &p_c) {
	return *p_c.engine.fonts;
}

FontObject &font_of(EngineCall &p_c) {
	if (!p_c.self->font) {
		p_c.self->font = std::make_shared<FontObject>();
		p_c.self->font->system = p_c.engine.inherits(p_c.self->engine_class, "SystemFont");
	}
	return *p_c.self->font;
}

std::shared_ptr<FontFace> system_face(FontWorld &p_world, const std::string &p_file) {
	auto found = p_world.system_faces.find(p_file);
	if (found != p_world.system_faces.end()) {
		return found->second;
	}
	std::ifstream in(p_file, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::shared_ptr<FontFace> face = FontFace::parse(std::move(bytes));
	p_world.system_faces.emplace(p_file, face);
	return face;
}

// The face behind a font: parsed from its data, or the system font its names resolve to.
FontFace *face_of(EngineCall &p_c, FontObject &p_font) {
	if (!p_font.resolved) {
		p_font.resolved = true;
		if (p_font.system) {
			for (const std::string &name : p_font.names) {
				const std::string file = system_font_file(name);
				if (!file.empty() && (p_font.face = system_face(world(p_c), file))) {
					break;
				}
			}
		} else if (!p_font.data.empty()) {
			p_font.face = FontFace::parse(p_font.data);
			if (!p_font.face) {
				p_c.engine.engine_error("FreeType: Error loading font.");
			}
		}
	}
	return p_font.face.get();
}

FontFace *self_face(EngineCall &p_c) {
	return face_of(p_c, font_of(p_c));
}

uint64_t rid_of(EngineCall &p_c, const std::shared_ptr<FontObject> &p_font) {
	if (!p_font->rid) {
		p_font->rid = p_c.engine.next_rid++;
		world(p_c).font_rids[p_font->rid] = p_font;
	}
	return p_font->rid;
}

std::shared_ptr<FontObject> font_by_rid(EngineCall &p_c, uint64_t p_rid) {
	auto found = world(p_c).font_rids.find(p_rid);
	return found == world(p_c).font_rids.end() ? nullptr : found->second.lock();
}

std::string str(const Value &p_v) {
	if (p_v.is<StringName>()) {
		return p_v.as<StringName>().name;
	}
	return p_v.is<std::string>() ? p_v.as_string() : std::string();
}

// Records a drawing command on a live canvas item; false (with the engine's error) otherwise.
bool record_on_canvas(EngineCall &p_c, Rid p_item, DrawCommand p_command, const char *p_method) {
	auto it = p_c.engine.canvas_items.find(p_item.id);
	if (it == p_c.engine.canvas_items.end() || it->second.freed) {
		p_c.engine.engine_error(std::string(p_method) + ": invalid canvas item RID " + std::to_string(p_item.id));
		return false;
	}
	it->second.commands.push_back(std::move(p_command));
	return true;
}

double text_width(FontFace &p_face, const std::u32string &p_text, int64_t p_size) {
	double width = 0;
	for (const ShapedGlyphInfo &g : p_face.shape(p_text, p_size, {})) {
		width += g.advance;
	}
	return width;
}

// The glyph of a character no font of the list has: no font RID, the code point as its index,
// not a valid grapheme, as wide as the box of hexadecimal digits the engine draws for it (two
// columns of digits up to U+FFFF, three above, each column 4 pixels wide at sizes up to 23 and
// a multiple of that above).
Dictionary unmapped_glyph(char32_t p_char, size_t p_start, int64_t p_size) {
	const int64_t columns = p_char <= 0xFFFF ? 2 : 3;
	const int64_t scale = std::max<int64_t>(1, p_size / 12);
	Dictionary d;
	d.items.emplace_back(Value("start"), Value(static_cast<int64_t>(p_start)));
	d.items.emplace_back(Value("end"), Value(static_cast<int64_t>(p_start + 1)));
	d.items.emplace_back(Value("count"), Value(int64_t(1)));
	d.items.emplace_back(Value("repeat"), Value(int64_t(1)));
	d.items.emplace_back(Value("flags"), Value(int64_t(0)));
	d.items.emplace_back(Value("offset"), Value(Vector2{ 0, 0 }));
	d.items.emplace_back(Value("advance"), Value(static_cast<double>((columns + 1) * 4 * scale)));
	d.items.emplace_back(Value("font_rid"), Value(Rid{ 0 }));
	d.items.emplace_back(Value("font_size"), Value(p_size));
	d.items.emplace_back(Value("index"), Value(static_cast<int64_t>(p_char)));
	return d;
}

// Shapes one span: runs of characters that one font of the span has, each with the first font
// of the list that has it, as a text server falls back; a character none has gets a glyph of no
// font.
void shape_span(EngineCall &p_c, const FontWorld::Span &p_span, size_t p_offset, Array &r_glyphs) {
	std::vector<std::pair<uint64_t, FontFace *>> faces;
	for (uint64_t rid : p_span.fonts) {
		if (std::shared_ptr<FontObject> font = font_by_rid(p_c, rid)) {
			if (FontFace *face = face_of(p_c, *font)) {
				faces.emplace_back(rid, face);
			}
		}
	}
	if (faces.empty()) {
		return;
	}
	const size_t no_font = faces.size();
	auto font_for = [&faces, no_font](char32_t p_char) {
		for (size_t i = 0; i < faces.size(); ++i) {
			if (faces[i].second->has_char(p_char)) {
				return i;
			}
		}
		return no_font;
	};
	size_t start = 0;
	while (start < p_span.text.size()) {
		const size_t font = font_for(p_span.text[start]);
		size_t end = start + 1;
		while (end < p_span.text.size() && font_for(p_span.text[end]) == font) {
			++end;
		}
		if (font == no_font) {
			for (size_t i = start; i < end; ++i) {
				r_glyphs.items.emplace_back(unmapped_glyph(p_span.text[i], p_offset + i, p_span.size));
			}
			start = end;
			continue;
		}
		const std::u32string piece = p_span.text.substr(start, end - start);
		const std::vector<ShapedGlyphInfo> glyphs = faces[font].second->shape(piece, p_span.size, p_span.features);
		for (size_t i = 0; i < glyphs.size(); ++i) {
			const ShapedGlyphInfo &g = glyphs[i];
			// A cluster ends where the next one starts (glyphs of one cluster share its start).
			size_t cluster_end = piece.size();
			int64_t count = 0;
			for (size_t j = 0; j < glyphs.size(); ++j) {
				if (glyphs[j].cluster == g.cluster) {
					++count;
				} else if (glyphs[j].cluster > g.cluster && glyphs[j].cluster < cluster_end) {
					cluster_end = glyphs[j].cluster;
				}
			}
			const int64_t first = static_cast<int64_t>(p_offset + start + g.cluster);
			Dictionary d;
			d.items.emplace_back(Value("start"), Value(first));
			d.items.emplace_back(Value("end"), Value(static_cast<int64_t>(p_offset + start + cluster_end)));
			d.items.emplace_back(Value("count"), Value(count));
			d.items.emplace_back(Value("repeat"), Value(int64_t(1)));
			d.items.emplace_back(Value("flags"), Value(GRAPHEME_IS_VALID));
			d.items.emplace_back(Value("offset"), Value(g.offset));
			d.items.emplace_back(Value("advance"), Value(g.advance));
			d.items.emplace_back(Value("font_rid"), Value(Rid{ faces[font].first }));
			d.items.emplace_back(Value("font_size"), Value(p_span.size));
			d.items.emplace_back(Value("index"), Value(static_cast<int64_t>(g.glyph)));
			r_glyphs.items.emplace_back(std::move(d));
		}
		start = end;
	}
}

std::vector<std::string> features_of(const Dictionary &p_features) {
	std::vector<std::string> out;
	for (const auto &[key, value] : p_features.items) {
		std::string tag;
		if (key.is<int64_t>()) {
			const uint32_t t = static_cast<uint32_t>(key.as_int());
			tag = { char(t >> 24), char((t >> 16) & 0xFF), char((t >> 8) & 0xFF), char(t & 0xFF) };
		} else {
			tag = str(key);
		}
		const int64_t v = value.is<int64_t>() ? value.as_int() : value.is<bool>() ? (value.as_bool() ? 1 : 0) : 1;
		out.push_back(tag + "=" + std::to_string(v));
	}
	return out;
}

} // namespace

void register_font_methods(EngineImpl &p_engine) {
	p_engine.fonts = std::make_shared<FontWorld>();
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};

	// FontFile
	def("FontFile", "set_data", [](EngineCall &p_c) {
		FontObject &font = font_of(p_c);
		font.data = p_c.args[0].as<PackedByteArray>().items;
		font.face.reset();
		font.resolved = false;
		++world(p_c).record.fonts_with_data;
		return Value();
	});
	def("FontFile", "get_data", [](EngineCall &p_c) { return Value(PackedByteArray{ font_of(p_c).data }); });
	def("FontFile", "load_dynamic_font", [](EngineCall &p_c) {
		const std::string path = str(p_c.args[0]);
		world(p_c).record.loaded_font_paths.push_back(path);
		FontObject &font = font_of(p_c);
		font.data.clear();
		font.face.reset();
		font.resolved = false;
		std::ifstream in(path, std::ios::binary);
		if (in) {
			font.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		} else {
			// Godot 4.6 reports the file and still answers OK, leaving the font without data.
			p_c.engine.engine_error("Can't open file from path '" + path + "'.");
		}
		return Value(OK);
	});

	// SystemFont
	def("SystemFont", "set_font_names", [](EngineCall &p_c) {
		FontObject &font = font_of(p_c);
		font.names = p_c.args[0].as<PackedStringArray>().items;
		font.face.reset();
		font.resolved = false;
		return Value();
	});

	def("SystemFont", "get_font_names", [](EngineCall &p_c) { return Value(PackedStringArray{ font_of(p_c).names }); });

	// Font
	def("Font", "has_char", [](EngineCall &p_c) {
		++world(p_c).record.has_char_calls;
		const int64_t c = p_c.args[0].as_int();
		FontFace *face = self_face(p_c);
		return Value(face && c >= 0 && c <= 0x10FFFF && face->has_char(static_cast<uint32_t>(c)));
	});
	def("Font", "get_char_size", [](EngineCall &p_c) {
		const int64_t c = p_c.args[0].as_int();
		const int64_t size = p_c.args[1].as_int();
		FontFace *face = self_face(p_c);
		if (!face || c < 0 || c > 0x10FFFF) {
			return Value(Vector2{});
		}
		std::optional<double> advance = face->char_advance(static_cast<uint32_t>(c), size);
		if (!advance) {
			return Value(Vector2{});
		}
		const FaceMetrics m = face->metrics(size);
		return Value(Vector2{ static_cast<float>(*advance), static_cast<float>(m.ascent + m.descent) });
	});
	def("Font", "get_height", [](EngineCall &p_c) {
		FontFace *face = self_face(p_c);
		const FaceMetrics m = face ? face->metrics(p_c.args[0].as_int()) : FaceMetrics{};
		return Value(m.ascent + m.descent);
	});
	def("Font", "get_ascent", [](EngineCall &p_c) {
		FontFace *face = self_face(p_c);
		return Value(face ? face->metrics(p_c.args[0].as_int()).ascent : 0.0);
	});
	def("Font", "get_underline_position", [](EngineCall &p_c) {
		FontFace *face = self_face(p_c);
		return Value(face ? face->metrics(p_c.args[0].as_int()).underline_position : 0.0);
	});
	def("Font", "get_underline_thickness", [](EngineCall &p_c) {
		FontFace *face = self_face(p_c);
		return Value(face ? face->metrics(p_c.args[0].as_int()).underline_thickness : 0.0);
	});
	def("Font", "get_rids", [](EngineCall &p_c) {
		font_of(p_c);
		Array rids;
		rids.items.emplace_back(Rid{ rid_of(p_c, p_c.self->font) });
		return Value(rids);
	});
	def("Font", "draw_char", [](EngineCall &p_c) {
		DrawCommand d;
		d.kind = "char";
		d.position = p_c.args[1].as<Vector2>();
		d.code_point = static_cast<uint32_t>(p_c.args[2].as_int());
		d.font_size = p_c.args[3].as_int();
		d.color = p_c.args[4].as<Color>();
		d.font_object = p_c.self->id;
		FontFace *face = self_face(p_c);
		record_on_canvas(p_c, p_c.args[0].as<Rid>(), d, "Font::draw_char");
		std::optional<double> advance = face ? face->char_advance(d.code_point, d.font_size) : std::nullopt;
		return Value(advance.value_or(0.0));
	});
	def("Font", "draw_string", [](EngineCall &p_c) {
		DrawCommand d;
		d.kind = "string";
		d.position = p_c.args[1].as<Vector2>();
		d.text = str(p_c.args[2]);
		d.font_size = p_c.args[5].as_int();
		d.color = p_c.args[6].as<Color>();
		d.font_object = p_c.self->id;
		record_on_canvas(p_c, p_c.args[0].as<Rid>(), d, "Font::draw_string");
		return Value();
	});
	def("Font", "get_string_size", [](EngineCall &p_c) {
		FontFace *face = self_face(p_c);
		if (!face) {
			return Value(Vector2{});
		}
		const int64_t size = p_c.args[3].as_int();
		const FaceMetrics m = face->metrics(size);
		// Whole pixels, as Godot 4.6 answers: rounded up while advances keep their fractions
		// (up to 20 px), to the nearest above.
		const double width = text_width(*face, utf8_to_utf32(str(p_c.args[0])), size);
		const double whole = size <= 20 ? std::ceil(width) : std::round(width);
		return Value(Vector2{ static_cast<float>(whole), static_cast<float>(m.ascent + m.descent) });
	});

	// OS
	def("OS", "get_system_font_path_for_text", [](EngineCall &p_c) {
		FontWorld &w = world(p_c);
		const std::string name = str(p_c.args[0]);
		const std::string text = str(p_c.args[1]);
		w.record.system_font_queries.push_back({ name, text });
		std::vector<std::string> paths = w.lookup ?
				w.lookup(name, text) :
				system_font_files_for_text(
						name, utf8_to_utf32(text), p_c.args[4].as_int(), p_c.args[5].as_int(), p_c.args[6].as_bool());
		return Value(PackedStringArray{ std::move(paths) });
	});

	// TextServerManager and TextServer
	def("TextServerManager", "get_primary_interface", [](EngineCall &p_c) {
		FontWorld &w = world(p_c);
		if (!w.text_server_available) {
			return Value(ObjectRef{});
		}
		if (!w.text_server) {
			w.text_server = p_c.engine.new_object("TextServerAdvanced");
			w.text_server->refcount = 1; // the manager's own reference
		}
		return Value(ObjectRef{ w.text_server->id });
	});
	def("TextServer", "create_shaped_text", [](EngineCall &p_c) {
		const uint64_t rid = p_c.engine.next_rid++;
		world(p_c).shaped[rid];
		++world(p_c).record.shaped_texts_created;
		return Value(Rid{ rid });
	});
	def("TextServer", "shaped_text_add_string", [](EngineCall &p_c) {
		FontWorld &w = world(p_c);
		auto shaped = w.shaped.find(p_c.args[0].as<Rid>().id);
		if (shaped == w.shaped.end()) {
			p_c.engine.engine_error("TextServer::shaped_text_add_string: invalid shaped text RID");
			return Value(false);
		}
		FontWorld::Span span;
		const std::string text = str(p_c.args[1]);
		span.text = utf8_to_utf32(text);
		for (const Value &rid : p_c.args[2].as<Array>().items) {
			if (rid.is<Rid>()) {
				span.fonts.push_back(rid.as<Rid>().id);
			}
		}
		span.size = p_c.args[3].as_int();
		span.features = features_of(p_c.args[4].as<Dictionary>());
		shaped->second.push_back(std::move(span));
		w.record.shaped_strings.push_back(text);
		return Value(true);
	});
	def("TextServer", "shaped_text_get_glyphs", [](EngineCall &p_c) {
		FontWorld &w = world(p_c);
		Array glyphs;
		auto shaped = w.shaped.find(p_c.args[0].as<Rid>().id);
		if (shaped == w.shaped.end()) {
			p_c.engine.engine_error("TextServer::shaped_text_get_glyphs: invalid shaped text RID");
			return Value(glyphs);
		}
		size_t offset = 0;
		for (const FontWorld::Span &span : shaped->second) {
			shape_span(p_c, span, offset, glyphs);
			offset += span.text.size();
		}
		if (w.glyph_filter) {
			for (Value &glyph : glyphs.items) {
				w.glyph_filter(glyph.as<Dictionary>());
			}
		}
		return Value(glyphs);
	});
	def("TextServer", "free_rid", [](EngineCall &p_c) {
		FontWorld &w = world(p_c);
		if (w.shaped.erase(p_c.args[0].as<Rid>().id)) {
			++w.record.shaped_texts_freed;
		}
		return Value();
	});
	def("TextServer", "font_draw_glyph", [](EngineCall &p_c) {
		DrawCommand d;
		d.kind = "glyph";
		d.font = p_c.args[0].as<Rid>();
		d.font_size = p_c.args[2].as_int();
		d.position = p_c.args[3].as<Vector2>();
		d.glyph_index = p_c.args[4].as_int();
		d.color = p_c.args[5].as<Color>();
		if (!font_by_rid(p_c, d.font.id)) {
			p_c.engine.engine_error("TextServer::font_draw_glyph: invalid font RID " + std::to_string(d.font.id));
			return Value();
		}
		record_on_canvas(p_c, p_c.args[1].as<Rid>(), d, "TextServer::font_draw_glyph");
		return Value();
	});
}

const FontRecord &font_record_of(const EngineImpl &p_engine) {
	return p_engine.fonts->record;
}

void clear_font_record(EngineImpl &p_engine) {
	p_engine.fonts->record = FontRecord{};
}

void set_system_font_lookup(EngineImpl &p_engine, SystemFontLookup p_lookup) {
	p_engine.fonts->lookup = std::move(p_lookup);
}

void set_text_server_available(EngineImpl &p_engine, bool p_available) {
	p_engine.fonts->text_server_available = p_available;
}

void set_glyph_filter(EngineImpl &p_engine, GlyphFilter p_filter) {
	p_engine.fonts->glyph_filter = std::move(p_filter);
}

} // namespace standin
