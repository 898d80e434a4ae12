#include "godot/engine_method.h"

#include <vector>

#include "godot/interface.h"
#include "godot/log.h"

namespace godot {

namespace {

EngineMethod *g_methods = nullptr;

} // namespace

EngineMethod::EngineMethod(const char *class_name, const char *method, int64_t hash, Level level) :
	class_name_(class_name), method_(method), hash_(hash), level_(level), next_(g_methods) {
	g_methods = this;
}

bool EngineMethod::usable() const {
	check_main_thread(method_);
	if (bind_) {
		return true;
	}
	if (!reported_) {
		reported_ = true;
		CORVANE_LOG_ERROR(std::string("engine method ") + class_name_ + "::" + method_ + " is not available");
	}
	return false;
}

bool EngineMethod::ptrcall(GDExtensionObjectPtr object, std::initializer_list<GDExtensionConstTypePtr> args,
		GDExtensionTypePtr r_ret) const {
	if (!usable() || !object) {
		return false;
	}
	// The list's own storage is the argument array the engine reads.
	gdi().object_method_bind_ptrcall(bind_, object, args.begin(), r_ret);
	return true;
}

Variant EngineMethod::call(GDExtensionObjectPtr object, std::initializer_list<const Variant *> args) const {
	Variant result;
	if (!usable() || !object) {
		return result;
	}
	std::vector<GDExtensionConstVariantPtr> list;
	list.reserve(args.size());
	for (const Variant *arg : args) {
		list.push_back(arg->ptr());
	}
	GDExtensionCallError error{};
	gdi().variant_destroy(result.ptr());
	gdi().object_method_bind_call(
			bind_, object, list.data(), static_cast<GDExtensionInt>(list.size()), result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		CORVANE_LOG_ERROR(std::string("call of ") + class_name_ + "::" + method_ + " failed with error " +
				std::to_string(error.error));
	}
	return result;
}

void resolve_engine_methods(Level level) {
	for (EngineMethod *m = g_methods; m; m = m->next_) {
		if (m->level_ != level) {
			continue;
		}
		const StringName class_name(m->class_name_);
		const StringName method(m->method_);
		m->bind_ = gdi().classdb_get_method_bind(class_name.ptr(), method.ptr(), m->hash_);
		m->reported_ = false;
		if (!m->bind_) {
			CORVANE_LOG_ERROR(std::string("engine method ") + m->class_name_ + "::" + m->method_ + " with hash " +
					std::to_string(m->hash_) + " was not found");
			m->reported_ = true;
		}
	}
}

void release_engine_methods() {
	for (EngineMethod *m = g_methods; m; m = m->next_) {
		m->bind_ = nullptr;
		m->reported_ = false;
	}
}

GDExtensionObjectPtr singleton(const char *name) {
	const StringName sn(name);
	return gdi().global_get_singleton(sn.ptr());
}

} // namespace godot
