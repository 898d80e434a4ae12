#include "godot/collections.h"

#include "godot/interface.h"

namespace godot {

namespace {

// Hashes of the builtin method `size() const -> int`, the same for both containers.
constexpr int64_t SIZE_HASH = 3173160232;

// Builtin method pointers are looked up per call: the lists are read a few times per pass,
// never per frame, and nothing outlives the binding.
int64_t builtin_size(GDExtensionVariantType p_type, GDExtensionConstTypePtr p_self) {
	const StringName name("size");
	GDExtensionPtrBuiltInMethod size = gdi().variant_get_ptr_builtin_method(p_type, name.ptr(), SIZE_HASH);
	if (!size) {
		return 0;
	}
	int64_t result = 0;
	size(const_cast<GDExtensionTypePtr>(p_self), nullptr, &result, 0);
	return result;
}

// A copy of a String the engine holds, made by the engine's copy constructor.
String string_copy_of(GDExtensionConstTypePtr p_source) {
	String copy;
	if (p_source) {
		detail::destructor(GDEXTENSION_VARIANT_TYPE_STRING)(copy.ptr());
		const GDExtensionConstTypePtr args[1] = { p_source };
		detail::constructor(GDEXTENSION_VARIANT_TYPE_STRING, 1)(copy.ptr(), args);
	}
	return copy;
}

} // namespace

std::vector<String> packed_string_array_strings(const PackedStringArray &p_array) {
	std::vector<String> out;
	const int64_t count = builtin_size(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, p_array.ptr());
	out.reserve(static_cast<size_t>(count));
	for (int64_t i = 0; i < count; ++i) {
		out.push_back(string_copy_of(gdi().packed_string_array_operator_index_const(p_array.ptr(), i)));
	}
	return out;
}

std::vector<Variant> array_items(const Array &p_array) {
	std::vector<Variant> out;
	const int64_t count = builtin_size(GDEXTENSION_VARIANT_TYPE_ARRAY, p_array.ptr());
	out.reserve(static_cast<size_t>(count));
	for (int64_t i = 0; i < count; ++i) {
		GDExtensionVariantPtr item = gdi().array_operator_index_const(p_array.ptr(), i);
		out.push_back(item ? Variant::copy_of(item) : Variant());
	}
	return out;
}

String variant_to_text(const Variant &p_value) {
	String text;
	gdi().variant_stringify(p_value.ptr(), text.ptr());
	return text;
}

} // namespace godot
