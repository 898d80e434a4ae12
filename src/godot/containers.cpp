#include "godot/containers.h"

#include <cstring>
#include <utility>

#include "godot/builtin_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

BuiltinMethod packed_byte_array_resize(
		GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "PackedByteArray", "resize", 848867239);
BuiltinMethod packed_byte_array_size_method(
		GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "PackedByteArray", "size", 3173160232);
BuiltinMethod packed_byte_array_is_empty_method(
		GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "PackedByteArray", "is_empty", 3918633141);
BuiltinMethod packed_string_array_push_back(
		GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, "PackedStringArray", "push_back", 816187996);
BuiltinMethod packed_string_array_size(
		GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, "PackedStringArray", "size", 3173160232);
BuiltinMethod packed_vector2_array_resize(
		GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY, "PackedVector2Array", "resize", 848867239);
BuiltinMethod packed_color_array_resize(
		GDEXTENSION_VARIANT_TYPE_PACKED_COLOR_ARRAY, "PackedColorArray", "resize", 848867239);
BuiltinMethod array_size_method(GDEXTENSION_VARIANT_TYPE_ARRAY, "Array", "size", 3173160232);
BuiltinMethod array_append_method(GDEXTENSION_VARIANT_TYPE_ARRAY, "Array", "append", 3316032543);

// Packed arrays are filled by resizing once and writing through the index operator.
template <typename A>
void resize(const BuiltinMethod &p_resize, A &p_array, size_t p_size) {
	const int64_t size = static_cast<int64_t>(p_size);
	p_resize.call_returning<int64_t>(p_array.ptr(), { &size });
}

// Reads the Variant as `type` into storage of T, converting strictly when it holds another type.
template <typename T>
std::optional<T> read_converted(const Variant &p_value, GDExtensionVariantType p_type) {
	const GDExtensionVariantType held = p_value.type();
	if (held != p_type && !gdi().variant_can_convert_strict(held, p_type)) {
		return std::nullopt;
	}
	Variant converted;
	const Variant *source = &p_value;
	if (held != p_type) {
		GDExtensionConstVariantPtr args[1] = { p_value.ptr() };
		GDExtensionCallError error{};
		gdi().variant_destroy(converted.ptr());
		gdi().variant_construct(p_type, converted.ptr(), args, 1, &error);
		if (error.error != GDEXTENSION_CALL_OK) {
			return std::nullopt;
		}
		source = &converted;
	}
	T value{};
	gdi().get_variant_to_type_constructor(p_type)(&value, const_cast<GDExtensionVariantPtr>(source->ptr()));
	return value;
}

} // namespace

PackedByteArray make_packed_byte_array(std::span<const uint8_t> p_bytes) {
	PackedByteArray array;
	if (p_bytes.empty()) {
		return array;
	}
	resize(packed_byte_array_resize, array, p_bytes.size());
	if (uint8_t *data = gdi().packed_byte_array_operator_index(array.ptr(), 0)) {
		std::memcpy(data, p_bytes.data(), p_bytes.size());
	}
	return array;
}

int64_t packed_byte_array_size(const PackedByteArray &p_array) {
	return packed_byte_array_size_method.call_returning<int64_t>(const_cast<GDExtensionTypePtr>(p_array.ptr()));
}

bool packed_byte_array_is_empty(const PackedByteArray &p_array) {
	return packed_byte_array_is_empty_method.call_returning<GDExtensionBool>(
				   const_cast<GDExtensionTypePtr>(p_array.ptr())) != 0;
}

PackedStringArray make_packed_string_array(std::span<const std::string_view> p_items) {
	PackedStringArray array;
	for (std::string_view item : p_items) {
		const String text(item);
		packed_string_array_push_back.call_returning<GDExtensionBool>(array.ptr(), { text.ptr() });
	}
	return array;
}

std::vector<std::string> packed_string_array_items(const PackedStringArray &p_array) {
	const int64_t size =
			packed_string_array_size.call_returning<int64_t>(const_cast<GDExtensionTypePtr>(p_array.ptr()));
	std::vector<std::string> items;
	items.reserve(static_cast<size_t>(size > 0 ? size : 0));
	for (int64_t i = 0; i < size; ++i) {
		GDExtensionStringPtr item = gdi().packed_string_array_operator_index_const(p_array.ptr(), i);
		std::string text;
		if (item) {
			text.resize(static_cast<size_t>(gdi().string_to_utf8_chars(item, nullptr, 0)));
			gdi().string_to_utf8_chars(item, text.data(), static_cast<GDExtensionInt>(text.size()));
		}
		items.push_back(std::move(text));
	}
	return items;
}

PackedVector2Array make_packed_vector2_array(std::span<const Vector2> p_points) {
	PackedVector2Array array;
	if (p_points.empty()) {
		return array;
	}
	resize(packed_vector2_array_resize, array, p_points.size());
	if (auto *data = static_cast<Vector2 *>(gdi().packed_vector2_array_operator_index(array.ptr(), 0))) {
		std::memcpy(static_cast<void *>(data), p_points.data(), p_points.size_bytes());
	}
	return array;
}

PackedColorArray make_packed_color_array(std::span<const Color> p_colors) {
	PackedColorArray array;
	if (p_colors.empty()) {
		return array;
	}
	resize(packed_color_array_resize, array, p_colors.size());
	if (auto *data = static_cast<Color *>(gdi().packed_color_array_operator_index(array.ptr(), 0))) {
		std::memcpy(static_cast<void *>(data), p_colors.data(), p_colors.size_bytes());
	}
	return array;
}

Array make_array(std::initializer_list<Variant> p_items) {
	Array array;
	for (const Variant &item : p_items) {
		array_append(array, item);
	}
	return array;
}

void array_append(Array &r_array, const Variant &p_value) {
	array_append_method.call(r_array.ptr(), { p_value.ptr() }, nullptr);
}

int64_t array_size(const Array &p_array) {
	return array_size_method.call_returning<int64_t>(const_cast<GDExtensionTypePtr>(p_array.ptr()));
}

std::optional<Variant> array_get(const Array &p_array, int64_t p_index) {
	if (p_index < 0 || p_index >= array_size(p_array)) {
		return std::nullopt;
	}
	GDExtensionVariantPtr item = gdi().array_operator_index_const(p_array.ptr(), p_index);
	if (!item) {
		return std::nullopt;
	}
	return Variant::copy_of(item);
}

std::optional<Variant> dictionary_get(const Dictionary &p_dictionary, const Variant &p_key) {
	GDExtensionVariantPtr item = gdi().dictionary_operator_index_const(p_dictionary.ptr(), p_key.ptr());
	if (!item) {
		return std::nullopt;
	}
	return Variant::copy_of(item);
}

std::optional<int64_t> variant_to_int(const Variant &p_value) {
	return read_converted<int64_t>(p_value, GDEXTENSION_VARIANT_TYPE_INT);
}

std::optional<double> variant_to_float(const Variant &p_value) {
	return read_converted<double>(p_value, GDEXTENSION_VARIANT_TYPE_FLOAT);
}

std::optional<RID> variant_to_rid(const Variant &p_value) {
	return read_converted<RID>(p_value, GDEXTENSION_VARIANT_TYPE_RID);
}

std::optional<Vector2> variant_to_vector2(const Variant &p_value) {
	return read_converted<Vector2>(p_value, GDEXTENSION_VARIANT_TYPE_VECTOR2);
}

std::optional<Dictionary> variant_to_dictionary(const Variant &p_value) {
	if (p_value.type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
		return std::nullopt;
	}
	Dictionary value;
	detail::destructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(value.ptr());
	gdi().get_variant_to_type_constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(
			value.ptr(), const_cast<GDExtensionVariantPtr>(p_value.ptr()));
	return value;
}

} // namespace godot
