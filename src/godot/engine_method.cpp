#include "godot/engine_method.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "godot/interface.h"
#include "godot/log.h"

namespace godot {

namespace {

EngineMethod *g_methods = nullptr;
EngineSingleton *g_singletons = nullptr;

// Variant calls of vararg methods pass this many arguments without allocating.
constexpr size_t INLINE_VARIANT_ARGUMENTS = 16;

} // namespace

namespace {

EngineMethod engine_is_editor_hint_method("Engine", "is_editor_hint", 36873697, Level::CORE);

// An editor build runs the Editor level for a running project too, where the editor's
// singletons do not exist and asking for one is an engine error: they are looked up only
// when the engine runs the editor.
bool editor_singletons_exist() {
	return call_engine_bool(engine_is_editor_hint_method, singleton("Engine"));
}

// Asking the engine for the bind of a method it does not have makes it print an error line;
// its ClassDB answers the question quietly.
EngineSingleton classdb_singleton("ClassDB", Level::CORE);
EngineMethod classdb_class_has_method("ClassDB", "class_has_method", 3860701026, Level::CORE);

// Whether the engine lists the method; true when it cannot be asked, so that the bind
// lookup itself decides.
bool engine_lists_method(const char *p_class_name, const char *p_method) {
	GDExtensionObjectPtr classdb = classdb_singleton.get();
	if (!classdb || !classdb_class_has_method.available()) {
		return true;
	}
	const StringName class_name(p_class_name);
	const StringName method(p_method);
	const GDExtensionBool no_inheritance = 0;
	GDExtensionBool listed = 0;
	classdb_class_has_method.ptrcall(classdb, { class_name.ptr(), method.ptr(), &no_inheritance }, &listed);
	return listed != 0;
}

} // namespace

EngineMethod::EngineMethod(const char *p_class_name, const char *p_method, int64_t p_hash, Level p_level,
		Lookup p_lookup, Presence p_presence) :
	class_name(p_class_name),
	method(p_method), hash(p_hash), level(p_level), lookup(p_lookup), presence(p_presence), next(g_methods) {
	g_methods = this;
}

void EngineMethod::look_up() const {
	looked_up = true;
	reported = false;
	if (presence == Presence::OPTIONAL && !engine_lists_method(class_name, method)) {
		// Said once; the callers ask available() and never call it without a bind.
		bind = nullptr;
		reported = true;
		CORVANE_LOG_WARNING(
				std::string("engine method ") + class_name + "::" + method + " is not available in this engine");
		return;
	}
	const StringName class_sn(class_name);
	const StringName method_sn(method);
	bind = gdi().classdb_get_method_bind(class_sn.ptr(), method_sn.ptr(), hash);
	if (!bind) {
		CORVANE_LOG_ERROR(std::string("engine method ") + class_name + "::" + method + " with hash " +
				std::to_string(hash) + " was not found");
		reported = true;
	}
}

bool EngineMethod::available() const {
	if (!bind && level_came && !looked_up) {
		check_main_thread(method);
		look_up();
	}
	return bind != nullptr;
}

bool EngineMethod::usable() const {
	check_main_thread(method);
	if (bind) {
		return true;
	}
	if (level_came && !looked_up) {
		look_up();
		if (bind) {
			return true;
		}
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
	std::array<GDExtensionConstVariantPtr, INLINE_VARIANT_ARGUMENTS> inline_list;
	std::vector<GDExtensionConstVariantPtr> spilled;
	GDExtensionConstVariantPtr *list = inline_list.data();
	if (p_args.size() > inline_list.size()) {
		spilled.resize(p_args.size());
		list = spilled.data();
	}
	size_t count = 0;
	for (const Variant *arg : p_args) {
		list[count++] = arg->ptr();
	}
	GDExtensionCallError error{};
	gdi().variant_destroy(result.ptr());
	gdi().object_method_bind_call(bind, p_object, list, static_cast<GDExtensionInt>(count), result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		CORVANE_LOG_ERROR(std::string("call of ") + class_name + "::" + method + " failed with error " +
				std::to_string(error.error));
	}
	return result;
}

EngineSingleton::EngineSingleton(const char *p_name, Level p_level) : name(p_name), level(p_level), next(g_singletons) {
	g_singletons = this;
}

void EngineSingleton::look_up() const {
	const StringName sn(name);
	object = gdi().global_get_singleton(sn.ptr());
}

GDExtensionObjectPtr EngineSingleton::get() const {
	if (!object && level_came) {
		check_main_thread(name);
		look_up();
	}
	return object;
}

void resolve_engine_methods(Level p_level) {
	// Singletons are looked up on their first use, not now: the engine makes some later than
	// the level of their class (DisplayServer after the Servers level) and refuses others
	// with an error line (EditorInterface in a running project, whose level an editor build
	// initialises too); the editor's singletons exist only when the engine runs the editor.
	const bool level_has_singletons = p_level != Level::EDITOR || editor_singletons_exist();
	for (EngineSingleton *s = g_singletons; s; s = s->next) {
		if (s->level == p_level && !s->on_first_use && level_has_singletons) {
			s->level_came = true;
		}
	}
	for (EngineMethod *m = g_methods; m; m = m->next) {
		if (m->level != p_level) {
			continue;
		}
		m->level_came = true;
		if (m->lookup == Lookup::AT_LEVEL) {
			m->look_up();
		}
	}
}

void release_engine_methods() {
	for (EngineMethod *m = g_methods; m; m = m->next) {
		m->bind = nullptr;
		m->reported = false;
		m->level_came = false;
		m->looked_up = false;
	}
	for (EngineSingleton *s = g_singletons; s; s = s->next) {
		s->object = nullptr;
		s->level_came = false;
	}
	release_interned_names();
}

GDExtensionObjectPtr singleton(const char *p_name) {
	check_main_thread(p_name);
	for (EngineSingleton *s = g_singletons; s; s = s->next) {
		if (s->name == p_name || std::strcmp(s->name, p_name) == 0) {
			if (s->on_first_use) {
				s->level_came = true;
			}
			return s->get();
		}
	}
	// A singleton no one declared: kept from its first use on, like a declared one whose
	// level has come. The name is copied, the caller's text may not last.
	// Both live to the end of the process: the list of singletons keeps pointing into them.
	static auto *names = new std::deque<std::string>();
	static auto *added = new std::deque<EngineSingleton>();
	names->emplace_back(p_name);
	EngineSingleton &s = added->emplace_back(names->back().c_str(), Level::CORE);
	s.on_first_use = true;
	s.level_came = true;
	return s.get();
}

} // namespace godot
