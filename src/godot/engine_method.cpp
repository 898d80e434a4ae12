#include "godot/engine_method.h"

#include <vector>

#include "godot/interface.h"
#include "godot/log.h"

namespace godot {

namespace {

EngineMethod *g_methods = nullptr;

} // namespace

EngineMethod::EngineMethod(const char *p_class_name, const char *p_method, int64_t p_hash, Level p_level) :
	class_name(p_class_name), method(p_method), hash(p_hash), level(p_level), next(g_methods) {
	g_methods = this;
}

bool EngineMethod::usable() const {
	check_main_thread(method);
	if (bind) {
		return true;
	}
	if (!reported) {
		reported = true;
		CORVANE_LOG_ERROR(std::string("engine method ") + class_name + "::" + method + " is not available");
	}
	return false;
}

bool EngineMethod::ptrcall(GDExtensionObjectPtr p_object, std::initializer_list<GDExtensionConstTypePtr> p_args,
		GDExtensionTypePtr r_ret) const {
	if (!usable() || !p_object) {
		return false;
	}
	// The list's own storage is the argument array the engine reads.
	gdi().object_method_bind_ptrcall(bind, p_object, p_args.begin(), r_ret);
	return true;
}

Variant EngineMethod::call(GDExtensionObjectPtr p_object, std::initializer_list<const Variant *> p_args) const {
	Variant result;
	if (!usable() || !p_object) {
		return result;
	}
	std::vector<GDExtensionConstVariantPtr> list;
	list.reserve(p_args.size());
	for (const Variant *arg : p_args) {
		list.push_back(arg->ptr());
	}
	GDExtensionCallError error{};
	gdi().variant_destroy(result.ptr());
	gdi().object_method_bind_call(
			bind, p_object, list.data(), static_cast<GDExtensionInt>(list.size()), result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		CORVANE_LOG_ERROR(std::string("call of ") + class_name + "::" + method + " failed with error " +
				std::to_string(error.error));
	}
	return result;
}

void resolve_engine_methods(Level p_level) {
	for (EngineMethod *m = g_methods; m; m = m->next) {
		if (m->level != p_level) {
			continue;
		}
		const StringName class_name(m->class_name);
		const StringName method(m->method);
		m->bind = gdi().classdb_get_method_bind(class_name.ptr(), method.ptr(), m->hash);
		m->reported = false;
		if (!m->bind) {
			CORVANE_LOG_ERROR(std::string("engine method ") + m->class_name + "::" + m->method + " with hash " +
					std::to_string(m->hash) + " was not found");
			m->reported = true;
		}
	}
}

void release_engine_methods() {
	for (EngineMethod *m = g_methods; m; m = m->next) {
		m->bind = nullptr;
		m->reported = false;
	}
}

GDExtensionObjectPtr singleton(const char *p_name) {
	const StringName sn(p_name);
	return gdi().global_get_singleton(sn.ptr());
}

} // namespace godot
