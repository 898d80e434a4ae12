// ClassDB.class_has_method answers from the classes the engine knows: the methods of the
// engine's data (without virtuals, and without the 4.7 additions when the configured engine
// lacks them) and the methods extensions registered, up the class chain unless
// `no_inheritance` is set.
#include "classdb_methods.h"

#include "engine_impl.h"

namespace standin {

using namespace rt;

namespace {

std::string name_arg(const Value &p_v) {
	return p_v.is<StringName>() ? p_v.as<StringName>().name : p_v.to_string();
}

// The method as the class itself declares it, not an ancestor.
bool declares_method(const EngineImpl &p_e, const std::string &p_cls, const std::string &p_method) {
	if (const ExtensionClass *c = p_e.ext_class(p_cls)) {
		return c->find_method(p_method) != nullptr;
	}
	const ApiMethod *m = api_method(p_cls, p_method);
	return m && m->cls == p_cls && !(m->flags & 8) && p_e.has_api_method(*m);
}

} // namespace

void register_classdb_methods(EngineImpl &p_engine) {
	p_engine.engine_methods[{ "ClassDB", "class_has_method" }] = [](EngineCall &p_c) {
		const std::string method = name_arg(p_c.args[1]);
		const bool no_inheritance = p_c.args[2].as_bool();
		for (std::string cls = name_arg(p_c.args[0]); !cls.empty() && p_c.engine.class_exists(cls);
				cls = p_c.engine.parent_of_class(cls)) {
			if (declares_method(p_c.engine, cls, method)) {
				return Value(true);
			}
			if (no_inheritance) {
				break;
			}
		}
		return Value(false);
	};
}

} // namespace standin
