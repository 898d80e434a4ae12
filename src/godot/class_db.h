// Registration of the add-on's classes with the engine's class database, and the call
// boundary of their methods: argument count and strict conversion, shared or exclusive use
// of the instance, and the error line and code of a failed call.
#pragma once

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

	GDExtensionObjectPtr get_owner() const { return owner; }
	bool being_destroyed() const { return destroying; }

private:
	friend class InstanceUse;
	friend void free_instance(void *, GDExtensionClassInstancePtr);
	GDExtensionObjectPtr owner;
	int shared_uses = 0;
	int exclusive_depth = 0;
	bool destroying = false;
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

// Outcome of a body: a value, or the reason the call failed.
struct CallOutcome {
	Value value;
	std::optional<std::string> error;

	static CallOutcome ok(Value p_v = {}) { return { std::move(p_v), std::nullopt }; }
	static CallOutcome fail(std::string p_reason) { return { {}, std::move(p_reason) }; }
};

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

	// The class's engine name, interned on first use and kept until shutdown.
	const StringName &engine_name() const;
	void release_engine_name() const;
	mutable std::optional<StringName> interned_name;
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

// Runs the body of a virtual method with exclusive use of the instance; a refused use is
// printed with the class name and the name the virtual carries for error lines. Entry
// points are captureless lambdas calling this.
template <typename T, typename Body>
void run_virtual(GDExtensionClassInstancePtr p_instance, const char *p_error_name, Body &&p_body) {
	T &self = *static_cast<T *>(static_cast<Instance *>(p_instance));
	InstanceUse use(self, Use::EXCLUSIVE);
	if (!use.ok()) {
		report_call_failure(T::CLASS_NAME, p_error_name, "the instance is already in use");
		return;
	}
	p_body(self);
}

// Text of a Variant type for messages ("int", "String", ...).
const char *variant_type_name(GDExtensionVariantType p_type);

// Converts one Variant argument strictly to the declared type; the reason on failure.
std::optional<std::string> convert_variant_argument(
		GDExtensionConstVariantPtr p_arg, const ArgInfo &p_info, Value *r_value);
// Reads one pointer-call argument of the declared type; the reason on failure.
std::optional<std::string> convert_ptr_argument(GDExtensionConstTypePtr p_arg, const ArgInfo &p_info, Value *r_value);

} // namespace godot
