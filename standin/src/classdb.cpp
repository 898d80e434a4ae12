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

// Every interface function works on whichever engine is current at the moment the extension calls
// it.
EngineImpl &e() {
	return *current_engine();
}

template <class F>
GDExtensionInterfaceFunctionPtr fp(F p_f) {
	// The interface table stores one generic pointer type; the extension casts each pointer back
	// to the signature it expects.
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(p_f);
}

// A null name, class name or hint string becomes an empty string.
PropertyInfo property_of(const GDExtensionPropertyInfo &p_p) {
	PropertyInfo out;
	out.type = static_cast<VariantType>(p_p.type);
	out.name = p_p.name ? name_utf8(p_p.name) : "";
	out.class_name = p_p.class_name ? name_utf8(p_p.class_name) : "";
	out.hint = p_p.hint;
	out.hint_string = p_p.hint_string ? string_utf8(p_p.hint_string) : "";
	out.usage = p_p.usage;
	return out;
}

// The class as registered by this library; logs an engine error otherwise.
ExtensionClass *own_class(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls, const char *p_what) {
	std::string name = name_utf8(p_cls);
	auto it = e().classes.find(name);
	// Ownership is checked by library pointer, so a class registered by another library is treated
	// as not registered.
	if (it == e().classes.end() || it->second->library != p_lib) {
		e().engine_error(std::string(p_what) + ": class \"" + name + "\" is not registered by this extension");
		return nullptr;
	}
	return it->second.get();
}

GDExtensionObjectPtr classdb_construct_object3(GDExtensionConstStringNamePtr p_cls) {
	// The caller sends NOTIFICATION_POSTINITIALIZE and calls object_set_instance.
	std::string name = name_utf8(p_cls);
	if (e().ext_class(name)) {
		// An extension class is built by its own create callback, as ClassDB does.
		return e().construct(name);
	}
	const ApiClass *c = api_class(name);
	if (!c) {
		e().engine_error("classdb_construct_object: class \"" + name + "\" does not exist");
		return nullptr;
	}
	// An engine class becomes a plain object named after the class; a refcounted class starts with
	// one reference.
	rt::Object *o = e().new_object(name);
	if (c->refcounted) {
		o->refcount = 1;
	}
	return o;
}
GDExtensionObjectPtr classdb_construct_object2(GDExtensionConstStringNamePtr p_cls) {
	// Builds through construct_object3, then sets the count of the returned live object back to 0;
	// a null result is passed through unchanged.
	GDExtensionObjectPtr o = classdb_construct_object3(p_cls);
	if (rt::Object *obj = live_object(o)) {
		obj->refcount = 0; // before 4.7 a new RefCounted starts without a reference
	}
	return o;
}

GDExtensionMethodBindPtr classdb_get_method_bind(
		GDExtensionConstStringNamePtr p_cls, GDExtensionConstStringNamePtr p_method, GDExtensionInt p_hash) {
	// method_bind does the hash check; on a miss the error is logged and null is returned.
	const MethodBind *mb = e().method_bind(name_utf8(p_cls), name_utf8(p_method), p_hash);
	if (!mb) {
		e().engine_error("Method bind not found: " + name_utf8(p_cls) + "::" + name_utf8(p_method) +
				" (hash: " + std::to_string(p_hash) + ")");
	}
	return mb;
}

void *classdb_get_class_tag(GDExtensionConstStringNamePtr p_cls) {
	std::string name = name_utf8(p_cls);
	// The tag is the interned name entry, so every request for the same class gives the same
	// pointer; an unknown class gives null.
	return e().class_exists(name) ? const_cast<NameEntry *>(intern(name)) : nullptr;
}

void classdb_register_extension_class6(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls,
		GDExtensionConstStringNamePtr p_parent, const GDExtensionClassCreationInfo6 *p_info) {
	// Duplicate names and unknown parents are refused before anything is stored.
	std::string name = name_utf8(p_cls), base = name_utf8(p_parent);
	if (e().class_exists(name)) {
		e().engine_error("Class \"" + name + "\" already registered");
		return;
	}
	if (!e().class_exists(base)) {
		e().engine_error("Parent class name \"" + base + "\" for \"" + name + "\" not found");
		return;
	}
	auto c = std::make_unique<ExtensionClass>();
	c->name = name;
	c->parent = base;
	c->library = p_lib;
	c->info = *p_info;
	// The stored copy keeps the icon path as UTF-8 text in icon_path and clears the pointer, so
	// nothing reads the caller's string later.
	c->info.icon_path = nullptr;
	c->icon_path = p_info->icon_path ? string_utf8(p_info->icon_path) : "";
	e().classes[name] = std::move(c);
	// class_order records the order of registration, which the classes map does not keep.
	e().class_order.push_back(name);
	e().add_trace("register_class " + name);
}

void classdb_register_extension_class_method(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls,
		const GDExtensionClassMethodInfo *p_info) {
	ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_method");
	if (!c || !p_info) {
		return;
	}
	ExtensionMethod m;
	m.name = name_utf8(p_info->name);
	// A second method with the same name is refused, and the first registration stays.
	if (c->find_method(m.name)) {
		e().engine_error("Method \"" + c->name + "::" + m.name + "\" already registered");
		return;
	}
	m.flags = p_info->method_flags;
	m.has_return = p_info->has_return_value;
	if (p_info->has_return_value && p_info->return_value_info) {
		m.return_info = property_of(*p_info->return_value_info);
	}
	m.return_metadata = p_info->return_value_metadata;
	for (uint32_t i = 0; i < p_info->argument_count; ++i) {
		m.arguments.push_back(property_of(p_info->arguments_info[i]));
		// Without a metadata array, every argument gets metadata 0.
		m.argument_metadata.push_back(p_info->arguments_metadata ? p_info->arguments_metadata[i] : 0);
	}
	for (uint32_t i = 0; i < p_info->default_argument_count; ++i) {
		// Default arguments are converted to Values during registration.
		m.default_arguments.push_back(slot_to_value(p_info->default_arguments[i]));
	}
	m.userdata = p_info->method_userdata;
	m.call_func = p_info->call_func;
	m.ptrcall_func = p_info->ptrcall_func;
	c->methods.push_back(std::move(m));
	e().add_trace("register_method " + c->name + "::" + c->methods.back().name);
}

void classdb_register_extension_class_virtual_method(GDExtensionClassLibraryPtr p_lib,
		GDExtensionConstStringNamePtr p_cls, const GDExtensionClassVirtualMethodInfo *p_info) {
	// Virtual methods are only traced, not stored.
	if (ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_virtual_method")) {
		e().add_trace("register_virtual_method " + c->name + "::" + name_utf8(p_info->name));
	}
}

void classdb_register_extension_class_integer_constant(GDExtensionClassLibraryPtr p_lib,
		GDExtensionConstStringNamePtr p_cls, GDExtensionConstStringNamePtr p_enum_name,
		GDExtensionConstStringNamePtr p_constant, GDExtensionInt p_value, GDExtensionBool) {
	ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_integer_constant");
	if (!c) {
		return;
	}
	// Stored as "Enum.CONSTANT=value": enum "Mode", constant "FAST", value 2 give "Mode.FAST=2";
	// an empty enum name gives ".FAST=2".
	c->integer_constants.push_back(
			name_utf8(p_enum_name) + "." + name_utf8(p_constant) + "=" + std::to_string(p_value));
	e().add_trace("register_constant " + c->name + "::" + name_utf8(p_constant));
}

// The engine refuses a property whose setter or getter is not a method of the class.
bool accessor_ok(
		const ExtensionClass &p_c, const std::string &p_accessor, const std::string &p_prop, const char *p_kind) {
	if (p_accessor.empty()) {
		return true;
	}
	// The accessor is searched in the extension class chain first, then among the engine methods
	// of the direct parent.
	for (const ExtensionClass *k = &p_c; k; k = e().ext_class(k->parent)) {
		if (k->find_method(p_accessor)) {
			return true;
		}
	}
	if (e().find_engine_method(p_c.parent, p_accessor)) {
		return true;
	}
	e().engine_error(std::string("Invalid ") + p_kind + " \"" + p_c.name + "::" + p_accessor + "\" for property \"" +
			p_prop + "\"");
	return false;
}

void classdb_register_extension_class_property(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls,
		const GDExtensionPropertyInfo *p_info, GDExtensionConstStringNamePtr p_setter,
		GDExtensionConstStringNamePtr p_getter) {
	ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_property");
	if (!c || !p_info) {
		return;
	}
	ExtensionProperty p{ property_of(*p_info), p_setter ? name_utf8(p_setter) : "",
		p_getter ? name_utf8(p_getter) : "" };
	if (!accessor_ok(*c, p.setter, p.info.name, "setter") || !accessor_ok(*c, p.getter, p.info.name, "getter")) {
		return;
	}
	c->properties.push_back(std::move(p));
	e().add_trace("register_property " + c->name + "::" + c->properties.back().info.name);
}

void classdb_register_extension_class_property_indexed(GDExtensionClassLibraryPtr p_lib,
		GDExtensionConstStringNamePtr p_cls, const GDExtensionPropertyInfo *p_info,
		GDExtensionConstStringNamePtr p_setter, GDExtensionConstStringNamePtr p_getter, GDExtensionInt) {
	// The index argument is dropped, and the property is registered like a plain one.
	classdb_register_extension_class_property(p_lib, p_cls, p_info, p_setter, p_getter);
}

void classdb_register_extension_class_property_group(GDExtensionClassLibraryPtr p_lib,
		GDExtensionConstStringNamePtr p_cls, GDExtensionConstStringPtr p_group, GDExtensionConstStringPtr) {
	// Groups and subgroups are only traced, not stored.
	if (ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_property_group")) {
		e().add_trace("register_property_group " + c->name + "::" + string_utf8(p_group));
	}
}
void classdb_register_extension_class_property_subgroup(GDExtensionClassLibraryPtr p_lib,
		GDExtensionConstStringNamePtr p_cls, GDExtensionConstStringPtr p_group, GDExtensionConstStringPtr) {
	if (ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_property_subgroup")) {
		e().add_trace("register_property_subgroup " + c->name + "::" + string_utf8(p_group));
	}
}

void classdb_register_extension_class_signal(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls,
		GDExtensionConstStringNamePtr p_signal, const GDExtensionPropertyInfo *p_args, GDExtensionInt p_count) {
	ExtensionClass *c = own_class(p_lib, p_cls, "classdb_register_extension_class_signal");
	if (!c) {
		return;
	}
	ExtensionSignal s;
	s.name = name_utf8(p_signal);
	// A zero or negative count registers a signal without arguments.
	for (GDExtensionInt i = 0; i < p_count; ++i) {
		s.arguments.push_back(property_of(p_args[i]));
	}
	c->signals.push_back(std::move(s));
	e().add_trace("register_signal " + c->name + "::" + c->signals.back().name);
}

void classdb_unregister_extension_class(GDExtensionClassLibraryPtr p_lib, GDExtensionConstStringNamePtr p_cls) {
	ExtensionClass *c = own_class(p_lib, p_cls, "classdb_unregister_extension_class");
	if (!c) {
		return;
	}
	// Unregistering is refused while any registered class still names this one as its parent.
	for (auto &[n, other] : e().classes) {
		if (other->parent == c->name) {
			e().engine_error(
					"Attempt to unregister class \"" + c->name + "\" while \"" + n + "\" still inherits from it");
			return;
		}
	}
	// The name is copied before unregister_class, because c may no longer be valid afterwards.
	std::string name = c->name;
	e().unregister_class(name);
	e().add_trace("unregister_class " + name);
}

void editor_add_plugin(GDExtensionConstStringNamePtr p_cls) {
	std::string name = name_utf8(p_cls);
	// The trace is added before the check, so refused calls appear in the trace too.
	e().add_trace("editor_add_plugin " + name);
	if (!e().inherits(name, "EditorPlugin")) {
		e().engine_error("editor_add_plugin: \"" + name + "\" is not an EditorPlugin class");
		return;
	}
	e().plugins.push_back(name);
}

void editor_remove_plugin(GDExtensionConstStringNamePtr p_cls) {
	std::string name = name_utf8(p_cls);
	e().add_trace("editor_remove_plugin " + name);
	auto &p = e().plugins;
	// Only the first matching entry is removed.
	auto it = std::find(p.begin(), p.end(), name);
	if (it == p.end()) {
		e().engine_error("editor_remove_plugin: \"" + name + "\" was not added");
		return;
	}
	p.erase(it);
	// The editor drops the plug-in's instance with it.
	auto inst = e().plugin_instances.find(name);
	// If the plug-in's object is already gone, only the id entry is erased.
	if (inst != e().plugin_instances.end()) {
		if (rt::Object *o = e().get(inst->second)) {
			e().destroy(o);
		}
		e().plugin_instances.erase(inst);
	}
}

// Help XML is not parsed; the call is only traced.
void editor_help_load_xml_from_utf8_chars(const char *) {
	e().add_trace("editor_help_load_xml");
}
void editor_help_load_xml_from_utf8_chars_and_len(const char *, GDExtensionInt) {
	e().add_trace("editor_help_load_xml");
}

} // namespace

void add_classdb_functions(std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &m) {
// Each function is stored under its own identifier as text, which is the name the extension looks
// up.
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
