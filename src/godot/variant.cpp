#include "godot/variant.h"

#include <array>
#include <cstring>

#include "godot/interface.h"

namespace godot {

namespace {

std::array<GDExtensionVariantFromTypeConstructorFunc, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> g_from_type{};
std::array<GDExtensionTypeFromVariantConstructorFunc, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> g_to_type{};

template <typename T>
void construct_from(Variant &p_self, GDExtensionVariantType p_type, const T *p_value) {
	g_from_type[p_type](p_self.ptr(), const_cast<T *>(p_value));
}

template <typename T>
T read_as(const Variant &p_self, GDExtensionVariantType p_type) {
	T value{};
	g_to_type[p_type](&value, const_cast<GDExtensionVariantPtr>(p_self.ptr()));
	return value;
}

// Builtins with engine-managed storage are read into a default-constructed value, whose
// storage the to-type constructor overwrites: destroy the default first.
template <typename T>
T read_builtin(const Variant &p_self) {
	T value;
	if (auto d = detail::destructor(T::VARIANT_TYPE)) {
		d(value.ptr());
	}
	g_to_type[T::VARIANT_TYPE](value.ptr(), const_cast<GDExtensionVariantPtr>(p_self.ptr()));
	return value;
}

} // namespace

bool load_variant_functions(std::string *r_missing) {
	bool ok = true;
	for (int t = 1; t < GDEXTENSION_VARIANT_TYPE_VARIANT_MAX; ++t) {
		const auto type = static_cast<GDExtensionVariantType>(t);
		g_from_type[t] = gdi().get_variant_from_type_constructor(type);
		g_to_type[t] = gdi().get_variant_to_type_constructor(type);
		if (!g_from_type[t] || !g_to_type[t]) {
			if (r_missing) {
				*r_missing += (r_missing->empty() ? "" : ", ") + std::string("variant conversion of type ") +
						std::to_string(t);
			}
			ok = false;
		}
	}
	return ok;
}

Variant::Variant() {
	gdi().variant_new_nil(ptr());
}

Variant::Variant(const Variant &p_other) {
	gdi().variant_new_copy(ptr(), p_other.ptr());
}

Variant::Variant(Variant &&p_other) noexcept {
	std::memcpy(opaque, p_other.opaque, sizeof(opaque));
	gdi().variant_new_nil(p_other.ptr());
}

Variant &Variant::operator=(const Variant &p_other) {
	if (this != &p_other) {
		gdi().variant_destroy(ptr());
		gdi().variant_new_copy(ptr(), p_other.ptr());
	}
	return *this;
}

Variant &Variant::operator=(Variant &&p_other) noexcept {
	if (this != &p_other) {
		gdi().variant_destroy(ptr());
		std::memcpy(opaque, p_other.opaque, sizeof(opaque));
		gdi().variant_new_nil(p_other.ptr());
	}
	return *this;
}

Variant::~Variant() {
	gdi().variant_destroy(ptr());
}

Variant::Variant(bool p_value) {
	const GDExtensionBool b = p_value ? 1 : 0;
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_BOOL, &b);
}

Variant::Variant(int64_t p_value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_INT, &p_value);
}

Variant::Variant(double p_value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_FLOAT, &p_value);
}

Variant::Variant(const String &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_STRING](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const StringName &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_STRING_NAME](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const NodePath &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_NODE_PATH](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const Callable &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_CALLABLE](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const Array &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_ARRAY](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const Dictionary &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_DICTIONARY](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const PackedStringArray &p_value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY](ptr(), const_cast<GDExtensionTypePtr>(p_value.ptr()));
}

Variant::Variant(const Color &p_value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_COLOR, &p_value);
}

Variant::Variant(const Vector2 &p_value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_VECTOR2, &p_value);
}

Variant::Variant(const Rect2 &p_value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_RECT2, &p_value);
}

Variant Variant::from_object(GDExtensionObjectPtr p_object) {
	Variant v;
	gdi().variant_destroy(v.ptr());
	construct_from(v, GDEXTENSION_VARIANT_TYPE_OBJECT, &p_object);
	return v;
}

Variant Variant::copy_of(GDExtensionConstVariantPtr p_source) {
	Variant v;
	gdi().variant_destroy(v.ptr());
	gdi().variant_new_copy(v.ptr(), p_source);
	return v;
}

GDExtensionVariantType Variant::type() const {
	return gdi().variant_get_type(ptr());
}

bool Variant::as_bool() const {
	return read_as<GDExtensionBool>(*this, GDEXTENSION_VARIANT_TYPE_BOOL) != 0;
}

int64_t Variant::as_int() const {
	return read_as<int64_t>(*this, GDEXTENSION_VARIANT_TYPE_INT);
}

double Variant::as_float() const {
	return read_as<double>(*this, GDEXTENSION_VARIANT_TYPE_FLOAT);
}

String Variant::as_string() const {
	return read_builtin<String>(*this);
}

StringName Variant::as_string_name() const {
	return read_builtin<StringName>(*this);
}

Color Variant::as_color() const {
	return read_as<Color>(*this, GDEXTENSION_VARIANT_TYPE_COLOR);
}

Vector2 Variant::as_vector2() const {
	return read_as<Vector2>(*this, GDEXTENSION_VARIANT_TYPE_VECTOR2);
}

GDExtensionObjectPtr Variant::as_object() const {
	return read_as<GDExtensionObjectPtr>(*this, GDEXTENSION_VARIANT_TYPE_OBJECT);
}

void Variant::move_into_uninitialized(GDExtensionUninitializedVariantPtr p_dest) {
	std::memcpy(p_dest, opaque, sizeof(opaque));
	gdi().variant_new_nil(ptr());
}

} // namespace godot
