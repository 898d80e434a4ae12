// Engine-side text: the String storage (UTF-32, like the engine's String) and the
// interned StringName table.
#pragma once

#include <string>
#include <string_view>

namespace standin::rt {

// A String's 8 bytes hold a StringData* (nullptr is the empty string). Copies are deep.
struct StringData {
	std::u32string text;
};
// A StringName's 8 bytes hold a const NameEntry* (nullptr is the empty name). Entries are
// interned for the life of the process, so equal names are equal pointers.
struct NameEntry {
	std::string utf8;
	std::u32string utf32;
};
// A NodePath's 8 bytes hold a NodePathData* (nullptr is the empty path). Copies are deep.
struct NodePathData {
	std::string path;
};

std::u32string utf8_to_utf32(std::string_view p_s, bool *p_had_errors = nullptr);
std::string utf32_to_utf8(std::u32string_view p_s);
std::u32string latin1_to_utf32(std::string_view p_s);

const NameEntry *intern(std::string_view p_utf8);

// Storage helpers (p points at the 8 bytes of the value).
void string_init(void *p_p, std::u32string p_text);
void string_copy(void *p_dst, const void *p_src);
void string_destroy(void *p_p);
const std::u32string &string_text(const void *p_p);
std::string string_utf8(const void *p_p);

void name_init(void *p_p, std::string_view p_utf8);
std::string name_utf8(const void *p_p);
const NameEntry *name_entry(const void *p_p);

void node_path_init(void *p_p, std::string p_path);
void node_path_copy(void *p_dst, const void *p_src);
void node_path_destroy(void *p_p);
std::string node_path_text(const void *p_p);

} // namespace standin::rt
