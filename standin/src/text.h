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
// A StringName's 8 bytes hold a const NameEntry* (nullptr is the empty name). Equal names are
// equal pointers. Like the engine's, a name is reference counted: every StringName value that
// holds it (made, copied) counts once until it is destroyed. Unlike the engine, an entry whose
// last reference went is kept, so that a name destroyed once too often is caught and counted
// as a fault instead of freeing memory twice. A destroyed value holds a mark of its own until
// it is made again; destroying or reading it again is a fault too.
struct NameEntry {
	std::string utf8;
	std::u32string utf32;
	uint64_t references = 0;
};

struct NameCounts {
	uint64_t names = 0; // entries held by at least one value
	uint64_t references = 0; // values holding a name
	uint64_t faults = 0; // names destroyed more often than made, destroyed values used again
};
// A NodePath's 8 bytes hold a NodePathData* (nullptr is the empty path). Copies are deep.
struct NodePathData {
	std::string path;
};

std::u32string utf8_to_utf32(std::string_view p_s, bool *p_had_errors = nullptr);
std::string utf32_to_utf8(std::u32string_view p_s);
std::u32string latin1_to_utf32(std::string_view p_s);

// The entry of a name without taking a reference (class tags point at entries).
const NameEntry *intern(std::string_view p_utf8);
NameCounts name_counts();

// Storage helpers (p points at the 8 bytes of the value).
void string_init(void *p_p, std::u32string p_text);
void string_copy(void *p_dst, const void *p_src);
void string_destroy(void *p_p);
const std::u32string &string_text(const void *p_p);
std::string string_utf8(const void *p_p);

// A StringName value: made (one more reference), copied (one more), destroyed (one fewer).
void name_init(void *p_p, std::string_view p_utf8);
void name_copy(void *p_dst, const void *p_src);
void name_destroy(void *p_p);
std::string name_utf8(const void *p_p);
const NameEntry *name_entry(const void *p_p);

void node_path_init(void *p_p, std::string p_path);
void node_path_copy(void *p_dst, const void *p_src);
void node_path_destroy(void *p_p);
std::string node_path_text(const void *p_p);

} // namespace standin::rt
