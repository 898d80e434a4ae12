// Calls into engine classes, the engine's way: each method is named once by its
// ("Class", "method", hash) triple, its bind is looked up with classdb_get_method_bind when
// the initialisation level of its class comes, and it is called with a pointer call (or a
// Variant call for the engine's vararg methods).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "gdextension_interface.h"
#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// Initialisation levels, as the engine numbers them.
enum class Level : int {
	Core = 0,
	Servers = 1,
	Scene = 2,
	Editor = 3,
};

class EngineMethod {
public:
	// Every instance is a static object: it adds itself to the list of methods to look up.
	EngineMethod(const char *class_name, const char *method, int64_t hash, Level level);
	EngineMethod(const EngineMethod &) = delete;
	EngineMethod &operator=(const EngineMethod &) = delete;

	GDExtensionMethodBindPtr bind() const { return bind_; }
	const char *class_name() const { return class_name_; }
	const char *method() const { return method_; }

	// Pointer call; a method whose bind is missing is reported once and does nothing.
	bool ptrcall(GDExtensionObjectPtr object, std::initializer_list<GDExtensionConstTypePtr> args,
			GDExtensionTypePtr r_ret) const;
	// Variant call, for vararg methods such as call_deferred and emit_signal.
	Variant call(GDExtensionObjectPtr object, std::initializer_list<const Variant *> args) const;

private:
	friend void resolve_engine_methods(Level level);
	friend void release_engine_methods();
	bool usable() const;

	const char *class_name_;
	const char *method_;
	int64_t hash_;
	Level level_;
	GDExtensionMethodBindPtr bind_ = nullptr;
	mutable bool reported_ = false;
	EngineMethod *next_ = nullptr;
};

// Looks up the binds of every engine method of the classes of this level.
void resolve_engine_methods(Level level);
// Forgets every bind (binding shutdown).
void release_engine_methods();

// Typed pointer calls for the common result types.
template <typename R>
R call_engine(const EngineMethod &method, GDExtensionObjectPtr object,
		std::initializer_list<GDExtensionConstTypePtr> args = {}) {
	R result{};
	method.ptrcall(object, args, &result);
	return result;
}

inline bool call_engine_bool(const EngineMethod &method, GDExtensionObjectPtr object,
		std::initializer_list<GDExtensionConstTypePtr> args = {}) {
	return call_engine<GDExtensionBool>(method, object, args) != 0;
}

inline void call_engine_void(const EngineMethod &method, GDExtensionObjectPtr object,
		std::initializer_list<GDExtensionConstTypePtr> args = {}) {
	method.ptrcall(object, args, nullptr);
}

inline Variant call_engine_variant(const EngineMethod &method, GDExtensionObjectPtr object,
		std::initializer_list<GDExtensionConstTypePtr> args = {}) {
	Variant result;
	method.ptrcall(object, args, result.ptr());
	return result;
}

// The engine singleton of that name, or null.
GDExtensionObjectPtr singleton(const char *name);

} // namespace godot
