// Methods of the engine's builtin types (PackedByteArray.resize, Array.size ...), named once
// by their ("Type", "method", hash) triple and looked up with variant_get_ptr_builtin_method
// while the binding sets itself up. Main thread only, like every engine call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "gdextension_interface.h"

namespace godot {

class BuiltinMethod {
public:
	// Every instance is a static object: it adds itself to the list of methods to look up.
	BuiltinMethod(GDExtensionVariantType p_type, const char *p_type_name, const char *p_method, int64_t p_hash);
	BuiltinMethod(const BuiltinMethod &) = delete;
	BuiltinMethod &operator=(const BuiltinMethod &) = delete;

	// Pointer call on the builtin value at p_base; r_ret may be null for a void method.
	// A method the engine did not give is a set-up failure, so it is never called here.
	void call(GDExtensionTypePtr p_base, std::initializer_list<GDExtensionConstTypePtr> p_args,
			GDExtensionTypePtr r_ret) const;

	template <typename R>
	R call_returning(GDExtensionTypePtr p_base, std::initializer_list<GDExtensionConstTypePtr> p_args = {}) const {
		R result{};
		call(p_base, p_args, &result);
		return result;
	}

private:
	friend bool load_builtin_methods(std::string *r_missing);
	GDExtensionVariantType type;
	const char *type_name;
	const char *method;
	int64_t hash;
	GDExtensionPtrBuiltInMethod function = nullptr;
	BuiltinMethod *next = nullptr;
};

// Looks up every builtin method; lists the missing ones. Part of the binding's set-up.
bool load_builtin_methods(std::string *r_missing);

} // namespace godot
