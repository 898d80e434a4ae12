// Filling and reading the engine's containers: packed arrays, Array and Dictionary. The
// values are the engine's own (the add-on holds their storage, see builtins.h); these
// helpers go through the engine's builtin methods and index operators. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

class PackedVector2Array : public Builtin<GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY, 16> {};
class PackedColorArray : public Builtin<GDEXTENSION_VARIANT_TYPE_PACKED_COLOR_ARRAY, 16> {};

// PackedByteArray
PackedByteArray make_packed_byte_array(std::span<const uint8_t> p_bytes);
int64_t packed_byte_array_size(const PackedByteArray &p_array);
bool packed_byte_array_is_empty(const PackedByteArray &p_array);

// PackedStringArray
PackedStringArray make_packed_string_array(std::span<const std::string_view> p_items);
std::vector<std::string> packed_string_array_items(const PackedStringArray &p_array);

// PackedVector2Array and PackedColorArray
PackedVector2Array make_packed_vector2_array(std::span<const Vector2> p_points);
PackedColorArray make_packed_color_array(std::span<const Color> p_colors);

// Array
// A new Array holding copies of the values, in order.
Array make_array(std::initializer_list<Variant> p_items);
// Appends a copy of the value.
void array_append(Array &r_array, const Variant &p_value);
int64_t array_size(const Array &p_array);
// The element at p_index (a copy), or nothing when the index is out of range.
std::optional<Variant> array_get(const Array &p_array, int64_t p_index);

// Dictionary: the value under p_key (a copy), or nothing when the key is absent.
std::optional<Variant> dictionary_get(const Dictionary &p_dictionary, const Variant &p_key);

// Reads of a Variant as a given type: the value when the Variant holds that type or converts
// to it under the engine's strict rules, nothing otherwise.
std::optional<int64_t> variant_to_int(const Variant &p_value);
std::optional<double> variant_to_float(const Variant &p_value);
std::optional<RID> variant_to_rid(const Variant &p_value);
std::optional<Vector2> variant_to_vector2(const Variant &p_value);
std::optional<Dictionary> variant_to_dictionary(const Variant &p_value);

} // namespace godot
