#include "godot/variant.h"

#include <array>
#include <cstring>

#include "godot/interface.h"

namespace godot {

namespace {

std::array<GDExtensionVariantFromTypeConstructorFunc, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> g_from_type{};
std::array<GDExtensionTypeFromVariantConstructorFunc, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> g_to_type{};

template <typename T>
void construct_from(Variant &self, GDExtensionVariantType type, const T *value) {
	g_from_type[type](self.ptr(), const_cast<T *>(value));
}

template <typename T>
T read_as(const Variant &self, GDExtensionVariantType type) {
	T value{};
	g_to_type[type](&value, const_cast<GDExtensionVariantPtr>(self.ptr()));
	return value;
}

// Builtins with engine-managed storage are read into a default-constructed value, whose
// storage the to-type constructor overwrites: destroy the default first.
template <typename T>
T read_builtin(const Variant &self) {
	T value;
	if (auto d = detail::destructor(T::variant_type)) {
		d(value.ptr());
	}
	g_to_type[T::variant_type](value.ptr(), const_cast<GDExtensionVariantPtr>(self.ptr()));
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

Variant::Variant(const Variant &other) {
	gdi().variant_new_copy(ptr(), other.ptr());
}

Variant::Variant(Variant &&other) noexcept {
	std::memcpy(opaque_, other.opaque_, sizeof(opaque_));
	gdi().variant_new_nil(other.ptr());
}

Variant &Variant::operator=(const Variant &other) {
	if (this != &other) {
		gdi().variant_destroy(ptr());
		gdi().variant_new_copy(ptr(), other.ptr());
	}
	return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept {
	if (this != &other) {
		gdi().variant_destroy(ptr());
		std::memcpy(opaque_, other.opaque_, sizeof(opaque_));
		gdi().variant_new_nil(other.ptr());
	}
	return *this;
}

Variant::~Variant() {
	gdi().variant_destroy(ptr());
}

Variant::Variant(bool value) {
	const GDExtensionBool b = value ? 1 : 0;
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_BOOL, &b);
}

Variant::Variant(int64_t value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_INT, &value);
}

Variant::Variant(double value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_FLOAT, &value);
}

Variant::Variant(const String &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_STRING](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const StringName &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_STRING_NAME](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const NodePath &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_NODE_PATH](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const Callable &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_CALLABLE](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const Array &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_ARRAY](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const Dictionary &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_DICTIONARY](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const PackedStringArray &value) {
	g_from_type[GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY](ptr(), const_cast<GDExtensionTypePtr>(value.ptr()));
}

Variant::Variant(const Color &value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_COLOR, &value);
}

Variant::Variant(const Vector2 &value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_VECTOR2, &value);
}

Variant::Variant(const Rect2 &value) {
	construct_from(*this, GDEXTENSION_VARIANT_TYPE_RECT2, &value);
}

Variant Variant::from_object(GDExtensionObjectPtr object) {
	Variant v;
	gdi().variant_destroy(v.ptr());
	construct_from(v, GDEXTENSION_VARIANT_TYPE_OBJECT, &object);
	return v;
}

Variant Variant::copy_of(GDExtensionConstVariantPtr source) {
	Variant v;
	gdi().variant_destroy(v.ptr());
	gdi().variant_new_copy(v.ptr(), source);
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

void Variant::move_into_uninitialized(GDExtensionUninitializedVariantPtr dest) {
	std::memcpy(dest, opaque_, sizeof(opaque_));
	gdi().variant_new_nil(ptr());
}

} // namespace godot
