#include "text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace standin::rt {

std::u32string utf8_to_utf32(std::string_view p_s, bool *p_had_errors) {
	std::u32string out;
	out.reserve(p_s.size());
	bool errors = false;
	size_t i = 0;
	while (i < p_s.size()) {
		unsigned char c = static_cast<unsigned char>(p_s[i]);
		char32_t cp = 0;
		int extra = 0;
		if (c < 0x80) {
			cp = c;
		} else if ((c & 0xE0) == 0xC0) {
			cp = c & 0x1F;
			extra = 1;
		} else if ((c & 0xF0) == 0xE0) {
			cp = c & 0x0F;
			extra = 2;
		} else if ((c & 0xF8) == 0xF0) {
			cp = c & 0x07;
			extra = 3;
		} else {
			errors = true;
			out.push_back(0xFFFD);
			++i;
			continue;
		}
		bool bad = false;
		for (int k = 1; k <= extra; ++k) {
			if (i + k >= p_s.size()) {
				bad = true;
				break;
			}
			unsigned char cc = static_cast<unsigned char>(p_s[i + k]);
			if ((cc & 0xC0) != 0x80) {
				bad = true;
				break;
			}
			cp = (cp << 6) | (cc & 0x3F);
		}
		if (bad) {
			errors = true;
			out.push_back(0xFFFD);
			++i;
			continue;
		}
		out.push_back(cp);
		i += extra + 1;
	}
	if (p_had_errors) {
		*p_had_errors = errors;
	}
	return out;
}

std::string utf32_to_utf8(std::u32string_view p_s) {
	std::string out;
	out.reserve(p_s.size());
	for (char32_t cp : p_s) {
		if (cp < 0x80) {
			out.push_back(static_cast<char>(cp));
		} else if (cp < 0x800) {
			out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		} else if (cp < 0x10000) {
			out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		} else {
			out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		}
	}
	return out;
}

std::u32string latin1_to_utf32(std::string_view p_s) {
	std::u32string out;
	out.reserve(p_s.size());
	for (char c : p_s) {
		out.push_back(static_cast<unsigned char>(c));
	}
	return out;
}

namespace {

// One lock for the table and every count: values of names are made and destroyed on any thread.
std::mutex &name_mutex() {
	static auto *mutex = new std::mutex(); // lives to exit
	return *mutex;
}

std::unordered_map<std::string, std::unique_ptr<NameEntry>> &name_table() {
	static auto *table = new std::unordered_map<std::string, std::unique_ptr<NameEntry>>(); // lives to exit
	return *table;
}

// What a destroyed StringName value holds until it is made again.
const NameEntry DESTROYED_NAME{ "<destroyed StringName>", U"<destroyed StringName>", 0 };

uint64_t g_name_faults = 0;

NameEntry *intern_locked(std::string_view p_utf8) {
	auto &table = name_table();
	auto it = table.find(std::string(p_utf8));
	if (it != table.end()) {
		return it->second.get();
	}
	auto entry = std::make_unique<NameEntry>(NameEntry{ std::string(p_utf8), utf8_to_utf32(p_utf8), 0 });
	NameEntry *e = entry.get();
	table.emplace(std::string(p_utf8), std::move(entry));
	return e;
}

void name_fault(const std::string &p_what) {
	++g_name_faults;
	std::fprintf(stderr, "standin: %s\n", p_what.c_str());
}

NameEntry *stored_entry(const void *p_p) {
	NameEntry *e;
	std::memcpy(&e, p_p, sizeof e);
	return e;
}

void store_entry(void *p_p, const NameEntry *p_e) {
	std::memcpy(p_p, &p_e, sizeof p_e);
}

} // namespace

const NameEntry *intern(std::string_view p_utf8) {
	if (p_utf8.empty()) {
		return nullptr;
	}
	std::lock_guard lock(name_mutex());
	return intern_locked(p_utf8);
}

NameCounts name_counts() {
	std::lock_guard lock(name_mutex());
	NameCounts counts;
	for (const auto &[text, entry] : name_table()) {
		if (entry->references > 0) {
			++counts.names;
			counts.references += entry->references;
		}
	}
	counts.faults = g_name_faults;
	return counts;
}

static StringData *&string_slot(void *p_p) {
	return *static_cast<StringData **>(p_p);
}
static StringData *string_ptr(const void *p_p) {
	StringData *d;
	std::memcpy(&d, p_p, sizeof d);
	return d;
}

void string_init(void *p_p, std::u32string p_text) {
	string_slot(p_p) = p_text.empty() ? nullptr : new StringData{ std::move(p_text) };
}
void string_copy(void *p_dst, const void *p_src) {
	StringData *s = string_ptr(p_src);
	string_slot(p_dst) = s ? new StringData{ s->text } : nullptr;
}
void string_destroy(void *p_p) {
	delete string_slot(p_p);
	string_slot(p_p) = nullptr;
}
const std::u32string &string_text(const void *p_p) {
	static const std::u32string EMPTY;
	StringData *s = string_ptr(p_p);
	return s ? s->text : EMPTY;
}
std::string string_utf8(const void *p_p) {
	return utf32_to_utf8(string_text(p_p));
}

void name_init(void *p_p, std::string_view p_utf8) {
	if (p_utf8.empty()) {
		store_entry(p_p, nullptr);
		return;
	}
	std::lock_guard lock(name_mutex());
	NameEntry *e = intern_locked(p_utf8);
	++e->references;
	store_entry(p_p, e);
}

void name_copy(void *p_dst, const void *p_src) {
	std::lock_guard lock(name_mutex());
	NameEntry *e = stored_entry(p_src);
	if (e == &DESTROYED_NAME) {
		name_fault("a destroyed StringName was copied");
		e = nullptr;
	}
	if (e) {
		++e->references;
	}
	store_entry(p_dst, e);
}

void name_destroy(void *p_p) {
	std::lock_guard lock(name_mutex());
	NameEntry *e = stored_entry(p_p);
	if (e == &DESTROYED_NAME) {
		name_fault("a StringName was destroyed twice");
		return;
	}
	if (e) {
		if (e->references == 0) {
			name_fault("StringName \"" + e->utf8 + "\" was destroyed more often than it was made");
		} else {
			--e->references;
		}
	}
	store_entry(p_p, &DESTROYED_NAME);
}

const NameEntry *name_entry(const void *p_p) {
	const NameEntry *e = stored_entry(p_p);
	if (e == &DESTROYED_NAME) {
		std::lock_guard lock(name_mutex());
		name_fault("a destroyed StringName was read");
		return nullptr;
	}
	return e;
}

std::string name_utf8(const void *p_p) {
	const NameEntry *e = name_entry(p_p);
	return e ? e->utf8 : std::string();
}

void node_path_init(void *p_p, std::string p_path) {
	*static_cast<NodePathData **>(p_p) = p_path.empty() ? nullptr : new NodePathData{ std::move(p_path) };
}
void node_path_copy(void *p_dst, const void *p_src) {
	const NodePathData *s = *static_cast<NodePathData *const *>(p_src);
	*static_cast<NodePathData **>(p_dst) = s ? new NodePathData{ s->path } : nullptr;
}
void node_path_destroy(void *p_p) {
	delete *static_cast<NodePathData **>(p_p);
	*static_cast<NodePathData **>(p_p) = nullptr;
}
std::string node_path_text(const void *p_p) {
	const NodePathData *s = *static_cast<NodePathData *const *>(p_p);
	return s ? s->path : std::string();
}

} // namespace standin::rt
