// A tiny GDExtension written against the C interface only, for the stand-in's own tests.
// It registers "Probe" (a Node) with two properties, a few methods, a signal, virtuals and
// a notification handler, and "ProbePlugin" (an EditorPlugin) at the Editor level. Every
// callback it receives is appended to a list of events that a test reads back through
// the method "events".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gdextension_interface.h"

namespace {

// Set by setup from the engine's lookup function; fn calls it, so fn must not run before an entry
// point has called setup.
GDExtensionInterfaceGetProcAddress gpa = nullptr;
// Token handed over by the engine; every registration and unregistration passes it back.
GDExtensionClassLibraryPtr library = nullptr;
// Each entry point sets this just before setup copies it into the initialization struct.
GDExtensionInitializationLevel minimum_level = GDEXTENSION_INITIALIZATION_SCENE;

// Casts the untyped pointer returned by the engine's lookup to the function type T. Nothing checks
// that the name and T agree.
template <class T>
T fn(const char *p_name) {
	return reinterpret_cast<T>(gpa(p_name));
}

// Table filled by setup; every helper and callback below calls through it, so none of them may run
// before a successful entry point.
struct Api {
	GDExtensionInterfaceStringNameNewWithUtf8Chars string_name_new;
	GDExtensionInterfaceStringNewWithUtf8Chars string_new;
	GDExtensionInterfaceStringToUtf8Chars string_to_utf8;
	GDExtensionInterfaceVariantGetPtrDestructor get_destructor;
	GDExtensionInterfaceGetVariantFromTypeConstructor from_type;
	GDExtensionInterfaceGetVariantToTypeConstructor to_type;
	GDExtensionInterfaceVariantGetType variant_type;
	GDExtensionInterfaceClassdbConstructObject3 construct_object;
	GDExtensionInterfaceObjectSetInstance set_instance;
	GDExtensionInterfaceObjectGetInstanceId get_instance_id;
	GDExtensionInterfaceClassdbGetMethodBind get_method_bind;
	GDExtensionInterfaceObjectMethodBindPtrcall ptrcall;
	GDExtensionInterfaceClassdbRegisterExtensionClass6 register_class;
	GDExtensionInterfaceClassdbRegisterExtensionClassMethod register_method;
	GDExtensionInterfaceClassdbRegisterExtensionClassProperty register_property;
	GDExtensionInterfaceClassdbRegisterExtensionClassSignal register_signal;
	GDExtensionInterfaceClassdbUnregisterExtensionClass unregister_class;
	GDExtensionInterfaceEditorAddPlugin add_plugin;
	GDExtensionInterfaceEditorRemovePlugin remove_plugin;
	GDExtensionInterfacePrintError print_error;
} api;

// One list for the whole library rather than one per Probe. Every instance's events method returns
// this list and clear_events empties it, and Core deinitialisation empties it too, so the next
// load starts blank.
std::vector<std::string> events;

// Owns a StringName held in 8 aligned bytes, built from UTF-8 text and destroyed through the
// engine's StringName destructor. Copying is deleted so the destructor runs once per construction.
struct Name {
	alignas(8) unsigned char data[8];
	explicit Name(const char *p_s) { api.string_name_new(data, p_s); }
	~Name() { api.get_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(data); }
	Name(const Name &) = delete;
	void *ptr() { return data; }
};

// Same as Name but for a String. data is passed directly wherever the engine expects a String
// pointer.
struct Str {
	alignas(8) unsigned char data[8];
	explicit Str(const char *p_s) { api.string_new(data, p_s); }
	~Str() { api.get_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(data); }
	Str(const Str &) = delete;
};

// Asks for the UTF-8 length first with a null buffer, then fills a string of exactly that size.
std::string utf8_of_string(const void *p_s) {
	GDExtensionInt n = api.string_to_utf8(p_s, nullptr, 0);
	std::string out(static_cast<size_t>(n), '\0');
	api.string_to_utf8(p_s, out.data(), n);
	return out;
}

// Builds a StringName from the text and treats the two as equal when their 8 bytes match.
bool same_name(const void *p_sn, const char *p_text) {
	Name n(p_text);
	return std::memcmp(p_sn, n.data, 8) == 0;
}

// Data attached to each engine object of the class; value starts at 7 and flag starts at true.
struct Probe {
	GDExtensionObjectPtr object;
	int64_t value = 7;
	bool flag = true;
};

void record(std::string p_e) {
	events.push_back(std::move(p_e));
}

// --- Probe callbacks ---------------------------------------------------------------------

GDExtensionObjectPtr probe_create(void *, GDExtensionBool p_notify) {
	// Builds a plain Node, then attaches a new Probe to it under the class name Probe. The Probe
	// is later deleted by probe_free.
	Name node("Node");
	GDExtensionObjectPtr o = api.construct_object(node.ptr());
	auto *p = new Probe{ o };
	Name cls("Probe");
	api.set_instance(o, cls.ptr(), p);
	record("create notify=" + std::to_string(int(p_notify)));
	// When asked to notify, the function calls Object.notification(0, false) on the new object
	// through a pointer call, so the probe's own handler logs n0 right after the creation event.
	if (p_notify) {
		Name object("Object"), notification("notification");
		GDExtensionMethodBindPtr mb = api.get_method_bind(object.ptr(), notification.ptr(), 4023243586);
		int64_t what = 0;
		uint8_t reversed = 0;
		// A pointer call takes an array of pointers to raw values: an int64 for what and a byte
		// for the bool. There is no return value.
		const void *args[] = { &what, &reversed };
		api.ptrcall(mb, o, args, nullptr);
	}
	return o;
}

// Deletes the Probe attached at creation. ProbePlugin uses this function too, so freeing either
// class logs "free".
void probe_free(void *, GDExtensionClassInstancePtr p_inst) {
	record("free");
	delete static_cast<Probe *>(p_inst);
}

// Logs n, then the number, then r if reversed; for example, what 1 reversed gives "n1r".
void probe_notification(GDExtensionClassInstancePtr, int32_t p_what, GDExtensionBool p_reversed) {
	record("n" + std::to_string(p_what) + (p_reversed ? "r" : ""));
}

void v_ready(GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
	record("_ready");
}
void v_enter(GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
	record("_enter_tree");
}
void v_exit(GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
	record("_exit_tree");
}
// The first argument points at a double. std::to_string prints six decimals and the result is cut
// to five characters, so 0.25 becomes "0.250" and 12.5 becomes "12.50".
void v_process(GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
	double delta;
	std::memcpy(&delta, p_args[0], sizeof delta);
	record("_process " + std::to_string(delta).substr(0, 5));
}

struct VirtualEntry {
	const char *name;
	uint32_t hash;
	GDExtensionClassCallVirtual fn;
};
// Each virtual name is paired with the only hash the probe accepts for it.
const VirtualEntry K_VIRTUALS[] = {
	{ "_ready", 3218959716u, v_ready },
	{ "_enter_tree", 3218959716u, v_enter },
	{ "_exit_tree", 3218959716u, v_exit },
	{ "_process", 373806689u, v_process },
};

// Logs each lookup of a known name with the hash it was asked with, even when that hash is
// refused. Unknown names return null without a log entry, and the object tests count these lines.
GDExtensionClassCallVirtual probe_get_virtual(void *, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	for (const VirtualEntry &v : K_VIRTUALS) {
		if (same_name(p_name, v.name)) {
			record(std::string("get_virtual ") + v.name + " " + std::to_string(p_hash));
			return p_hash == v.hash ? v.fn : nullptr;
		}
	}
	return nullptr;
}

// --- Probe methods -----------------------------------------------------------------------

enum MethodId { GET_VALUE, SET_VALUE, GET_FLAG, SET_FLAG, RECORD, EVENTS, CLEAR, FAIL };

// Writes p_v into the result Variant through the engine's constructor from an int64.
void write_int_variant(GDExtensionVariantPtr p_r, int64_t p_v) {
	api.from_type(GDEXTENSION_VARIANT_TYPE_INT)(p_r, &p_v);
}

// Joins the events with ';' and no trailing separator, so an empty list gives an empty string.
std::string joined_events() {
	std::string s;
	for (const std::string &e : events) {
		s += (s.empty() ? "" : ";") + e;
	}
	return s;
}

// The userdata holds the MethodId given at registration. SET_VALUE, SET_FLAG and RECORD take one
// argument and the others take none. On a mismatch only error and expected are set and the result
// is not written; for example, get_value called with one argument gives too many arguments with
// expected 0.
void method_call(void *p_ud, GDExtensionClassInstancePtr p_inst, const GDExtensionConstVariantPtr *p_args,
		GDExtensionInt p_argc, GDExtensionVariantPtr p_r, GDExtensionCallError *p_err) {
	auto *p = static_cast<Probe *>(p_inst);
	auto id = static_cast<MethodId>(reinterpret_cast<intptr_t>(p_ud));
	const GDExtensionInt expected = (id == SET_VALUE || id == SET_FLAG || id == RECORD) ? 1 : 0;
	if (p_argc != expected) {
		p_err->error = p_argc < expected ? GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS :
										   GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		p_err->expected = static_cast<int32_t>(expected);
		return;
	}
	// Success is set before any case runs, so only failing cases overwrite it.
	p_err->error = GDEXTENSION_CALL_OK;
	if (id == FAIL) {
		// A code of the extension's own, outside the enum: written as the integer it is.
		int32_t code = 1337;
		std::memcpy(&p_err->error, &code, sizeof code);
		return;
	}
	switch (id) {
		case GET_VALUE:
			write_int_variant(p_r, p->value);
			break;
		case SET_VALUE:
			// Only an INT Variant is accepted; anything else is refused as an invalid argument
			// rather than converted.
			if (api.variant_type(p_args[0]) != GDEXTENSION_VARIANT_TYPE_INT) {
				p_err->error = GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT;
				p_err->expected = GDEXTENSION_VARIANT_TYPE_INT;
				return;
			}
			api.to_type(GDEXTENSION_VARIANT_TYPE_INT)(&p->value, const_cast<void *>(p_args[0]));
			break;
		case GET_FLAG: {
			uint8_t b = p->flag;
			api.from_type(GDEXTENSION_VARIANT_TYPE_BOOL)(p_r, &b);
			break;
		}
		case SET_FLAG: {
			uint8_t b = 0;
			api.to_type(GDEXTENSION_VARIANT_TYPE_BOOL)(&b, const_cast<void *>(p_args[0]));
			p->flag = b;
			break;
		}
		case RECORD: {
			// The argument is converted into a local String, which has to be destroyed here after
			// its text is logged.
			alignas(8) unsigned char s[8];
			api.to_type(GDEXTENSION_VARIANT_TYPE_STRING)(s, const_cast<void *>(p_args[0]));
			record("record " + utf8_of_string(s));
			api.get_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(s);
			break;
		}
		case EVENTS: {
			// Str builds a temporary String from the joined text, the result Variant is made from
			// it, and Str's destructor then frees the temporary.
			Str s(joined_events().c_str());
			api.from_type(GDEXTENSION_VARIANT_TYPE_STRING)(p_r, s.data);
			break;
		}
		case CLEAR:
			events.clear();
			break;
		case FAIL:
			break;
	}
}

// Pointer calls do no argument checks. Arguments and result point at raw values whose types must
// match the registration: an int64 for value, a byte for flag, and a String for record and events.
void method_ptrcall(
		void *p_ud, GDExtensionClassInstancePtr p_inst, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr p_r) {
	auto *p = static_cast<Probe *>(p_inst);
	switch (static_cast<MethodId>(reinterpret_cast<intptr_t>(p_ud))) {
		case GET_VALUE:
			*static_cast<int64_t *>(p_r) = p->value;
			break;
		case SET_VALUE:
			p->value = *static_cast<const int64_t *>(p_args[0]);
			break;
		case GET_FLAG:
			*static_cast<uint8_t *>(p_r) = p->flag;
			break;
		case SET_FLAG:
			// Any nonzero byte counts as true.
			p->flag = *static_cast<const uint8_t *>(p_args[0]) != 0;
			break;
		case RECORD:
			// Reads the String argument directly and tags the event so it can be told apart from
			// the Variant path.
			record("record " + utf8_of_string(p_args[0]) + " (ptrcall)");
			break;
		case EVENTS: {
			// r holds an initialised String: replace it.
			api.get_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(p_r);
			api.string_new(p_r, joined_events().c_str());
			break;
		}
		case CLEAR:
			events.clear();
			break;
		case FAIL:
			break;
	}
}

// Fills a property info with an empty class name, hint 0, an empty hint string and usage 6. Only
// pointers are stored, so the given Name and Str objects must outlive the registration call.
GDExtensionPropertyInfo prop(GDExtensionVariantType p_type, Name &p_name, Name &p_empty_name, Str &p_empty) {
	return GDExtensionPropertyInfo{ p_type, p_name.ptr(), p_empty_name.ptr(), 0, p_empty.data, 6 };
}

// Registers a method with at most one argument, of the same type as the return. RECORD's argument
// is called tag and every other argument is called value. The info points at locals that end when
// this returns.
void register_method(const char *p_name, MethodId p_id, bool p_has_return, GDExtensionVariantType p_type,
		GDExtensionClassMethodArgumentMetadata p_meta, uint32_t p_flags, int p_argc) {
	Name cls("Probe"), n(p_name), arg_name(p_id == RECORD ? "tag" : "value"), empty_name("");
	Str empty("");
	GDExtensionPropertyInfo ret = prop(p_type, n, empty_name, empty);
	GDExtensionPropertyInfo arg = prop(p_type, arg_name, empty_name, empty);
	GDExtensionClassMethodArgumentMetadata arg_meta = p_meta;
	GDExtensionClassMethodInfo info{};
	info.name = n.ptr();
	// The method id travels as a pointer-sized integer and is cast back in both call paths.
	info.method_userdata = reinterpret_cast<void *>(static_cast<intptr_t>(p_id));
	info.call_func = method_call;
	info.ptrcall_func = method_ptrcall;
	info.method_flags = p_flags;
	info.has_return_value = p_has_return;
	info.return_value_info = p_has_return ? &ret : nullptr;
	// The return metadata reuses the argument metadata, and is NONE when there is no return value.
	info.return_value_metadata = p_has_return ? p_meta : GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	info.argument_count = static_cast<uint32_t>(p_argc);
	// With no arguments, both argument arrays are passed as null.
	info.arguments_info = p_argc ? &arg : nullptr;
	info.arguments_metadata = p_argc ? &arg_meta : nullptr;
	api.register_method(library, cls.ptr(), &info);
}

// Registers the class first, then its methods, then the signal and properties, so every property
// names accessors that already exist. The loader test checks this order in the trace.
void register_probe() {
	Name cls("Probe"), base("Node");
	GDExtensionClassCreationInfo6 info{};
	info.is_exposed = true;
	info.notification_func = probe_notification;
	info.create_instance_func = probe_create;
	info.free_instance_func = probe_free;
	info.get_virtual_func = probe_get_virtual;
	api.register_class(library, cls.ptr(), base.ptr(), &info);
	// Getters and events are registered as const.
	constexpr uint32_t K_CONST = GDEXTENSION_METHOD_FLAG_NORMAL | GDEXTENSION_METHOD_FLAG_CONST;
	register_method("get_value", GET_VALUE, true, GDEXTENSION_VARIANT_TYPE_INT,
			GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64, K_CONST, 0);
	register_method("set_value", SET_VALUE, false, GDEXTENSION_VARIANT_TYPE_INT,
			GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64, GDEXTENSION_METHOD_FLAG_NORMAL, 1);
	register_method("get_flag", GET_FLAG, true, GDEXTENSION_VARIANT_TYPE_BOOL,
			GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, K_CONST, 0);
	register_method("set_flag", SET_FLAG, false, GDEXTENSION_VARIANT_TYPE_BOOL,
			GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, GDEXTENSION_METHOD_FLAG_NORMAL, 1);
	register_method("record", RECORD, false, GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE,
			GDEXTENSION_METHOD_FLAG_NORMAL, 1);
	register_method("events", EVENTS, true, GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE,
			K_CONST, 0);
	register_method("fail", FAIL, true, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE,
			GDEXTENSION_METHOD_FLAG_NORMAL, 0);
	register_method("clear_events", CLEAR, false, GDEXTENSION_VARIANT_TYPE_NIL,
			GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, GDEXTENSION_METHOD_FLAG_NORMAL, 0);

	Name signal("fired"), value("value"), empty_name(""), hint_name("Low,High"), value_prop("value"), flag_prop("flag");
	Str empty(""), hint("0,100");
	GDExtensionPropertyInfo arg = prop(GDEXTENSION_VARIANT_TYPE_INT, value, empty_name, empty);
	api.register_signal(library, cls.ptr(), signal.ptr(), &arg, 1);

	// Built by hand rather than with prop so that it can carry a hint and a hint string, which the
	// object tests read back.
	GDExtensionPropertyInfo p1{ GDEXTENSION_VARIANT_TYPE_INT, value_prop.ptr(), empty_name.ptr(), 1, hint.data, 6 };
	Name set_value("set_value"), get_value("get_value"), set_flag("set_flag"), get_flag("get_flag"),
			missing("set_missing");
	// The setter comes before the getter.
	api.register_property(library, cls.ptr(), &p1, set_value.ptr(), get_value.ptr());
	GDExtensionPropertyInfo p2 = prop(GDEXTENSION_VARIANT_TYPE_BOOL, flag_prop, empty_name, empty);
	api.register_property(library, cls.ptr(), &p2, set_flag.ptr(), get_flag.ptr());
	// A property whose setter does not exist: the engine refuses it.
	Name broken("broken");
	GDExtensionPropertyInfo p3 = prop(GDEXTENSION_VARIANT_TYPE_INT, broken, empty_name, empty);
	api.register_property(library, cls.ptr(), &p3, missing.ptr(), get_value.ptr());
}

// Attaches a Probe to an EditorPlugin object under the name ProbePlugin. It ignores the notify
// flag and logs nothing on creation.
GDExtensionObjectPtr plugin_create(void *, GDExtensionBool) {
	Name base("EditorPlugin"), cls("ProbePlugin");
	GDExtensionObjectPtr o = api.construct_object(base.ptr());
	api.set_instance(o, cls.ptr(), new Probe{ o });
	return o;
}

// The class is registered unexposed and is added as an editor plugin in the same step.
void register_plugin() {
	Name cls("ProbePlugin"), base("EditorPlugin");
	GDExtensionClassCreationInfo6 info{};
	info.is_exposed = false;
	info.create_instance_func = plugin_create;
	info.free_instance_func = probe_free;
	api.register_class(library, cls.ptr(), base.ptr(), &info);
	api.add_plugin(cls.ptr());
}

// Probe is registered at Scene and ProbePlugin at Editor; every other level does nothing.
void initialize(void *, GDExtensionInitializationLevel p_level) {
	if (p_level == GDEXTENSION_INITIALIZATION_SCENE) {
		register_probe();
	}
	if (p_level == GDEXTENSION_INITIALIZATION_EDITOR) {
		register_plugin();
	}
}

// At Editor, the plugin is removed before its class is unregistered, the order the loader test
// expects. Core clears the shared event list.
void deinitialize(void *, GDExtensionInitializationLevel p_level) {
	if (p_level == GDEXTENSION_INITIALIZATION_EDITOR) {
		Name cls("ProbePlugin");
		api.remove_plugin(cls.ptr());
		api.unregister_class(library, cls.ptr());
	}
	if (p_level == GDEXTENSION_INITIALIZATION_SCENE) {
		Name cls("Probe");
		api.unregister_class(library, cls.ptr());
	}
	if (p_level == GDEXTENSION_INITIALIZATION_CORE) {
		events.clear();
	}
}

// Looks up every engine function the probe calls, then fills the initialization struct with the
// minimum level chosen by the entry point and this file's callbacks.
GDExtensionBool setup(
		GDExtensionInterfaceGetProcAddress p_p, GDExtensionClassLibraryPtr p_lib, GDExtensionInitialization *p_init) {
	gpa = p_p;
	library = p_lib;
	api.string_name_new = fn<GDExtensionInterfaceStringNameNewWithUtf8Chars>("string_name_new_with_utf8_chars");
	api.string_new = fn<GDExtensionInterfaceStringNewWithUtf8Chars>("string_new_with_utf8_chars");
	api.string_to_utf8 = fn<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
	api.get_destructor = fn<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor");
	api.from_type = fn<GDExtensionInterfaceGetVariantFromTypeConstructor>("get_variant_from_type_constructor");
	api.to_type = fn<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	api.variant_type = fn<GDExtensionInterfaceVariantGetType>("variant_get_type");
	api.construct_object = fn<GDExtensionInterfaceClassdbConstructObject3>("classdb_construct_object3");
	api.set_instance = fn<GDExtensionInterfaceObjectSetInstance>("object_set_instance");
	api.get_instance_id = fn<GDExtensionInterfaceObjectGetInstanceId>("object_get_instance_id");
	api.get_method_bind = fn<GDExtensionInterfaceClassdbGetMethodBind>("classdb_get_method_bind");
	api.ptrcall = fn<GDExtensionInterfaceObjectMethodBindPtrcall>("object_method_bind_ptrcall");
	api.register_class = fn<GDExtensionInterfaceClassdbRegisterExtensionClass6>("classdb_register_extension_class6");
	api.register_method =
			fn<GDExtensionInterfaceClassdbRegisterExtensionClassMethod>("classdb_register_extension_class_method");
	api.register_property =
			fn<GDExtensionInterfaceClassdbRegisterExtensionClassProperty>("classdb_register_extension_class_property");
	api.register_signal =
			fn<GDExtensionInterfaceClassdbRegisterExtensionClassSignal>("classdb_register_extension_class_signal");
	api.unregister_class =
			fn<GDExtensionInterfaceClassdbUnregisterExtensionClass>("classdb_unregister_extension_class");
	api.add_plugin = fn<GDExtensionInterfaceEditorAddPlugin>("editor_add_plugin");
	api.remove_plugin = fn<GDExtensionInterfaceEditorRemovePlugin>("editor_remove_plugin");
	api.print_error = fn<GDExtensionInterfacePrintError>("print_error");
	p_init->minimum_initialization_level = minimum_level;
	p_init->userdata = nullptr;
	p_init->initialize = initialize;
	p_init->deinitialize = deinitialize;
	return true;
}

} // namespace

extern "C" {

// Entry point with a Scene minimum.
__attribute__((visibility("default"))) GDExtensionBool probe_init(
		GDExtensionInterfaceGetProcAddress p_p, GDExtensionClassLibraryPtr p_lib, GDExtensionInitialization *p_init) {
	minimum_level = GDEXTENSION_INITIALIZATION_SCENE;
	return setup(p_p, p_lib, p_init);
}

// Entry point with a Core minimum, which makes the engine start at Core even on a reload.
__attribute__((visibility("default"))) GDExtensionBool probe_init_core(
		GDExtensionInterfaceGetProcAddress p_p, GDExtensionClassLibraryPtr p_lib, GDExtensionInitialization *p_init) {
	minimum_level = GDEXTENSION_INITIALIZATION_CORE;
	return setup(p_p, p_lib, p_init);
}

// Returns false without touching the struct; the loader test expects the load to fail with an
// error saying the entry returned an error.
__attribute__((visibility("default"))) GDExtensionBool probe_init_fail(
		GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *) {
	return false;
}
}
