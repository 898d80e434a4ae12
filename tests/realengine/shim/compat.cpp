#include "compat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace realengine {

namespace {

// X(field, interface name, function pointer type): what the shim needs from the engine.
#define REALENGINE_ENGINE_FUNCTIONS(X)                                                                                 \
	X(print_error, "print_error", GDExtensionInterfacePrintError)                                                      \
	X(get_godot_version, "get_godot_version", GDExtensionInterfaceGetGodotVersion)                                     \
	X(get_godot_version2, "get_godot_version2", GDExtensionInterfaceGetGodotVersion2)                                  \
	X(classdb_register_extension_class5, "classdb_register_extension_class5",                                          \
			GDExtensionInterfaceClassdbRegisterExtensionClass5)                                                        \
	X(classdb_construct_object2, "classdb_construct_object2", GDExtensionInterfaceClassdbConstructObject2)             \
	X(classdb_get_class_tag, "classdb_get_class_tag", GDExtensionInterfaceClassdbGetClassTag)                          \
	X(classdb_get_method_bind, "classdb_get_method_bind", GDExtensionInterfaceClassdbGetMethodBind)                    \
	X(object_cast_to, "object_cast_to", GDExtensionInterfaceObjectCastTo)                                              \
	X(object_set_instance, "object_set_instance", GDExtensionInterfaceObjectSetInstance)                               \
	X(classdb_unregister_extension_class, "classdb_unregister_extension_class",                                        \
			GDExtensionInterfaceClassdbUnregisterExtensionClass)                                                       \
	X(object_destroy, "object_destroy", GDExtensionInterfaceObjectDestroy)                                             \
	X(object_method_bind_ptrcall, "object_method_bind_ptrcall", GDExtensionInterfaceObjectMethodBindPtrcall)           \
	X(variant_get_type_name, "variant_get_type_name", GDExtensionInterfaceVariantGetTypeName)                          \
	X(variant_get_ptr_constructor, "variant_get_ptr_constructor", GDExtensionInterfaceVariantGetPtrConstructor)        \
	X(variant_get_ptr_destructor, "variant_get_ptr_destructor", GDExtensionInterfaceVariantGetPtrDestructor)           \
	X(get_variant_from_type_constructor, "get_variant_from_type_constructor",                                          \
			GDExtensionInterfaceGetVariantFromTypeConstructor)                                                         \
	X(variant_destroy, "variant_destroy", GDExtensionInterfaceVariantDestroy)                                          \
	X(string_to_utf8_chars, "string_to_utf8_chars", GDExtensionInterfaceStringToUtf8Chars)                             \
	X(string_name_new_with_utf8_chars_and_len, "string_name_new_with_utf8_chars_and_len",                              \
			GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen)

struct EngineFunctions {
	GDExtensionInterfaceGetProcAddress get_proc_address = nullptr;
#define REALENGINE_ENGINE_FIELD(field, name, type) type field = nullptr;
	REALENGINE_ENGINE_FUNCTIONS(REALENGINE_ENGINE_FIELD)
#undef REALENGINE_ENGINE_FIELD
};

EngineFunctions g_engine;

// String and StringName are one pointer wide in every 64-bit build (the API data's sizes).
struct StringStorage {
	alignas(8) uint8_t bytes[8] = {};
	void *ptr() { return bytes; }
	const void *ptr() const { return bytes; }
};

// An engine name made by the shim and released when it goes out of scope.
class EngineName {
public:
	explicit EngineName(std::string_view p_text) {
		g_engine.string_name_new_with_utf8_chars_and_len(
				storage.ptr(), p_text.data(), static_cast<GDExtensionInt>(p_text.size()));
	}
	EngineName(const EngineName &) = delete;
	EngineName &operator=(const EngineName &) = delete;
	~EngineName() { g_engine.variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(storage.ptr()); }

	GDExtensionConstStringNamePtr ptr() const { return storage.ptr(); }

private:
	StringStorage storage;
};

std::string utf8_of_string(GDExtensionConstStringPtr p_string) {
	const GDExtensionInt length = g_engine.string_to_utf8_chars(p_string, nullptr, 0);
	std::string text(static_cast<size_t>(length), '\0');
	g_engine.string_to_utf8_chars(p_string, text.data(), length);
	return text;
}

void destroy_string(StringStorage &p_string) {
	g_engine.variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(p_string.ptr());
}

std::string utf8_of_name(GDExtensionConstStringNamePtr p_name) {
	constexpr int32_t STRING_FROM_STRING_NAME = 2;
	StringStorage string;
	const GDExtensionConstTypePtr args[1] = { p_name };
	g_engine.variant_get_ptr_constructor(GDEXTENSION_VARIANT_TYPE_STRING, STRING_FROM_STRING_NAME)(string.ptr(), args);
	std::string text = utf8_of_string(string.ptr());
	destroy_string(string);
	return text;
}

void *class_tag(std::string_view p_class) {
	const EngineName name(p_class);
	return g_engine.classdb_get_class_tag(name.ptr());
}

// ---------------------------------------------------------------------------------------
// Reference counting

// An engine method bind, looked up on first use by its ("Class", "method", hash) triple.
struct MethodBind {
	const char *class_name;
	const char *method;
	int64_t hash;
	GDExtensionMethodBindPtr bind = nullptr;

	GDExtensionMethodBindPtr get() {
		if (!bind) {
			const EngineName cls(class_name);
			const EngineName name(method);
			bind = g_engine.classdb_get_method_bind(cls.ptr(), name.ptr(), hash);
			if (!bind) {
				report_error(std::string("the engine has no method ") + class_name + "." + method);
				std::abort();
			}
		}
		return bind;
	}
};

MethodBind g_init_ref{ "RefCounted", "init_ref", 2240911060 };
MethodBind g_unreference{ "RefCounted", "unreference", 2240911060 };
MethodBind g_get_reference_count{ "RefCounted", "get_reference_count", 3905245786 };

void *g_ref_counted_tag = nullptr;

bool is_ref_counted(GDExtensionObjectPtr p_object) {
	if (!g_ref_counted_tag) {
		g_ref_counted_tag = class_tag("RefCounted");
	}
	return g_engine.object_cast_to(p_object, g_ref_counted_tag) != nullptr;
}

bool call_bool(MethodBind &p_method, GDExtensionObjectPtr p_object) {
	GDExtensionBool result = 0;
	g_engine.object_method_bind_ptrcall(p_method.get(), p_object, nullptr, &result);
	return result != 0;
}

int64_t reference_count(GDExtensionObjectPtr p_object) {
	int64_t count = 0;
	g_engine.object_method_bind_ptrcall(g_get_reference_count.get(), p_object, nullptr, &count);
	return count;
}

// ---------------------------------------------------------------------------------------
// Object construction

// While the engine runs an extension class's create callback, the class tag of the engine
// base that the callback is about to construct. That one object goes back to the engine as
// the new instance: a 4.6 engine takes a newly created instance as it comes from
// construction and makes its own first reference, which is the reference that a 4.7 create
// callback hands over. Every other object gets the caller's reference at once. The base is
// known by the class's registered parent, which for every class of the add-on is the engine
// class its create callback constructs.
thread_local void *g_instance_base_tag = nullptr;

GDExtensionObjectPtr construct_object3(GDExtensionConstStringNamePtr p_classname) {
	GDExtensionObjectPtr object = g_engine.classdb_construct_object2(p_classname);
	if (!object || !is_ref_counted(object)) {
		return object;
	}
	if (g_instance_base_tag && g_engine.classdb_get_class_tag(p_classname) == g_instance_base_tag) {
		g_instance_base_tag = nullptr;
		return object;
	}
	// The first reference of a new object replaces its initial count, so the count stays 1
	// and belongs to the caller.
	call_bool(g_init_ref, object);
	return object;
}

// ---------------------------------------------------------------------------------------
// Class registration

// What the shim keeps of one registered class: the add-on's callbacks that take the class
// userdata, which the shim replaces with this record.
struct ShimClass {
	std::string name;
	void *addon_userdata = nullptr;
	void *base_tag = nullptr;
	GDExtensionClassCreateInstance3 create = nullptr;
	GDExtensionClassFreeInstance free = nullptr;
	GDExtensionClassRecreateInstance recreate = nullptr;
	GDExtensionClassGetVirtual2 get_virtual = nullptr;
	GDExtensionClassGetVirtualCallData2 get_virtual_call_data = nullptr;
};

std::vector<std::unique_ptr<ShimClass>> g_classes;

ShimClass &record(void *p_class_userdata) {
	return *static_cast<ShimClass *>(p_class_userdata);
}

GDExtensionObjectPtr create_instance(void *p_class_userdata, GDExtensionBool p_notify_postinitialize) {
	ShimClass &cls = record(p_class_userdata);
	void *outer = g_instance_base_tag;
	g_instance_base_tag = cls.base_tag;
	GDExtensionObjectPtr object = cls.create(cls.addon_userdata, p_notify_postinitialize);
	g_instance_base_tag = outer;
	return object;
}

void free_instance(void *p_class_userdata, GDExtensionClassInstancePtr p_instance) {
	ShimClass &cls = record(p_class_userdata);
	cls.free(cls.addon_userdata, p_instance);
}

GDExtensionClassInstancePtr recreate_instance(void *p_class_userdata, GDExtensionObjectPtr p_object) {
	ShimClass &cls = record(p_class_userdata);
	return cls.recreate(cls.addon_userdata, p_object);
}

void trace_virtual(const ShimClass &p_cls, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	if (tracing()) {
		std::printf(
				"realengine shim: get_virtual %s %s %u\n", p_cls.name.c_str(), utf8_of_name(p_name).c_str(), p_hash);
		std::fflush(stdout);
	}
}

GDExtensionClassCallVirtual get_virtual(void *p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	ShimClass &cls = record(p_class_userdata);
	trace_virtual(cls, p_name, p_hash);
	return cls.get_virtual(cls.addon_userdata, p_name, p_hash);
}

void *get_virtual_call_data(void *p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	ShimClass &cls = record(p_class_userdata);
	trace_virtual(cls, p_name, p_hash);
	return cls.get_virtual_call_data(cls.addon_userdata, p_name, p_hash);
}

// An internal class a test names in CORVANE_REALENGINE_EXPOSE (a comma-separated list) is
// registered as exposed, so that the test's script can instantiate it; nothing else about
// the class changes.
bool exposed_for_tests(const std::string &p_class) {
	const char *list = std::getenv("CORVANE_REALENGINE_EXPOSE");
	if (!list) {
		return false;
	}
	std::string_view rest(list);
	while (!rest.empty()) {
		const size_t comma = rest.find(',');
		if (rest.substr(0, comma) == p_class) {
			return true;
		}
		rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
	}
	return false;
}

// The two creation records have the same fields in the same order; only the create
// callback's contract differs (a 4.7 one hands over one reference), which create_instance
// bridges.
void register_extension_class6(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name,
		GDExtensionConstStringNamePtr p_parent_class_name, const GDExtensionClassCreationInfo6 *p_info) {
	auto cls = std::make_unique<ShimClass>();
	cls->name = utf8_of_name(p_class_name);
	cls->addon_userdata = p_info->class_userdata;
	cls->base_tag = g_engine.classdb_get_class_tag(p_parent_class_name);
	cls->create = p_info->create_instance_func;
	cls->free = p_info->free_instance_func;
	cls->recreate = p_info->recreate_instance_func;
	cls->get_virtual = p_info->get_virtual_func;
	cls->get_virtual_call_data = p_info->get_virtual_call_data_func;

	GDExtensionClassCreationInfo5 info{};
	info.is_virtual = p_info->is_virtual;
	info.is_abstract = p_info->is_abstract;
	info.is_exposed = p_info->is_exposed || exposed_for_tests(cls->name);
	info.is_runtime = p_info->is_runtime;
	info.icon_path = p_info->icon_path;
	info.set_func = p_info->set_func;
	info.get_func = p_info->get_func;
	info.get_property_list_func = p_info->get_property_list_func;
	info.free_property_list_func = p_info->free_property_list_func;
	info.property_can_revert_func = p_info->property_can_revert_func;
	info.property_get_revert_func = p_info->property_get_revert_func;
	info.validate_property_func = p_info->validate_property_func;
	info.notification_func = p_info->notification_func;
	info.to_string_func = p_info->to_string_func;
	info.reference_func = p_info->reference_func;
	info.unreference_func = p_info->unreference_func;
	info.create_instance_func = cls->create ? create_instance : nullptr;
	info.free_instance_func = cls->free ? free_instance : nullptr;
	info.recreate_instance_func = cls->recreate ? recreate_instance : nullptr;
	info.get_virtual_func = cls->get_virtual ? get_virtual : nullptr;
	info.get_virtual_call_data_func = cls->get_virtual_call_data ? get_virtual_call_data : nullptr;
	info.call_virtual_with_data_func = p_info->call_virtual_with_data_func;
	info.class_userdata = cls.get();

	g_engine.classdb_register_extension_class5(p_library, p_class_name, p_parent_class_name, &info);
	g_classes.push_back(std::move(cls));
}

// ---------------------------------------------------------------------------------------
// Variant type names

GDExtensionVariantType variant_get_type_by_name(GDExtensionConstStringPtr p_type_name) {
	static const std::vector<std::string> NAMES = [] {
		std::vector<std::string> names;
		for (int type = 0; type < GDEXTENSION_VARIANT_TYPE_VARIANT_MAX; ++type) {
			StringStorage name;
			g_engine.variant_get_type_name(static_cast<GDExtensionVariantType>(type), name.ptr());
			names.push_back(utf8_of_string(name.ptr()));
			destroy_string(name);
		}
		return names;
	}();
	const std::string wanted = utf8_of_string(p_type_name);
	for (size_t type = 0; type < NAMES.size(); ++type) {
		if (NAMES[type] == wanted) {
			return static_cast<GDExtensionVariantType>(type);
		}
	}
	return GDEXTENSION_VARIANT_TYPE_VARIANT_MAX;
}

// ---------------------------------------------------------------------------------------
// Version

constexpr uint32_t REPORTED_MAJOR = 4;
constexpr uint32_t REPORTED_MINOR = 7;
constexpr uint32_t REPORTED_PATCH = 0;

std::string g_version_text;

const char *reported_version_text(const char *p_engine_text) {
	g_version_text = "Godot Engine v4.7.0 (the real-engine shim over " +
			std::string(p_engine_text ? p_engine_text : "an unnamed engine") + ")";
	return g_version_text.c_str();
}

void godot_version2(GDExtensionGodotVersion2 *r_version) {
	g_engine.get_godot_version2(r_version);
	r_version->major = REPORTED_MAJOR;
	r_version->minor = REPORTED_MINOR;
	r_version->patch = REPORTED_PATCH;
	r_version->hex = (REPORTED_MAJOR << 16) | (REPORTED_MINOR << 8) | REPORTED_PATCH;
	r_version->string = reported_version_text(r_version->string);
}

void godot_version(GDExtensionGodotVersion *r_version) {
	g_engine.get_godot_version(r_version);
	r_version->major = REPORTED_MAJOR;
	r_version->minor = REPORTED_MINOR;
	r_version->patch = REPORTED_PATCH;
	r_version->string = reported_version_text(r_version->string);
}

template <typename F>
GDExtensionInterfaceFunctionPtr as_interface_function(F p_function) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(p_function);
}

} // namespace

bool bind_engine(GDExtensionInterfaceGetProcAddress p_engine, std::string *r_missing) {
	EngineFunctions table;
	table.get_proc_address = p_engine;
	std::string missing;
#define REALENGINE_ENGINE_LOOKUP(field, name, type)                                                                    \
	table.field = reinterpret_cast<type>(p_engine(name));                                                              \
	if (!table.field) {                                                                                                \
		missing += missing.empty() ? name : std::string(", ") + name;                                                  \
	}
	REALENGINE_ENGINE_FUNCTIONS(REALENGINE_ENGINE_LOOKUP)
#undef REALENGINE_ENGINE_LOOKUP
	if (!missing.empty()) {
		*r_missing = missing;
		return false;
	}
	g_engine = table;
	return true;
}

GDExtensionInterfaceFunctionPtr lookup_for_addon(const char *p_name) {
	static const std::pair<std::string_view, GDExtensionInterfaceFunctionPtr> OWN[] = {
		{ "classdb_register_extension_class6", as_interface_function(register_extension_class6) },
		{ "classdb_construct_object3", as_interface_function(construct_object3) },
		{ "variant_get_type_by_name", as_interface_function(variant_get_type_by_name) },
		{ "get_godot_version2", as_interface_function(godot_version2) },
		{ "get_godot_version", as_interface_function(godot_version) },
	};
	const std::string_view name(p_name ? p_name : "");
	for (const auto &[own_name, function] : OWN) {
		if (own_name == name) {
			return function;
		}
	}
	return g_engine.get_proc_address(p_name);
}

namespace {

bool reference_mismatch(const char *p_what, const char *p_step, int64_t p_count, int64_t p_expected) {
	report_error(std::string(p_what) + " breaks the 4.7 reference contract: " + p_step + " the reference count is " +
			std::to_string(p_count) + ", expected " + std::to_string(p_expected));
	return false;
}

// Objects constructed by classdb_construct_object3.
bool check_construction() {
	auto mismatch = [](const char *p_step, int64_t p_count, int64_t p_expected) {
		return reference_mismatch("classdb_construct_object3", p_step, p_count, p_expected);
	};
	const EngineName ref_counted("RefCounted");
	GDExtensionObjectPtr object = construct_object3(ref_counted.ptr());
	if (!object) {
		report_error("classdb_construct_object3 made no RefCounted");
		return false;
	}
	if (int64_t count = reference_count(object); count != 1) {
		return mismatch("after construction", count, 1);
	}
	// The engine takes a reference of its own when it wraps the object in a Variant.
	alignas(8) uint8_t variant[24] = {};
	g_engine.get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_OBJECT)(variant, &object);
	const int64_t shared = reference_count(object);
	g_engine.variant_destroy(variant);
	if (shared != 2) {
		// The engine's release of its reference may have freed the object: touch it no more.
		return mismatch("while the engine holds a reference too", shared, 2);
	}
	if (int64_t count = reference_count(object); count != 1) {
		return mismatch("after the engine released its reference", count, 1);
	}
	if (!call_bool(g_unreference, object)) {
		report_error("classdb_construct_object3 breaks the 4.7 reference contract: releasing the caller's "
					 "reference does not release the object");
		return false;
	}
	g_engine.object_destroy(object);
	return true;
}

// A reference-counted class registered through the shim, whose create callback keeps the
// 4.7 contract: the engine makes an instance, holds it through one reference only, and
// frees it when that reference goes. The engine makes instances of exposed classes only.
// The class stays registered until release_compat(): an engine early in its start-up
// cannot unregister a class yet.
constexpr const char *PROBE_CLASS = "RealengineShimProbe";
int g_probe_instances = 0;
int g_probe_frees = 0;
GDExtensionClassLibraryPtr g_probe_library = nullptr;

GDExtensionObjectPtr probe_create(void *, GDExtensionBool) {
	const EngineName base("RefCounted");
	const EngineName name(PROBE_CLASS);
	GDExtensionObjectPtr object = construct_object3(base.ptr());
	g_engine.object_set_instance(object, name.ptr(), &g_probe_instances);
	++g_probe_instances;
	return object;
}

void probe_free(void *, GDExtensionClassInstancePtr) {
	++g_probe_frees;
}

// A reloadable extension may register only classes that can be re-created on a reload.
GDExtensionClassInstancePtr probe_recreate(void *, GDExtensionObjectPtr) {
	return &g_probe_instances;
}

bool check_instances(GDExtensionClassLibraryPtr p_library) {
	auto mismatch = [](const char *p_step, int64_t p_count, int64_t p_expected) {
		return reference_mismatch("an instance made through a 4.7 create callback", p_step, p_count, p_expected);
	};
	const EngineName name(PROBE_CLASS);
	const EngineName base("RefCounted");
	GDExtensionClassCreationInfo6 info{};
	info.is_exposed = 1;
	info.create_instance_func = probe_create;
	info.free_instance_func = probe_free;
	info.recreate_instance_func = probe_recreate;
	register_extension_class6(p_library, name.ptr(), base.ptr(), &info);
	g_probe_library = p_library;
	g_probe_instances = 0;
	g_probe_frees = 0;
	bool ok = true;
	// The engine's own construction: the class's create callback through the shim's bridge.
	GDExtensionObjectPtr object = g_engine.classdb_construct_object2(name.ptr());
	if (!object || g_probe_instances != 1) {
		report_error(std::string("the engine made no ") + PROBE_CLASS + " through the create callback");
		ok = false;
	} else {
		alignas(8) uint8_t variant[24] = {};
		g_engine.get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_OBJECT)(variant, &object);
		const int64_t held = reference_count(object);
		g_engine.variant_destroy(variant);
		if (held != 1) {
			ok = mismatch("while the engine holds it", held, 1);
			// Give back the reference too many, so that the class can go.
			if (held > 1 && g_probe_frees == 0 && call_bool(g_unreference, object)) {
				g_engine.object_destroy(object);
			}
		} else if (g_probe_frees != 1) {
			report_error("an instance made through a 4.7 create callback outlives the engine's only reference");
			ok = false;
		}
	}
	return ok;
}

} // namespace

bool check_reference_contract(GDExtensionClassLibraryPtr p_library) {
	const bool constructed = check_construction();
	return check_instances(p_library) && constructed;
}

void report_error(const std::string &p_message) {
	const std::string line = "realengine shim: " + p_message;
	if (g_engine.print_error) {
		g_engine.print_error(line.c_str(), __func__, __FILE__, __LINE__, false);
	} else {
		std::fprintf(stderr, "ERROR: %s\n", line.c_str());
	}
}

bool tracing() {
	static const bool TRACING = std::getenv("CORVANE_REALENGINE_TRACE") != nullptr;
	return TRACING;
}

void release_compat() {
	if (g_probe_library) {
		const EngineName name(PROBE_CLASS);
		g_engine.classdb_unregister_extension_class(g_probe_library, name.ptr());
		g_probe_library = nullptr;
	}
	g_classes.clear();
	g_ref_counted_tag = nullptr;
	g_init_ref.bind = nullptr;
	g_unreference.bind = nullptr;
	g_get_reference_count.bind = nullptr;
}

} // namespace realengine
