/*
 * Keeps, for each variant type, the engine's constructor and destructor pointers.
 * load_builtin_functions fills them once from the NEEDS table, and the Builtin storage classes
 * read them through detail::constructor and detail::destructor. String and StringName build from
 * UTF-8 through direct interface calls. They also build from each other, as NodePath and Callable
 * build from their inputs, through constructor index 2. InternedName instances form a static list
 * whose StringNames are made lazily and dropped together by release_interned_names.
 */
#include "godot/builtins.h"

#include <array>
#include <cstring>
#include <utility>

#include "godot/interface.h"

namespace godot {

namespace {

// Indexes 0 and 1 are default and copy construction, as Builtin uses them. Index 2 is the
// conversion called by the String, StringName, NodePath and Callable constructors below.
constexpr int MAX_CONSTRUCTORS = 3;

struct TypeFunctions {
	std::array<GDExtensionPtrConstructor, MAX_CONSTRUCTORS> constructors{};
	GDExtensionPtrDestructor destructor = nullptr;
};

// Indexed by variant type. Entries stay null for types not listed in NEEDS, so detail::destructor
// returns null for them and Builtin::destroy skips the call.
std::array<TypeFunctions, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> g_types;

// (type, constructor indexes used) for every non-plain builtin the add-on holds.
struct TypeNeeds {
	GDExtensionVariantType type;
	const char *name;
	int constructor_count;
};

constexpr TypeNeeds NEEDS[] = {
	{ GDEXTENSION_VARIANT_TYPE_STRING, "String", 3 },
	{ GDEXTENSION_VARIANT_TYPE_STRING_NAME, "StringName", 3 },
	{ GDEXTENSION_VARIANT_TYPE_NODE_PATH, "NodePath", 3 },
	{ GDEXTENSION_VARIANT_TYPE_CALLABLE, "Callable", 3 },
	{ GDEXTENSION_VARIANT_TYPE_ARRAY, "Array", 2 },
	{ GDEXTENSION_VARIANT_TYPE_DICTIONARY, "Dictionary", 2 },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, "PackedStringArray", 2 },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "PackedByteArray", 2 },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY, "PackedVector2Array", 2 },
	{ GDEXTENSION_VARIANT_TYPE_PACKED_COLOR_ARRAY, "PackedColorArray", 2 },
};

// Separates entries with ", " except before the first, e.g. "String destructor, Array constructor
// 1".
void append_missing(std::string *r_missing, const std::string &p_what) {
	if (r_missing) {
		*r_missing += r_missing->empty() ? p_what : ", " + p_what;
	}
}

} // namespace

bool load_builtin_functions(std::string *r_missing) {
	bool ok = true;
	for (const TypeNeeds &need : NEEDS) {
		TypeFunctions &functions = g_types[need.type];
		// Only indexes below constructor_count are fetched, e.g. 0 and 1 for Array, 0 to 2 for
		// String.
		for (int i = 0; i < need.constructor_count; ++i) {
			functions.constructors[i] = gdi().variant_get_ptr_constructor(need.type, i);
			if (!functions.constructors[i]) {
				append_missing(r_missing, std::string(need.name) + " constructor " + std::to_string(i));
				ok = false;
			}
		}
		functions.destructor = gdi().variant_get_ptr_destructor(need.type);
		if (!functions.destructor) {
			append_missing(r_missing, std::string(need.name) + " destructor");
			ok = false;
		}
	}
	return ok;
}

namespace detail {

GDExtensionPtrConstructor constructor(GDExtensionVariantType p_type, int p_index) {
	return g_types[p_type].constructors[p_index];
}

GDExtensionPtrDestructor destructor(GDExtensionVariantType p_type) {
	return g_types[p_type].destructor;
}

} // namespace detail

// Starts Uninitialized because the interface call writes fresh storage rather than replacing an
// existing string.
String::String(std::string_view p_utf8) : Builtin(Uninitialized{}) {
	gdi().string_new_with_utf8_chars_and_len2(ptr(), p_utf8.data(), static_cast<GDExtensionInt>(p_utf8.size()));
}

String::String(const StringName &p_name) : Builtin(Uninitialized{}) {
	GDExtensionConstTypePtr args[1] = { p_name.ptr() };
	detail::constructor(GDEXTENSION_VARIANT_TYPE_STRING, 2)(ptr(), args);
}

std::string String::utf8() const {
	// A first call with a null buffer returns the UTF-8 byte length. The output is sized to
	// exactly that, then filled by the second call.
	const GDExtensionInt length = gdi().string_to_utf8_chars(ptr(), nullptr, 0);
	std::string out(static_cast<size_t>(length), '\0');
	if (length > 0) {
		gdi().string_to_utf8_chars(ptr(), out.data(), length);
	}
	return out;
}

StringName::StringName(std::string_view p_utf8) : Builtin(Uninitialized{}) {
	gdi().string_name_new_with_utf8_chars_and_len(ptr(), p_utf8.data(), static_cast<GDExtensionInt>(p_utf8.size()));
}

StringName::StringName(const String &p_text) : Builtin(Uninitialized{}) {
	GDExtensionConstTypePtr args[1] = { p_text.ptr() };
	detail::constructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME, 2)(ptr(), args);
}

std::string StringName::utf8() const {
	// Goes through a temporary String, the only type converted to UTF-8 here.
	return String(*this).utf8();
}

bool StringName::is_same(GDExtensionConstStringNamePtr p_other) const {
	// Compares STORAGE_SIZE (8) bytes of storage. A null pointer never counts as the same.
	return p_other && std::memcmp(ptr(), p_other, STORAGE_SIZE) == 0;
}

namespace {

InternedName *g_interned_names = nullptr;

} // namespace

InternedName::InternedName(const char *p_text) : text(p_text), next(g_interned_names) {
	g_interned_names = this;
}

const StringName &InternedName::get() const {
	// Made on the first get, after a main-thread check, and kept. After release_interned_names
	// resets it, the next get makes it again.
	if (!name) {
		check_main_thread(text);
		name.emplace(text);
	}
	return *name;
}

void release_interned_names() {
	for (InternedName *n = g_interned_names; n; n = n->next) {
		n->name.reset();
	}
}

NodePath::NodePath(const String &p_text) : Builtin(Uninitialized{}) {
	GDExtensionConstTypePtr args[1] = { p_text.ptr() };
	detail::constructor(GDEXTENSION_VARIANT_TYPE_NODE_PATH, 2)(ptr(), args);
}

Callable::Callable(GDExtensionObjectPtr p_object, const StringName &p_method) : Builtin(Uninitialized{}) {
	GDExtensionConstTypePtr args[2] = { &p_object, p_method.ptr() };
	detail::constructor(GDEXTENSION_VARIANT_TYPE_CALLABLE, 2)(ptr(), args);
}

} // namespace godot
