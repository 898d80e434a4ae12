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
	explicit Instance(GDExtensionObjectPtr owner) : owner_(owner) {}
	virtual ~Instance() = default;
	Instance(const Instance &) = delete;
	Instance &operator=(const Instance &) = delete;

	GDExtensionObjectPtr owner() const { return owner_; }
	bool being_destroyed() const { return destroying_; }

private:
	friend class InstanceUse;
	friend void free_instance(void *, GDExtensionClassInstancePtr);
	GDExtensionObjectPtr owner_;
	int shared_uses_ = 0;
	int exclusive_depth_ = 0;
	bool destroying_ = false;
};

enum class Use {
	Shared,
	Exclusive,
	// Exclusive, and allowed inside an exclusive use already running on this instance: the
	// engine delivers notifications synchronously from inside the engine calls our bodies make.
	ExclusiveReentrant,
};

// Takes a use of an instance for a scope; `ok()` is false when the use was refused.
class InstanceUse {
public:
	InstanceUse(Instance &instance, Use use);
	~InstanceUse();
	InstanceUse(const InstanceUse &) = delete;
	InstanceUse &operator=(const InstanceUse &) = delete;
	bool ok() const { return ok_; }

private:
	Instance &instance_;
	Use use_;
	bool ok_ = false;
};

// A converted argument or a result: what the bodies of our methods see.
using Value = std::variant<std::monostate, bool, int64_t, double, String, Variant>;

// Outcome of a body: a value, or the reason the call failed.
struct CallOutcome {
	Value value;
	std::optional<std::string> error;

	static CallOutcome ok(Value v = {}) { return { std::move(v), std::nullopt }; }
	static CallOutcome fail(std::string reason) { return { {}, std::move(reason) }; }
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
	Instance *(*construct)(GDExtensionObjectPtr owner);
	// The class's notification handler, when it has one.
	void (*notification)(Instance &, int32_t what) = nullptr;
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
bool register_class(const ClassDef &def);
void unregister_class(const ClassDef &def);

void report_call_failure(const char *class_name, const char *method, const std::string &reason);

// Runs the body of a virtual method with exclusive use of the instance; a refused use is
// printed with the class name and the name the virtual carries for error lines. Entry
// points are captureless lambdas calling this.
template <typename T, typename Body>
void run_virtual(GDExtensionClassInstancePtr p_instance, const char *error_name, Body &&body) {
	T &self = *static_cast<T *>(static_cast<Instance *>(p_instance));
	InstanceUse use(self, Use::Exclusive);
	if (!use.ok()) {
		report_call_failure(T::CLASS_NAME, error_name, "the instance is already in use");
		return;
	}
	body(self);
}

// Text of a Variant type for messages ("int", "String", ...).
const char *variant_type_name(GDExtensionVariantType type);

// Converts one Variant argument strictly to the declared type; the reason on failure.
std::optional<std::string> convert_variant_argument(
		GDExtensionConstVariantPtr arg, const ArgInfo &info, Value *r_value);
// Reads one pointer-call argument of the declared type; the reason on failure.
std::optional<std::string> convert_ptr_argument(GDExtensionConstTypePtr arg, const ArgInfo &info, Value *r_value);

} // namespace godot
