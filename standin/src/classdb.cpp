// The class database part of the interface: extension class registration, method binds
// of engine classes, object construction, editor plug-in lists.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine_impl.h"
#include "registry.h"
#include "text.h"

namespace standin {

using namespace rt;

namespace {

EngineImpl &E() {
	return *current_engine();
}

template <class F>
GDExtensionInterfaceFunctionPtr fp(F f) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(f);
}

PropertyInfo property_of(const GDExtensionPropertyInfo &p) {
	PropertyInfo out;
	out.type = static_cast<VariantType>(p.type);
	out.name = p.name ? name_utf8(p.name) : "";
	out.class_name = p.class_name ? name_utf8(p.class_name) : "";
	out.hint = p.hint;
	out.hint_string = p.hint_string ? string_utf8(p.hint_string) : "";
	out.usage = p.usage;
	return out;
}

// The class as registered by this library; logs an engine error otherwise.
ExtensionClass *own_class(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls, const char *what) {
	std::string name = name_utf8(cls);
	auto it = E().classes.find(name);
	if (it == E().classes.end() || it->second->library != lib) {
		E().engine_error(std::string(what) + ": class \"" + name + "\" is not registered by this extension");
		return nullptr;
	}
	return it->second.get();
}

GDExtensionObjectPtr classdb_construct_object3(GDExtensionConstStringNamePtr cls) {
	// The caller sends NOTIFICATION_POSTINITIALIZE and calls object_set_instance.
	std::string name = name_utf8(cls);
	if (E().ext_class(name)) {
		// An extension class is built by its own create callback, as ClassDB does.
		return E().construct(name);
	}
	const ApiClass *c = api_class(name);
	if (!c) {
		E().engine_error("classdb_construct_object: class \"" + name + "\" does not exist");
		return nullptr;
	}
	rt::Object *o = E().new_object(name);
	if (c->refcounted)
		o->refcount = 1;
	return o;
}
GDExtensionObjectPtr classdb_construct_object2(GDExtensionConstStringNamePtr cls) {
	GDExtensionObjectPtr o = classdb_construct_object3(cls);
	if (rt::Object *obj = live_object(o))
		obj->refcount = 0; // before 4.7 a new RefCounted starts without a reference
	return o;
}

GDExtensionMethodBindPtr classdb_get_method_bind(
		GDExtensionConstStringNamePtr cls, GDExtensionConstStringNamePtr method, GDExtensionInt hash) {
	const MethodBind *mb = E().method_bind(name_utf8(cls), name_utf8(method), hash);
	if (!mb)
		E().engine_error("Method bind not found: " + name_utf8(cls) + "::" + name_utf8(method) +
				" (hash: " + std::to_string(hash) + ")");
	return mb;
}

void *classdb_get_class_tag(GDExtensionConstStringNamePtr cls) {
	std::string name = name_utf8(cls);
	return E().class_exists(name) ? const_cast<NameEntry *>(intern(name)) : nullptr;
}

void classdb_register_extension_class6(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls,
		GDExtensionConstStringNamePtr parent, const GDExtensionClassCreationInfo6 *info) {
	std::string name = name_utf8(cls), base = name_utf8(parent);
	if (E().class_exists(name)) {
		E().engine_error("Class \"" + name + "\" already registered");
		return;
	}
	if (!E().class_exists(base)) {
		E().engine_error("Parent class name \"" + base + "\" for \"" + name + "\" not found");
		return;
	}
	auto c = std::make_unique<ExtensionClass>();
	c->name = name;
	c->parent = base;
	c->library = lib;
	c->info = *info;
	c->info.icon_path = nullptr;
	c->icon_path = info->icon_path ? string_utf8(info->icon_path) : "";
	E().classes[name] = std::move(c);
	E().class_order.push_back(name);
	E().add_trace("register_class " + name);
}

void classdb_register_extension_class_method(
		GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls, const GDExtensionClassMethodInfo *info) {
	ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_method");
	if (!c || !info)
		return;
	ExtensionMethod m;
	m.name = name_utf8(info->name);
	if (c->find_method(m.name)) {
		E().engine_error("Method \"" + c->name + "::" + m.name + "\" already registered");
		return;
	}
	m.flags = info->method_flags;
	m.has_return = info->has_return_value;
	if (info->has_return_value && info->return_value_info)
		m.return_info = property_of(*info->return_value_info);
	m.return_metadata = info->return_value_metadata;
	for (uint32_t i = 0; i < info->argument_count; ++i) {
		m.arguments.push_back(property_of(info->arguments_info[i]));
		m.argument_metadata.push_back(info->arguments_metadata ? info->arguments_metadata[i] : 0);
	}
	for (uint32_t i = 0; i < info->default_argument_count; ++i)
		m.default_arguments.push_back(slot_to_value(info->default_arguments[i]));
	m.userdata = info->method_userdata;
	m.call_func = info->call_func;
	m.ptrcall_func = info->ptrcall_func;
	c->methods.push_back(std::move(m));
	E().add_trace("register_method " + c->name + "::" + c->methods.back().name);
}

void classdb_register_extension_class_virtual_method(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls,
		const GDExtensionClassVirtualMethodInfo *info) {
	if (ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_virtual_method"))
		E().add_trace("register_virtual_method " + c->name + "::" + name_utf8(info->name));
}

void classdb_register_extension_class_integer_constant(GDExtensionClassLibraryPtr lib,
		GDExtensionConstStringNamePtr cls, GDExtensionConstStringNamePtr enum_name,
		GDExtensionConstStringNamePtr constant, GDExtensionInt value, GDExtensionBool) {
	ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_integer_constant");
	if (!c)
		return;
	c->integer_constants.push_back(name_utf8(enum_name) + "." + name_utf8(constant) + "=" + std::to_string(value));
	E().add_trace("register_constant " + c->name + "::" + name_utf8(constant));
}

// The engine refuses a property whose setter or getter is not a method of the class.
bool accessor_ok(const ExtensionClass &c, const std::string &accessor, const std::string &prop, const char *kind) {
	if (accessor.empty())
		return true;
	for (const ExtensionClass *k = &c; k; k = E().ext_class(k->parent))
		if (k->find_method(accessor))
			return true;
	if (E().find_engine_method(c.parent, accessor))
		return true;
	E().engine_error(
			std::string("Invalid ") + kind + " \"" + c.name + "::" + accessor + "\" for property \"" + prop + "\"");
	return false;
}

void classdb_register_extension_class_property(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls,
		const GDExtensionPropertyInfo *info, GDExtensionConstStringNamePtr setter,
		GDExtensionConstStringNamePtr getter) {
	ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_property");
	if (!c || !info)
		return;
	ExtensionProperty p{ property_of(*info), setter ? name_utf8(setter) : "", getter ? name_utf8(getter) : "" };
	if (!accessor_ok(*c, p.setter, p.info.name, "setter") || !accessor_ok(*c, p.getter, p.info.name, "getter"))
		return;
	c->properties.push_back(std::move(p));
	E().add_trace("register_property " + c->name + "::" + c->properties.back().info.name);
}

void classdb_register_extension_class_property_indexed(GDExtensionClassLibraryPtr lib,
		GDExtensionConstStringNamePtr cls, const GDExtensionPropertyInfo *info, GDExtensionConstStringNamePtr setter,
		GDExtensionConstStringNamePtr getter, GDExtensionInt) {
	classdb_register_extension_class_property(lib, cls, info, setter, getter);
}

void classdb_register_extension_class_property_group(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls,
		GDExtensionConstStringPtr group, GDExtensionConstStringPtr) {
	if (ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_property_group"))
		E().add_trace("register_property_group " + c->name + "::" + string_utf8(group));
}
void classdb_register_extension_class_property_subgroup(GDExtensionClassLibraryPtr lib,
		GDExtensionConstStringNamePtr cls, GDExtensionConstStringPtr group, GDExtensionConstStringPtr) {
	if (ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_property_subgroup"))
		E().add_trace("register_property_subgroup " + c->name + "::" + string_utf8(group));
}

void classdb_register_extension_class_signal(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls,
		GDExtensionConstStringNamePtr signal, const GDExtensionPropertyInfo *args, GDExtensionInt count) {
	ExtensionClass *c = own_class(lib, cls, "classdb_register_extension_class_signal");
	if (!c)
		return;
	ExtensionSignal s;
	s.name = name_utf8(signal);
	for (GDExtensionInt i = 0; i < count; ++i)
		s.arguments.push_back(property_of(args[i]));
	c->signals.push_back(std::move(s));
	E().add_trace("register_signal " + c->name + "::" + c->signals.back().name);
}

void classdb_unregister_extension_class(GDExtensionClassLibraryPtr lib, GDExtensionConstStringNamePtr cls) {
	ExtensionClass *c = own_class(lib, cls, "classdb_unregister_extension_class");
	if (!c)
		return;
	for (auto &[n, other] : E().classes)
		if (other->parent == c->name) {
			E().engine_error(
					"Attempt to unregister class \"" + c->name + "\" while \"" + n + "\" still inherits from it");
			return;
		}
	std::string name = c->name;
	E().unregister_class(name);
	E().add_trace("unregister_class " + name);
}

void editor_add_plugin(GDExtensionConstStringNamePtr cls) {
	std::string name = name_utf8(cls);
	E().add_trace("editor_add_plugin " + name);
	if (!E().inherits(name, "EditorPlugin")) {
		E().engine_error("editor_add_plugin: \"" + name + "\" is not an EditorPlugin class");
		return;
	}
	E().plugins.push_back(name);
}

void editor_remove_plugin(GDExtensionConstStringNamePtr cls) {
	std::string name = name_utf8(cls);
	E().add_trace("editor_remove_plugin " + name);
	auto &p = E().plugins;
	auto it = std::find(p.begin(), p.end(), name);
	if (it == p.end()) {
		E().engine_error("editor_remove_plugin: \"" + name + "\" was not added");
		return;
	}
	p.erase(it);
	// The editor drops the plug-in's instance with it.
	auto inst = E().plugin_instances.find(name);
	if (inst != E().plugin_instances.end()) {
		if (rt::Object *o = E().get(inst->second))
			E().destroy(o);
		E().plugin_instances.erase(inst);
	}
}

void editor_help_load_xml_from_utf8_chars(const char *) {
	E().add_trace("editor_help_load_xml");
}
void editor_help_load_xml_from_utf8_chars_and_len(const char *, GDExtensionInt) {
	E().add_trace("editor_help_load_xml");
}

} // namespace

void add_classdb_functions(std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &m) {
#define F(name) m[#name] = fp(&name)
	F(classdb_construct_object2);
	F(classdb_construct_object3);
	F(classdb_get_method_bind);
	F(classdb_get_class_tag);
	F(classdb_register_extension_class6);
	F(classdb_register_extension_class_method);
	F(classdb_register_extension_class_virtual_method);
	F(classdb_register_extension_class_integer_constant);
	F(classdb_register_extension_class_property);
	F(classdb_register_extension_class_property_indexed);
	F(classdb_register_extension_class_property_group);
	F(classdb_register_extension_class_property_subgroup);
	F(classdb_register_extension_class_signal);
	F(classdb_unregister_extension_class);
	F(editor_add_plugin);
	F(editor_remove_plugin);
	F(editor_help_load_xml_from_utf8_chars);
	F(editor_help_load_xml_from_utf8_chars_and_len);
#undef F
}

} // namespace standin
