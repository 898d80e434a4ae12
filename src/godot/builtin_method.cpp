/*
 * Each static BuiltinMethod links itself onto a global list when it is constructed.
 * load_builtin_methods walks that list and asks the engine for each entry's function by type, name
 * and hash. call then hands the argument pointers straight to that function, so loading must come
 * first.
 */
#include "godot/builtin_method.h"

#include "godot/builtins.h"
#include "godot/interface.h"

namespace godot {

namespace {

BuiltinMethod *g_builtin_methods = nullptr;

} // namespace

BuiltinMethod::BuiltinMethod(
		GDExtensionVariantType p_type, const char *p_type_name, const char *p_method, int64_t p_hash) :
	type(p_type),
	type_name(p_type_name), method(p_method), hash(p_hash), next(g_builtin_methods) {
	g_builtin_methods = this;
}

void BuiltinMethod::call(GDExtensionTypePtr p_base, std::initializer_list<GDExtensionConstTypePtr> p_args,
		GDExtensionTypePtr r_ret) const {
	check_main_thread(method);
	function(p_base, p_args.begin(), r_ret, static_cast<int32_t>(p_args.size()));
}

bool load_builtin_methods(std::string *r_missing) {
	bool ok = true;
	for (BuiltinMethod *m = g_builtin_methods; m; m = m->next) {
		const StringName name(m->method);
		m->function = gdi().variant_get_ptr_builtin_method(m->type, name.ptr(), m->hash);
		// A missing method fails the load, but the walk goes on, so every missing name gets
		// listed.
		if (!m->function) {
			ok = false;
			if (r_missing) {
				*r_missing += (r_missing->empty() ? "" : ", ") + std::string(m->type_name) + "." + m->method;
			}
		}
	}
	return ok;
}

} // namespace godot
