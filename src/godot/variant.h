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
	Variant(const Variant &other);
	Variant(Variant &&other) noexcept;
	Variant &operator=(const Variant &other);
	Variant &operator=(Variant &&other) noexcept;
	~Variant();

	Variant(bool value);
	Variant(int64_t value);
	Variant(int32_t value) : Variant(static_cast<int64_t>(value)) {}
	Variant(uint32_t value) : Variant(static_cast<int64_t>(value)) {}
	Variant(double value);
	Variant(const String &value);
	Variant(const char *utf8) : Variant(String(utf8)) {}
	Variant(const StringName &value);
	Variant(const NodePath &value);
	Variant(const Callable &value);
	Variant(const Array &value);
	Variant(const Dictionary &value);
	Variant(const PackedStringArray &value);
	Variant(const Color &value);
	Variant(const Vector2 &value);
	Variant(const Rect2 &value);
	// An object variant; null gives a variant holding a null object.
	static Variant from_object(GDExtensionObjectPtr object);
	// A copy of an engine-owned variant.
	static Variant copy_of(GDExtensionConstVariantPtr source);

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

	GDExtensionVariantPtr ptr() { return opaque_; }
	GDExtensionConstVariantPtr ptr() const { return opaque_; }
	// Hands the storage to a caller that takes ownership (leaves this variant nil).
	void move_into_uninitialized(GDExtensionUninitializedVariantPtr dest);

private:
	alignas(8) unsigned char opaque_[24] = {};
};

static_assert(sizeof(Variant) == 24);

// Loads the Variant from/to-type constructors; part of the binding's set-up.
bool load_variant_functions(std::string *r_missing);

} // namespace godot
