// The engine's builtin value types as the add-on holds them: opaque storage of the
// engine's size (single precision, 64-bit), built and destroyed through the engine's own
// constructors and destructors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gdextension_interface.h"

namespace godot {

// Looks up the constructors and destructors used below; part of the binding's set-up.
bool load_builtin_functions(std::string *r_missing);

namespace detail {
GDExtensionPtrConstructor constructor(GDExtensionVariantType p_type, int p_index);
GDExtensionPtrDestructor destructor(GDExtensionVariantType p_type);
} // namespace detail

// Storage of one builtin type, default- and copy-constructed by the engine's constructors 0
// and 1 and released by its destructor.
template <GDExtensionVariantType TYPE, size_t SIZE>
class Builtin {
public:
	static constexpr GDExtensionVariantType VARIANT_TYPE = TYPE;
	static constexpr size_t STORAGE_SIZE = SIZE;

	Builtin() { detail::constructor(TYPE, 0)(ptr(), nullptr); }
	Builtin(const Builtin &p_other) { copy_from(p_other); }
	Builtin &operator=(const Builtin &p_other) {
		if (this != &p_other) {
			destroy();
			copy_from(p_other);
		}
		return *this;
	}
	~Builtin() { destroy(); }

	GDExtensionTypePtr ptr() { return opaque; }
	GDExtensionConstTypePtr ptr() const { return opaque; }

protected:
	struct Uninitialized {};
	explicit Builtin(Uninitialized) {}
	void destroy() {
		if (auto d = detail::destructor(TYPE)) {
			d(ptr());
		}
	}

private:
	void copy_from(const Builtin &p_other) {
		GDExtensionConstTypePtr args[1] = { p_other.ptr() };
		detail::constructor(TYPE, 1)(ptr(), args);
	}
	alignas(8) unsigned char opaque[SIZE] = {};
};

class StringName;

class String : public Builtin<GDEXTENSION_VARIANT_TYPE_STRING, 8> {
public:
	String() = default;
	String(std::string_view p_utf8);
	String(const char *p_utf8) : String(std::string_view(p_utf8)) {}
	explicit String(const StringName &p_name);
	std::string utf8() const;
};

class StringName : public Builtin<GDEXTENSION_VARIANT_TYPE_STRING_NAME, 8> {
public:
	StringName() = default;
	StringName(std::string_view p_utf8);
	StringName(const char *p_utf8) : StringName(std::string_view(p_utf8)) {}
	explicit StringName(const String &p_text);
	std::string utf8() const;
	// Whether the engine's name at p_other is this one. The engine interns every name, so
	// equal names share their storage's content: a comparison that makes no engine call.
	bool is_same(GDExtensionConstStringNamePtr p_other) const;
};

// A name made into the engine's StringName once, on first use (on the main thread), and kept
// until the binding shuts down: for names passed on every frame (theme colour names, signal
// and method names). Every instance is a static object; its text must outlive it.
class InternedName {
public:
	explicit InternedName(const char *p_text);
	InternedName(const InternedName &) = delete;
	InternedName &operator=(const InternedName &) = delete;

	const StringName &get() const;
	GDExtensionConstStringNamePtr ptr() const { return get().ptr(); }
	operator const StringName &() const { return get(); }
	const char *get_text() const { return text; }

private:
	friend void release_interned_names();
	const char *text;
	mutable std::optional<StringName> name;
	InternedName *next = nullptr;
};

// Releases every interned name (binding shutdown); each is made again on its next use.
void release_interned_names();

class NodePath : public Builtin<GDEXTENSION_VARIANT_TYPE_NODE_PATH, 8> {
public:
	NodePath() = default;
	explicit NodePath(const String &p_text);
};

class Callable : public Builtin<GDEXTENSION_VARIANT_TYPE_CALLABLE, 16> {
public:
	Callable() = default;
	// A callable on a method of an object, by name.
	Callable(GDExtensionObjectPtr p_object, const StringName &p_method);
};

class Array : public Builtin<GDEXTENSION_VARIANT_TYPE_ARRAY, 8> {};
class Dictionary : public Builtin<GDEXTENSION_VARIANT_TYPE_DICTIONARY, 8> {};
class PackedStringArray : public Builtin<GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, 16> {};
class PackedByteArray : public Builtin<GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, 16> {};

// Plain builtins: the engine lays them out as floats and integers, no constructor needed.
struct Vector2 {
	float x = 0;
	float y = 0;
};

struct Rect2 {
	Vector2 position;
	Vector2 size;
};

// x' = x_axis * x + y_axis * y + origin.
struct Transform2D {
	Vector2 x_axis{ 1, 0 };
	Vector2 y_axis{ 0, 1 };
	Vector2 origin;
};

struct Color {
	float r = 0;
	float g = 0;
	float b = 0;
	float a = 1;
};

struct RID {
	uint64_t id = 0;
	bool is_valid() const { return id != 0; }
};

static_assert(sizeof(Vector2) == 8 && sizeof(Rect2) == 16 && sizeof(Transform2D) == 24 && sizeof(Color) == 16 &&
		sizeof(RID) == 8);

} // namespace godot
