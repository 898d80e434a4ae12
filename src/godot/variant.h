// The engine's Variant as the add-on holds it: 24 bytes of engine storage, built and read
// through the engine's Variant constructors.
#pragma once

#include <cstdint>
#include <string>

#include "godot/builtins.h"

namespace godot {

class Variant {
public:
	Variant();
	Variant(const Variant &p_other);
	Variant(Variant &&p_other) noexcept;
	Variant &operator=(const Variant &p_other);
	Variant &operator=(Variant &&p_other) noexcept;
	~Variant();

	Variant(bool p_value);
	Variant(int64_t p_value);
	Variant(int32_t p_value) : Variant(static_cast<int64_t>(p_value)) {}
	Variant(uint32_t p_value) : Variant(static_cast<int64_t>(p_value)) {}
	Variant(double p_value);
	Variant(const String &p_value);
	Variant(const char *p_utf8) : Variant(String(p_utf8)) {}
	Variant(const StringName &p_value);
	Variant(const NodePath &p_value);
	Variant(const Callable &p_value);
	Variant(const Array &p_value);
	Variant(const Dictionary &p_value);
	Variant(const PackedStringArray &p_value);
	Variant(const Color &p_value);
	Variant(const Vector2 &p_value);
	Variant(const Rect2 &p_value);
	// An object variant; null gives a variant holding a null object.
	static Variant from_object(GDExtensionObjectPtr p_object);
	// A copy of an engine-owned variant.
	static Variant copy_of(GDExtensionConstVariantPtr p_source);

	GDExtensionVariantType type() const;
	bool is_nil() const { return type() == GDEXTENSION_VARIANT_TYPE_NIL; }

	// Readers for a variant of exactly that type; the caller checks `type()` first.
	bool as_bool() const;
	int64_t as_int() const;
	double as_float() const;
	String as_string() const;
	StringName as_string_name() const;
	Color as_color() const;
	Vector2 as_vector2() const;
	GDExtensionObjectPtr as_object() const;

	GDExtensionVariantPtr ptr() { return opaque; }
	GDExtensionConstVariantPtr ptr() const { return opaque; }
	// Hands the storage to a caller that takes ownership (leaves this variant nil).
	void move_into_uninitialized(GDExtensionUninitializedVariantPtr p_dest);

private:
	alignas(8) unsigned char opaque[24] = {};
};

static_assert(sizeof(Variant) == 24);

// Loads the Variant from/to-type constructors; part of the binding's set-up.
bool load_variant_functions(std::string *r_missing);

} // namespace godot
