// Reading the engine's containers and turning any Variant into text: what the add-on needs
// of the lists that engine methods return. Main thread only, like every engine access.
#pragma once

#include <cstdint>
#include <vector>

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// Copies of the strings as the engine's Strings, in order (containers.h gives them as UTF-8).
std::vector<String> packed_string_array_strings(const PackedStringArray &p_array);

// Copies of the elements, in order.
std::vector<Variant> array_items(const Array &p_array);

// The engine's own text form of a value ("14", "true", a String's text ...).
String variant_to_text(const Variant &p_value);

} // namespace godot
