// Registration data the editor integration's classes share: the class settings common to
// all three (internal tool classes deriving directly from an engine class, default
// construction), the entry of the `_ready` virtual every class answers, and the parameter
// descriptions of their methods. Read when a level registers its classes, on the main thread.
#pragma once

#include "godot/class_db.h"

namespace corvane {

template <typename T>
godot::VirtualDef ready_virtual() {
	return { "_ready", 3218959716,
		[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
			godot::run_virtual<T>(p_p, "ready", [](T &p_instance) { p_instance._ready(); });
		} };
}

// Not exposed to users, no editor plug-in, not reference-counted: callers change what differs.
template <typename T>
godot::ClassDef internal_class(const char *p_base, godot::Level p_level) {
	godot::ClassDef cls{};
	cls.name = T::CLASS_NAME;
	cls.base = p_base;
	cls.level = p_level;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr p_owner) -> godot::Instance * { return new T(p_owner); };
	cls.virtuals = { ready_virtual<T>() };
	return cls;
}

// Parameter descriptions as the engine receives them for the integration's methods.
inline godot::ArgInfo int32_arg(const char *p_name) {
	return { GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32, p_name };
}
inline godot::ArgInfo int64_arg(const char *p_name) {
	return { GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64, p_name };
}
inline godot::ArgInfo string_arg(const char *p_name) {
	return { GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, p_name };
}
// Any value passes the call boundary; the body tests what it got.
inline godot::ArgInfo variant_arg(const char *p_name) {
	constexpr uint32_t USAGE_DEFAULT_NIL_IS_VARIANT = 6 + 131072;
	return { GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, p_name, 0, "",
		USAGE_DEFAULT_NIL_IS_VARIANT };
}

// A method with no result and the normal flag; the body gets the converted arguments.
inline godot::MethodDef normal_method(const char *p_name, std::vector<godot::ArgInfo> p_args,
		std::function<void(godot::Instance &, std::span<godot::Value>)> p_body) {
	return godot::MethodDef{ p_name, GDEXTENSION_METHOD_FLAG_NORMAL, std::move(p_args), std::nullopt,
		[body = std::move(p_body)](godot::Instance &p_instance, std::span<godot::Value> p_args_in) {
			body(p_instance, p_args_in);
			return godot::CallOutcome::ok();
		} };
}

} // namespace corvane
