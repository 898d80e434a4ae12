// Calls into engine classes, the engine's way: each method is named once by its
// ("Class", "method", hash) triple, its bind is looked up with classdb_get_method_bind when
// the initialisation level of its class comes, and it is called with a pointer call (or a
// Variant call for the engine's vararg methods). Engine singletons are looked up once the
// same way. A call allocates nothing of its own; names passed on every frame are interned
// once (InternedName, builtins.h).
// Threads: main thread only; a call from another thread is a fatal error (the add-on makes
// none). Ownership: methods and singletons are static objects; the engine owns the objects.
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
	CORE = 0,
	SERVERS = 1,
	SCENE = 2,
	EDITOR = 3,
};

// When a method's bind is looked up.
enum class Lookup {
	AT_LEVEL, // when the level of its class comes; a missing method is reported then
	// On the first call after its level came: for methods a newer engine added, which an
	// older one (the 4.6 test host) lacks and, asked for them, reports with an error line.
	ON_FIRST_CALL,
};

// Whether the add-on can do without a method. An OPTIONAL method is one that older engines
// lack (the 4.7 editor additions): its bind is asked for only when the engine's ClassDB lists
// the method, so an older engine prints no error for it; its absence is one warning, and the
// callers ask `available()` and take another road without it.
enum class Presence {
	REQUIRED,
	OPTIONAL,
};

class EngineMethod {
public:
	// Every instance is a static object: it adds itself to the list of methods to look up.
	EngineMethod(const char *p_class_name, const char *p_method, int64_t p_hash, Level p_level,
			Lookup p_lookup = Lookup::AT_LEVEL, Presence p_presence = Presence::REQUIRED);
	EngineMethod(const EngineMethod &) = delete;
	EngineMethod &operator=(const EngineMethod &) = delete;

	GDExtensionMethodBindPtr get_bind() const { return bind; }
	// The engine has the method: its level has come and its bind was found (a method looked
	// up on its first call is looked up now).
	bool available() const;
	const char *get_class_name() const { return class_name; }
	const char *get_method() const { return method; }

	// Pointer call; a method whose bind is missing is reported once and does nothing.
	bool ptrcall(GDExtensionObjectPtr p_object, std::initializer_list<GDExtensionConstTypePtr> p_args,
			GDExtensionTypePtr r_ret) const;
	// Variant call, for vararg methods such as call_deferred and emit_signal.
	Variant call(GDExtensionObjectPtr p_object, std::initializer_list<const Variant *> p_args) const;

private:
	friend void resolve_engine_methods(Level p_level);
	friend void release_engine_methods();
	bool usable() const;
	void look_up() const;

	const char *class_name;
	const char *method;
	int64_t hash;
	Level level;
	Lookup lookup;
	Presence presence;
	mutable GDExtensionMethodBindPtr bind = nullptr;
	mutable bool reported = false;
	bool level_came = false;
	mutable bool looked_up = false;
	EngineMethod *next = nullptr;
};

// An engine singleton, looked up on its first use once the initialisation level of its class
// has come, and kept until the binding shuts down. Every instance is a static object.
class EngineSingleton {
public:
	EngineSingleton(const char *p_name, Level p_level);
	EngineSingleton(const EngineSingleton &) = delete;
	EngineSingleton &operator=(const EngineSingleton &) = delete;

	// The object; null before its level came (EditorInterface outside the editor) or while
	// the engine has none (then asked again on the next use).
	GDExtensionObjectPtr get() const;
	const char *get_name() const { return name; }

private:
	friend void resolve_engine_methods(Level p_level);
	friend void release_engine_methods();
	friend GDExtensionObjectPtr singleton(const char *p_name);
	void look_up() const;

	const char *name;
	Level level;
	bool level_came = false;
	// Added by singleton() for a name no one declared: looked up on use, not at a level.
	bool on_first_use = false;
	mutable GDExtensionObjectPtr object = nullptr;
	EngineSingleton *next = nullptr;
};

// Looks up the binds of every engine method and the engine singletons of the classes of
// this level.
void resolve_engine_methods(Level p_level);
// Forgets every bind and singleton and releases every interned name (binding shutdown).
void release_engine_methods();

// Typed pointer calls for the common result types.
template <typename R>
R call_engine(const EngineMethod &p_method, GDExtensionObjectPtr p_object,
		std::initializer_list<GDExtensionConstTypePtr> p_args = {}) {
	R result{};
	p_method.ptrcall(p_object, p_args, &result);
	return result;
}

inline bool call_engine_bool(const EngineMethod &p_method, GDExtensionObjectPtr p_object,
		std::initializer_list<GDExtensionConstTypePtr> p_args = {}) {
	return call_engine<GDExtensionBool>(p_method, p_object, p_args) != 0;
}

inline void call_engine_void(const EngineMethod &p_method, GDExtensionObjectPtr p_object,
		std::initializer_list<GDExtensionConstTypePtr> p_args = {}) {
	p_method.ptrcall(p_object, p_args, nullptr);
}

inline Variant call_engine_variant(const EngineMethod &p_method, GDExtensionObjectPtr p_object,
		std::initializer_list<GDExtensionConstTypePtr> p_args = {}) {
	Variant result;
	p_method.ptrcall(p_object, p_args, result.ptr());
	return result;
}

// The engine singleton of that name, or null: the EngineSingleton of that name when there is
// one, else asked of the engine on first use and kept like one.
GDExtensionObjectPtr singleton(const char *p_name);

} // namespace godot
