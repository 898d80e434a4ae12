// Registration of the add-on's classes with the engine's class database, and the call
// boundary of their methods: argument count and strict conversion, shared or exclusive use
// of the instance, and the error line and code of a failed call.
//
// Threads: the engine may call any entry point from any thread (a node processed in a thread
// group, a script thread calling a method, an object made or freed in a thread). Off the main
// thread an entry point touches no engine object and runs no body: a method call fails with
// its error line (and code 1337 for a Variant call); a virtual or notification does nothing,
// with one error line for the first such call of an instance; creating or re-creating an
// instance is refused (no object, no instance); freeing hands the instance to the main
// thread, which destroys it at the next main-loop frame (see main_loop_callbacks); get_virtual
// makes no engine call and answers alike on every thread. Log lines go through the engine's
// error printing, which any thread may use.
// Ownership: the engine owns the objects; each object owns its instance, which the free
// callback destroys. Class definitions are static and outlive the registration.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gdextension_interface.h"
#include "godot/builtins.h"
#include "godot/engine_method.h"
#include "godot/variant.h"
#include "result.h"

namespace godot {

// The call error code a failed call into one of our methods reports.
inline constexpr int32_t CALL_ERROR_FAILED = 1337;

// Every instance of a class of ours derives from this. It knows its engine object and
// tracks who uses it: any number of shared uses, or one exclusive use.
class Instance {
public:
	explicit Instance(GDExtensionObjectPtr p_owner) : owner(p_owner) {}
	virtual ~Instance() = default;
	Instance(const Instance &) = delete;
	Instance &operator=(const Instance &) = delete;

	// The engine object; null in an instance whose object was freed off the main thread and
	// which waits there to be destroyed: its destructor must not reach the object.
	GDExtensionObjectPtr get_owner() const { return owner; }
	bool being_destroyed() const { return destroying; }

private:
	friend class InstanceUse;
	friend struct InstanceAccess;
	GDExtensionObjectPtr owner;
	int shared_uses = 0;
	int exclusive_depth = 0;
	bool destroying = false;
	// Set by the first virtual or notification refused off the main thread, so that a
	// node processed on a thread reports once, not once a frame.
	std::atomic<bool> off_thread_reported{ false };
	// The next instance waiting to be destroyed on the main thread.
	Instance *next_released = nullptr;
};

enum class Use {
	SHARED,
	EXCLUSIVE,
	// Exclusive, and allowed inside an exclusive use already running on this instance: the
	// engine delivers notifications synchronously from inside the engine calls our bodies make.
	EXCLUSIVE_REENTRANT,
};

// Takes a use of an instance for a scope; `ok()` is false when the use was refused.
class InstanceUse {
public:
	InstanceUse(Instance &p_instance, Use p_use);
	~InstanceUse();
	InstanceUse(const InstanceUse &) = delete;
	InstanceUse &operator=(const InstanceUse &) = delete;
	bool ok() const { return granted; }

private:
	Instance &instance;
	Use use;
	bool granted = false;
};

// A converted argument or a result: what the bodies of our methods see.
using Value = std::variant<std::monostate, bool, int64_t, double, String, Variant>;

// Outcome of a body: a value, or the reason the call failed. `CallOutcome::ok(value)` and
// `CallOutcome::fail(reason)` make one.
using CallOutcome = corvane::Result<Value, std::string>;

// PropertyHint values (the engine's global enum) used for properties and editor settings.
inline constexpr uint32_t PROPERTY_HINT_RANGE = 1;
inline constexpr uint32_t PROPERTY_HINT_ENUM = 2;
inline constexpr uint32_t PROPERTY_HINT_PLACEHOLDER_TEXT = 20;

struct ArgInfo {
	GDExtensionVariantType type = GDEXTENSION_VARIANT_TYPE_NIL;
	GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	const char *name = "";
	// Hint and hint string of the argument or property (NONE and empty for all arguments).
	uint32_t hint = 0;
	const char *hint_string = "";
	uint32_t usage = 6; // PROPERTY_USAGE_DEFAULT
};

using MethodBody = std::function<CallOutcome(Instance &, std::span<Value>)>;

struct MethodDef {
	const char *name;
	uint32_t flags; // GDExtensionClassMethodFlags
	std::vector<ArgInfo> args;
	std::optional<ArgInfo> result;
	MethodBody body;

	bool is_const() const { return (flags & GDEXTENSION_METHOD_FLAG_CONST) != 0; }
};

struct SignalDef {
	const char *name;
	std::vector<ArgInfo> args;
};

struct PropertyDef {
	ArgInfo info; // name, type, hint, hint string and usage of the property
	MethodDef getter;
	MethodDef setter;
};

struct VirtualDef {
	const char *name;
	uint32_t hash;
	GDExtensionClassCallVirtual entry;
};

struct ClassDef {
	const char *name;
	const char *base;
	Level level;
	bool exposed;
	bool editor_plugin;
	bool reference_counted;
	// Builds the instance for a new or reloaded engine object.
	Instance *(*construct)(GDExtensionObjectPtr p_owner);
	// The class's notification handler, when it has one.
	void (*notification)(Instance &, int32_t p_what) = nullptr;
	std::vector<MethodDef> methods;
	std::vector<SignalDef> signals;
	std::vector<PropertyDef> properties;
	std::vector<VirtualDef> virtuals;

	// The class's engine name and its base class's, interned on first use and kept until
	// shutdown; the names of its virtuals (in the order of `virtuals`), interned when the
	// class is registered.
	const StringName &engine_name() const;
	const StringName &base_name() const;
	void release_engine_name() const; // releases all three
	mutable std::optional<StringName> interned_name;
	mutable std::optional<StringName> interned_base;
	mutable std::vector<StringName> interned_virtuals;
};

// Registers one class (record, methods, signals, properties); false when the engine has no
// class tag for it afterwards, after printing why.
bool register_class(const ClassDef &p_def);
void unregister_class(const ClassDef &p_def);

void report_call_failure(const char *p_class_name, const char *p_method, const std::string &p_reason);

// A new engine object of one of our classes, built as the engine builds one (our instance
// attached, post-initialised). The caller owns it until it hands it to the tree.
GDExtensionObjectPtr create_object(const ClassDef &p_cls);
// Our instance behind an object of the class; null for null or an object of another class.
Instance *instance_of(GDExtensionObjectPtr p_object, const ClassDef &p_cls);
// Whether a virtual may run on this instance now: not without an instance, not off the main
// thread (reported once per instance), not while the instance is being destroyed.
bool admit_virtual(GDExtensionClassInstancePtr p_instance, const char *p_class_name, const char *p_error_name);

// Runs the body of a virtual method with exclusive use of the instance; a refused use is
// printed with the class name and the name the virtual carries for error lines. Entry
// points are captureless lambdas calling this.
template <typename T, typename Body>
void run_virtual(GDExtensionClassInstancePtr p_instance, const char *p_error_name, Body &&p_body) {
	if (!admit_virtual(p_instance, T::CLASS_NAME, p_error_name)) {
		return;
	}
	T &self = *static_cast<T *>(static_cast<Instance *>(p_instance));
	InstanceUse use(self, Use::EXCLUSIVE);
	if (!use.ok()) {
		report_call_failure(T::CLASS_NAME, p_error_name, "the instance is already in use");
		return;
	}
	p_body(self);
}

// The main-loop callbacks of the binding layer, for register_main_loop_callbacks: the frame
// and shutdown callbacks destroy the instances whose objects were freed off the main thread.
GDExtensionMainLoopCallbacks main_loop_callbacks();
// Destroys, on the main thread, the instances handed over by frees off the main thread.
void destroy_released_instances();

// Text of a Variant type for messages ("int", "String", ...).
const char *variant_type_name(GDExtensionVariantType p_type);

// Converts one Variant argument strictly to the declared type; the reason on failure.
std::optional<std::string> convert_variant_argument(
		GDExtensionConstVariantPtr p_arg, const ArgInfo &p_info, Value *r_value);
// Reads one pointer-call argument of the declared type; the reason on failure.
std::optional<std::string> convert_ptr_argument(GDExtensionConstTypePtr p_arg, const ArgInfo &p_info, Value *r_value);

} // namespace godot
