/*
 * Resolves Callable.bindv once through a static BuiltinMethod and calls it on the given callable,
 * writing into a fresh Callable.
 */
#include "godot/callables.h"

#include "godot/builtin_method.h"

namespace godot {

namespace {

BuiltinMethod callable_bindv_method(GDEXTENSION_VARIANT_TYPE_CALLABLE, "Callable", "bindv", 3564560322);

} // namespace

Callable callable_bindv(const Callable &p_callable, const Array &p_arguments) {
	Callable bound;
	callable_bindv_method.call(const_cast<GDExtensionTypePtr>(p_callable.ptr()), { p_arguments.ptr() }, bound.ptr());
	return bound;
}

} // namespace godot
