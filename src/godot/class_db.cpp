/*
 * Connects the add-on's ClassDef definitions (methods, signals, properties, virtuals, a
 * notification handler) to the engine's class database. register_class gives the engine creation
 * callbacks, then registers each member; each method goes through a MethodBinding whose address
 * the engine keeps as userdata. Engine calls arrive at method_call or method_ptrcall. These check
 * the thread, convert every argument into a Value with its integer width checked, take the
 * instance through InstanceUse and write the result back. Instances freed on other threads are
 * queued lock-free and deleted later on the main thread by destroy_released_instances.
 */
#include "godot/class_db.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "godot/interface.h"
#include "godot/log.h"

namespace godot {

// ---------------------------------------------------------------------------------------
// Use of an instance

InstanceUse::InstanceUse(Instance &p_instance, Use p_use) : instance(p_instance), use(p_use) {
	// SHARED uses are counted and refused while any exclusive use is held. EXCLUSIVE needs no use
	// of either kind. EXCLUSIVE_REENTRANT also stacks on an exclusive use: a notification raised
	// inside a non-const method body gets depth 2.
	switch (p_use) {
		case Use::SHARED:
			granted = p_instance.exclusive_depth == 0;
			if (granted) {
				++p_instance.shared_uses;
			}
			break;
		case Use::EXCLUSIVE:
			granted = p_instance.exclusive_depth == 0 && p_instance.shared_uses == 0;
			if (granted) {
				++p_instance.exclusive_depth;
			}
			break;
		case Use::EXCLUSIVE_REENTRANT:
			granted = p_instance.shared_uses == 0;
			if (granted) {
				++p_instance.exclusive_depth;
			}
			break;
	}
}

InstanceUse::~InstanceUse() {
	// A refused use changed no counter, so it has nothing to undo.
	if (!granted) {
		return;
	}
	if (use == Use::SHARED) {
		--instance.shared_uses;
	} else {
		--instance.exclusive_depth;
	}
}

// ---------------------------------------------------------------------------------------
// Argument conversion

const char *variant_type_name(GDExtensionVariantType p_type) {
	// Indexed by the variant type's numeric value, so the order must follow the engine's enum.
	// Anything outside the table reads "unknown".
	static const char *const NAMES[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2",
		"Rect2i", "Vector3", "Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis",
		"Transform3D", "Projection", "Color", "StringName", "NodePath", "RID", "Object", "Callable", "Signal",
		"Dictionary", "Array", "PackedByteArray", "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array",
		"PackedFloat64Array", "PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray",
		"PackedVector4Array" };
	const int index = static_cast<int>(p_type);
	if (index < 0 || index >= static_cast<int>(std::size(NAMES))) {
		return "unknown";
	}
	return NAMES[index];
}

namespace {

struct IntRange {
	int64_t min;
	uint64_t max; // unsigned, so that the whole 64-bit range fits
	const char *what;
};

// Anything other than the listed metadata, including none, gets the full signed 64-bit range.
IntRange int_range(GDExtensionClassMethodArgumentMetadata p_metadata) {
	switch (p_metadata) {
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT8:
			return { INT8_MIN, INT8_MAX, "a signed 8-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT16:
			return { INT16_MIN, INT16_MAX, "a signed 16-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32:
			return { INT32_MIN, INT32_MAX, "a signed 32-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT8:
			return { 0, UINT8_MAX, "an unsigned 8-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT16:
			return { 0, UINT16_MAX, "an unsigned 16-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT32:
			return { 0, UINT32_MAX, "an unsigned 32-bit integer" };
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT64:
			return { 0, UINT64_MAX, "an unsigned 64-bit integer" };
		default:
			return { INT64_MIN, static_cast<uint64_t>(INT64_MAX), "a 64-bit integer" };
	}
}

std::optional<std::string> check_int_width(int64_t p_value, const ArgInfo &p_info) {
	const IntRange range = int_range(p_info.metadata);
	// Negative values are only tested against min, since max is unsigned. Non-negative ones are
	// compared as unsigned. E.g. 300 with UINT8 metadata fails 300 <= 255, and -1 with UINT64
	// fails -1 >= 0.
	const bool fits = p_value >= range.min && (p_value < 0 || static_cast<uint64_t>(p_value) <= range.max);
	if (fits) {
		return std::nullopt;
	}
	return "value " + std::to_string(p_value) + " does not fit " + range.what;
}

// Stores an integer argument that fits the declared width.
std::optional<std::string> store_int(int64_t p_value, const ArgInfo &p_info, Value *r_value) {
	if (auto error = check_int_width(p_value, p_info)) {
		return error;
	}
	*r_value = p_value;
	return std::nullopt;
}

std::string argument_reason(int p_index, const ArgInfo &p_info, const std::string &p_cause) {
	// Gives e.g. "argument 1 (int): value 300 does not fit an unsigned 8-bit integer".
	return "argument " + std::to_string(p_index) + " (" + variant_type_name(p_info.type) + "): " + p_cause;
}

// Reads a variant already known to hold the declared type.
std::optional<std::string> read_variant(const Variant &p_v, const ArgInfo &p_info, Value *r_value) {
	// Only bool, int, float and String are unpacked, and int still passes the width check. Any
	// other declared type is stored as the Variant itself.
	switch (p_info.type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL:
			*r_value = p_v.as_bool();
			return std::nullopt;
		case GDEXTENSION_VARIANT_TYPE_INT:
			return store_int(p_v.as_int(), p_info, r_value);
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
			*r_value = p_v.as_float();
			return std::nullopt;
		case GDEXTENSION_VARIANT_TYPE_STRING:
			*r_value = p_v.as_string();
			return std::nullopt;
		default:
			*r_value = p_v;
			return std::nullopt;
	}
}

} // namespace

std::optional<std::string> convert_variant_argument(
		GDExtensionConstVariantPtr p_arg, const ArgInfo &p_info, Value *r_value) {
	// Parameters declared as Variant take anything; their bodies test what they got.
	if (p_info.type == GDEXTENSION_VARIANT_TYPE_NIL) {
		*r_value = Variant::copy_of(p_arg);
		return std::nullopt;
	}
	// An exact type match needs only reading, no conversion.
	const GDExtensionVariantType given = gdi().variant_get_type(p_arg);
	if (given == p_info.type) {
		return read_variant(Variant::copy_of(p_arg), p_info, r_value);
	}
	// Strict convertibility is asked first, so a refused pair yields a message naming both types
	// without constructing anything.
	if (!gdi().variant_can_convert_strict(given, p_info.type)) {
		return std::string("cannot convert ") + variant_type_name(given) + " to " + variant_type_name(p_info.type);
	}
	// The default Variant is destroyed first because variant_construct writes fresh storage into
	// it.
	Variant converted;
	gdi().variant_destroy(converted.ptr());
	GDExtensionCallError error{};
	GDExtensionConstVariantPtr args[1] = { p_arg };
	gdi().variant_construct(p_info.type, converted.ptr(), args, 1, &error);
	// Both the call error and the resulting type are checked, so a construction that reports
	// success yet yields another type still fails.
	if (error.error != GDEXTENSION_CALL_OK || converted.type() != p_info.type) {
		return std::string("the engine could not convert ") + variant_type_name(given) + " to " +
				variant_type_name(p_info.type);
	}
	return read_variant(converted, p_info, r_value);
}

// Pointer calls pass raw values: bool as GDExtensionBool, int as int64_t, float as double, and a
// Variant for NIL (Variant) parameters. Other declared types are refused, so methods taking them
// work only through method_call.
std::optional<std::string> convert_ptr_argument(GDExtensionConstTypePtr p_arg, const ArgInfo &p_info, Value *r_value) {
	switch (p_info.type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL:
			*r_value = *static_cast<const GDExtensionBool *>(p_arg) != 0;
			return std::nullopt;
		case GDEXTENSION_VARIANT_TYPE_INT:
			return store_int(*static_cast<const int64_t *>(p_arg), p_info, r_value);
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
			*r_value = *static_cast<const double *>(p_arg);
			return std::nullopt;
		case GDEXTENSION_VARIANT_TYPE_STRING:
			*r_value = *static_cast<const String *>(p_arg);
			return std::nullopt;
		case GDEXTENSION_VARIANT_TYPE_NIL:
			*r_value = Variant::copy_of(p_arg);
			return std::nullopt;
		default:
			return std::string("pointer calls with ") + variant_type_name(p_info.type) + " arguments are not supported";
	}
}

void report_call_failure(const char *p_class_name, const char *p_method, const std::string &p_reason) {
	// p_method also goes to log_error as the function name, along with this file and line.
	log_error(std::string("function call failed: ") + p_class_name + "::" + p_method + "(): " + p_reason, p_method,
			__FILE__, __LINE__);
}

// ---------------------------------------------------------------------------------------
// Method entry points

namespace {

// The userdata the engine hands back on each call: which class and which method definition to run.
struct MethodBinding {
	const ClassDef *cls;
	const MethodDef *method;
};

// monostate, the value of a body that returns nothing, becomes a nil Variant. Every other
// alternative goes through Variant's own constructor.
Variant value_to_variant(const Value &p_value) {
	return std::visit(
			[](const auto &p_v) -> Variant {
				using T = std::decay_t<decltype(p_v)>;
				if constexpr (std::is_same_v<T, std::monostate>) {
					return Variant();
				} else {
					return Variant(p_v);
				}
			},
			p_value);
}

// A null r_ret means no result is wanted. The cases mirror convert_ptr_argument. The body must
// return the alternative matching the declared type, or std::get throws.
void write_ptr_result(const Value &p_value, const ArgInfo &p_info, GDExtensionTypePtr r_ret) {
	if (!r_ret) {
		return;
	}
	switch (p_info.type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL:
			*static_cast<GDExtensionBool *>(r_ret) = std::get<bool>(p_value) ? 1 : 0;
			break;
		case GDEXTENSION_VARIANT_TYPE_INT:
			*static_cast<int64_t *>(r_ret) = std::get<int64_t>(p_value);
			break;
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
			*static_cast<double *>(r_ret) = std::get<double>(p_value);
			break;
		case GDEXTENSION_VARIANT_TYPE_STRING:
			*static_cast<String *>(r_ret) = std::get<String>(p_value);
			break;
		default:
			*static_cast<Variant *>(r_ret) = value_to_variant(p_value);
			break;
	}
}

// The failure code lies outside the engine's enum of call errors, so it is written as the
// plain 32-bit integer the field holds rather than through the enum type.
void set_call_error(GDExtensionCallError *r_error, int32_t p_code) {
	static_assert(sizeof(r_error->error) == sizeof(int32_t));
	std::memcpy(&r_error->error, &p_code, sizeof(p_code));
	// argument and expected are zeroed because the reason is logged by report_call_failure, not
	// encoded here.
	r_error->argument = 0;
	r_error->expected = 0;
}

std::string count_reason(size_t p_expected, size_t p_given) {
	// E.g. count_reason(1, 2) gives "function has 1 parameter, but received 2 arguments".
	return "function has " + std::to_string(p_expected) + " parameter" + (p_expected == 1 ? "" : "s") +
			", but received " + std::to_string(p_given) + " argument" + (p_given == 1 ? "" : "s");
}

// Runs the body with the instance in the use the method asks for.
CallOutcome run_body(const MethodDef &p_method, Instance &p_instance, std::span<Value> p_args) {
	// Const methods share the instance with other const calls. Any other method needs it alone, so
	// a non-const call made while any use is held is refused, not nested.
	InstanceUse use(p_instance, p_method.is_const() ? Use::SHARED : Use::EXCLUSIVE);
	if (!use.ok()) {
		return CallOutcome::fail("the instance is already in use");
	}
	return p_method.body(p_instance, p_args);
}

constexpr const char *OFF_MAIN_THREAD = "called off the engine's main thread";

// The converted arguments of one call: on the stack for the few that methods take, so that a
// call allocates nothing of its own.
class ArgumentValues {
public:
	explicit ArgumentValues(size_t p_count) {
		// Up to 8 values use the inline array, while e.g. 10 arguments spill to a vector of 10.
		// Either way, values views exactly p_count entries.
		if (p_count <= inline_values.size()) {
			values = std::span<Value>(inline_values.data(), p_count);
		} else {
			spilled.resize(p_count);
			values = spilled;
		}
	}
	std::span<Value> get() { return values; }

private:
	std::array<Value, 8> inline_values;
	std::vector<Value> spilled;
	std::span<Value> values;
};

void method_call(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
		const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count, GDExtensionVariantPtr r_return,
		GDExtensionCallError *r_error) {
	// The userdata is a MethodBinding from bind_method, which lives as long as the library.
	const auto &binding = *static_cast<const MethodBinding *>(p_method_userdata);
	const MethodDef &method = *binding.method;
	auto fail = [&](const std::string &p_reason) {
		report_call_failure(binding.cls->name, method.name, p_reason);
		set_call_error(r_error, CALL_ERROR_FAILED);
	};
	// First of all: off the main thread not even the arguments are looked at.
	if (!on_main_thread()) {
		fail(OFF_MAIN_THREAD);
		return;
	}
	// A negative count is reported as 0 received. The count must match exactly, since no default
	// arguments are registered.
	if (p_argument_count < 0 || static_cast<size_t>(p_argument_count) != method.args.size()) {
		fail(count_reason(method.args.size(), static_cast<size_t>(std::max<GDExtensionInt>(p_argument_count, 0))));
		return;
	}
	ArgumentValues storage(method.args.size());
	std::span<Value> args = storage.get();
	for (size_t i = 0; i < method.args.size(); ++i) {
		// Conversion stops at the first bad argument. Values already converted are released with
		// storage.
		if (auto error = convert_variant_argument(p_args[i], method.args[i], &args[i])) {
			fail(argument_reason(static_cast<int>(i), method.args[i], *error));
			return;
		}
	}
	// Checked only after the arguments. A refused re-creation can leave an object with no
	// instance.
	if (!p_instance) {
		fail("no instance");
		return;
	}
	CallOutcome outcome = run_body(method, *static_cast<Instance *>(p_instance), args);
	if (!outcome) {
		fail(outcome.error());
		return;
	}
	Variant result = value_to_variant(*outcome);
	// r_return holds a live Variant, so it is destroyed before the result is moved into its
	// storage.
	gdi().variant_destroy(r_return);
	result.move_into_uninitialized(r_return);
	// Only a full success reports OK. Every earlier exit went through fail with CALL_ERROR_FAILED.
	set_call_error(r_error, GDEXTENSION_CALL_OK);
}

// Follows method_call without the count check, since pointer calls carry no count. Failures are
// only logged, as there is no error out-parameter, and r_ret is then left untouched.
void method_ptrcall(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
		const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	const auto &binding = *static_cast<const MethodBinding *>(p_method_userdata);
	const MethodDef &method = *binding.method;
	if (!on_main_thread()) {
		report_call_failure(binding.cls->name, method.name, OFF_MAIN_THREAD);
		return;
	}
	ArgumentValues storage(method.args.size());
	std::span<Value> args = storage.get();
	for (size_t i = 0; i < method.args.size(); ++i) {
		if (auto error = convert_ptr_argument(p_args[i], method.args[i], &args[i])) {
			report_call_failure(
					binding.cls->name, method.name, argument_reason(static_cast<int>(i), method.args[i], *error));
			return;
		}
	}
	if (!p_instance) {
		report_call_failure(binding.cls->name, method.name, "no instance");
		return;
	}
	CallOutcome outcome = run_body(method, *static_cast<Instance *>(p_instance), args);
	if (!outcome) {
		report_call_failure(binding.cls->name, method.name, outcome.error());
		return;
	}
	// Methods without a declared result write nothing to r_ret.
	if (method.result) {
		write_ptr_result(*outcome, *method.result, r_ret);
	}
}

// Method bindings live as long as the library: the engine keeps their addresses.
std::vector<std::unique_ptr<MethodBinding>> &method_bindings() {
	// Function-local static, so it is built on first use whatever the order of static
	// initialisation.
	static std::vector<std::unique_ptr<MethodBinding>> bindings;
	return bindings;
}

// Returns the existing binding for a (class, method) pair, so registering one method twice gives
// the engine the same userdata. The search is linear.
const MethodBinding *bind_method(const ClassDef &p_cls, const MethodDef &p_method) {
	for (const auto &b : method_bindings()) {
		if (b->cls == &p_cls && b->method == &p_method) {
			return b.get();
		}
	}
	method_bindings().push_back(std::make_unique<MethodBinding>(MethodBinding{ &p_cls, &p_method }));
	return method_bindings().back().get();
}

// Property infos hold engine strings that must outlive the registration call.
struct PropertyInfoHolder {
	// The engine strings are members, so the pointers in info stay valid while the holder lives.
	// Copying is deleted because a copy's info would still point into the original.
	StringName name;
	StringName class_name;
	String hint_string;
	GDExtensionPropertyInfo info{};

	explicit PropertyInfoHolder(const ArgInfo &p_arg) :
		name(p_arg.name), class_name(""), hint_string(p_arg.hint_string) {
		info.type = p_arg.type;
		info.name = name.ptr();
		info.class_name = class_name.ptr();
		info.hint = p_arg.hint;
		info.hint_string = hint_string.ptr();
		info.usage = p_arg.usage;
	}
	PropertyInfoHolder(const PropertyInfoHolder &) = delete;
};

void register_method(const ClassDef &p_cls, const MethodDef &p_method) {
	const StringName name(p_method.name);
	// Holders live on the heap, so their addresses survive vector growth. arg_infos copies the
	// info structs, whose pointers still lead into those holders.
	std::vector<std::unique_ptr<PropertyInfoHolder>> arg_holders;
	std::vector<GDExtensionPropertyInfo> arg_infos;
	std::vector<GDExtensionClassMethodArgumentMetadata> arg_metadata;
	for (const ArgInfo &arg : p_method.args) {
		arg_holders.push_back(std::make_unique<PropertyInfoHolder>(arg));
		arg_infos.push_back(arg_holders.back()->info);
		arg_metadata.push_back(arg.metadata);
	}
	std::unique_ptr<PropertyInfoHolder> result;
	if (p_method.result) {
		ArgInfo r = *p_method.result;
		// The return value is registered without a name.
		r.name = "";
		result = std::make_unique<PropertyInfoHolder>(r);
	}
	GDExtensionClassMethodInfo info{};
	info.name = const_cast<GDExtensionStringNamePtr>(name.ptr());
	info.method_userdata = const_cast<MethodBinding *>(bind_method(p_cls, p_method));
	info.call_func = method_call;
	info.ptrcall_func = method_ptrcall;
	info.method_flags = p_method.flags;
	info.has_return_value = p_method.result ? 1 : 0;
	info.return_value_info = result ? &result->info : nullptr;
	info.return_value_metadata =
			p_method.result ? p_method.result->metadata : GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	info.argument_count = static_cast<uint32_t>(p_method.args.size());
	info.arguments_info = arg_infos.empty() ? nullptr : arg_infos.data();
	info.arguments_metadata = arg_metadata.empty() ? nullptr : arg_metadata.data();
	// No defaults are registered, which is why method_call demands the exact argument count.
	info.default_argument_count = 0;
	info.default_arguments = nullptr;
	// name, every holder and both info vectors are still alive for this call. They all die when
	// the function returns.
	gdi().classdb_register_extension_class_method(library(), p_cls.engine_name().ptr(), &info);
}

void register_signal(const ClassDef &p_cls, const SignalDef &p_signal) {
	const StringName name(p_signal.name);
	// Same holder pattern as register_method: the infos point into holders kept alive across the
	// registration call.
	std::vector<std::unique_ptr<PropertyInfoHolder>> holders;
	std::vector<GDExtensionPropertyInfo> infos;
	for (const ArgInfo &arg : p_signal.args) {
		holders.push_back(std::make_unique<PropertyInfoHolder>(arg));
		infos.push_back(holders.back()->info);
	}
	gdi().classdb_register_extension_class_signal(library(), p_cls.engine_name().ptr(), name.ptr(),
			infos.empty() ? nullptr : infos.data(), static_cast<GDExtensionInt>(infos.size()));
}

void register_property(const ClassDef &p_cls, const PropertyDef &p_property) {
	// Getter and setter are registered as ordinary methods first; the property then names them.
	register_method(p_cls, p_property.getter);
	register_method(p_cls, p_property.setter);
	PropertyInfoHolder holder(p_property.info);
	const StringName setter(p_property.setter.name);
	const StringName getter(p_property.getter.name);
	gdi().classdb_register_extension_class_property(
			library(), p_cls.engine_name().ptr(), &holder.info, setter.ptr(), getter.ptr());
}

// ---------------------------------------------------------------------------------------
// Class callbacks

GDExtensionBool binding_reference(void *, void *, GDExtensionBool) {
	return 1;
}

void *binding_create(void *, void *) {
	return nullptr;
}

void binding_free(void *, void *, void *) {}

// The instance itself serves as the binding, set in attach_instance. These callbacks create and
// free nothing, so the instance's lifetime stays with free_instance.
const GDExtensionInstanceBindingCallbacks BINDING_CALLBACKS = { binding_create, binding_free, binding_reference };

// Object.notification, looked up by name and hash. create_instance uses it to send the
// postinitialize notification.
EngineMethod object_notification("Object", "notification", 4023243586, Level::CORE);

} // namespace

// What the callbacks below may change of an instance.
struct InstanceAccess {
	static void mark_destroying(Instance &p_instance) { p_instance.destroying = true; }
	static void detach_owner(Instance &p_instance) { p_instance.owner = nullptr; }
	// True only for the first caller.
	static bool first_off_thread_report(Instance &p_instance) {
		// exchange returns the previous flag, so of any racing threads only one sees false and
		// reports.
		return !p_instance.off_thread_reported.exchange(true, std::memory_order_relaxed);
	}
	static Instance *&next_released(Instance &p_instance) { return p_instance.next_released; }
};

namespace {

void attach_instance(const ClassDef &p_cls, GDExtensionObjectPtr p_object, Instance *p_instance) {
	// The instance is set twice. It becomes the object's extension instance, which the engine
	// passes to callbacks, and the binding for this library, which instance_of reads back.
	gdi().object_set_instance(p_object, p_cls.engine_name().ptr(), p_instance);
	gdi().object_set_instance_binding(p_object, library(), p_instance, &BINDING_CALLBACKS);
}

// Making an object is refused off the main thread: the engine then has no object of the
// class (as for a class it cannot instantiate), and nothing of ours was touched.
GDExtensionObjectPtr create_instance(void *p_class_userdata, GDExtensionBool p_notify_postinitialize) {
	const ClassDef &cls = *static_cast<const ClassDef *>(p_class_userdata);
	if (!on_main_thread()) {
		CORVANE_LOG_ERROR(std::string("cannot create a ") + cls.name + " off the engine's main thread");
		return nullptr;
	}
	// The object is built as the engine base class and then given our instance. A null object or a
	// zero instance id aborts the process.
	GDExtensionObjectPtr object = gdi().classdb_construct_object3(cls.base_name().ptr());
	if (!object || gdi().object_get_instance_id(object) == 0) {
		std::fprintf(stderr, "[corvane] FATAL: the engine made no %s object for %s\n", cls.base, cls.name);
		std::abort();
	}
	attach_instance(cls, object, cls.construct(object));
	if (p_notify_postinitialize) {
		const int64_t what = 0; // NOTIFICATION_POSTINITIALIZE
		const GDExtensionBool reversed = 0;
		// Sent only when asked. create_object always asks.
		call_engine_void(object_notification, object, { &what, &reversed });
	}
	return object;
}

// Off the main thread the object keeps no instance; every entry point copes with that.
GDExtensionClassInstancePtr recreate_instance(void *p_class_userdata, GDExtensionObjectPtr p_object) {
	const ClassDef &cls = *static_cast<const ClassDef *>(p_class_userdata);
	if (!on_main_thread()) {
		CORVANE_LOG_ERROR(std::string("cannot re-create the ") + cls.name + " instance off the engine's main thread");
		return nullptr;
	}
	Instance *instance = cls.construct(p_object);
	// Attached exactly as in create_instance, but no postinitialize notification is sent.
	attach_instance(cls, p_object, instance);
	return instance;
}

// Reference changes need no action. The instance goes only through free_instance.
void reference_noop(GDExtensionClassInstancePtr) {}

// Instances whose objects were freed off the main thread, newest first. Pushed from any
// thread, taken whole by the main thread: no lock, and nothing is destroyed off the main
// thread, where an instance's destructor would reach engine objects.
std::atomic<Instance *> g_released{ nullptr };

void hand_to_main_thread(Instance &p_instance) {
	// A lock-free push: a failed compare_exchange reloads head, and the link is rewritten before
	// each retry. Release order publishes the link with the new head.
	Instance *head = g_released.load(std::memory_order_relaxed);
	do {
		InstanceAccess::next_released(p_instance) = head;
	} while (
			!g_released.compare_exchange_weak(head, &p_instance, std::memory_order_release, std::memory_order_relaxed));
}

// The mark is set before the instance goes, so that a notification the engine delivers while
// it goes (from inside its destructor) finds it and leaves it alone.
void free_instance(void *, GDExtensionClassInstancePtr p_instance) {
	auto *instance = static_cast<Instance *>(p_instance);
	if (!instance) {
		return;
	}
	InstanceAccess::mark_destroying(*instance);
	if (!on_main_thread()) {
		// The engine frees the object when this returns.
		InstanceAccess::detach_owner(*instance);
		// Queued instead of deleted; destroy_released_instances deletes it on the main thread.
		hand_to_main_thread(*instance);
		return;
	}
	// On the main thread the instance is deleted at once.
	delete instance;
}

void main_loop_nothing() {}

} // namespace

void destroy_released_instances() {
	if (!on_main_thread()) {
		return;
	}
	// Takes the whole list in one exchange. Acquire pairs with the pushers' release, so each
	// queued link is visible. Pushes after this wait for the next run.
	Instance *instance = g_released.exchange(nullptr, std::memory_order_acquire);
	while (instance) {
		// The link is read before delete, since it lives inside the instance.
		Instance *next = InstanceAccess::next_released(*instance);
		delete instance;
		instance = next;
	}
}

GDExtensionMainLoopCallbacks main_loop_callbacks() {
	// Startup does nothing. Shutdown and every frame drain the queue of instances released off the
	// main thread.
	return { main_loop_nothing, destroy_released_instances, destroy_released_instances };
}

GDExtensionObjectPtr create_object(const ClassDef &p_cls) {
	// Creation from our own code always sends postinitialize, and yields null off the main thread.
	return create_instance(const_cast<ClassDef *>(&p_cls), 1);
}

Instance *instance_of(GDExtensionObjectPtr p_object, const ClassDef &p_cls) {
	if (!p_object) {
		return nullptr;
	}
	// The tag check confirms the object is of our class, or derives from it, before its binding is
	// read as an Instance. An unregistered class has a null tag, so the result is null.
	void *tag = gdi().classdb_get_class_tag(p_cls.engine_name().ptr());
	if (!tag || !gdi().object_cast_to(p_object, tag)) {
		return nullptr;
	}
	// Our instance is the binding we installed when the object was built.
	return static_cast<Instance *>(gdi().object_get_instance_binding(p_object, library(), &BINDING_CALLBACKS));
}

namespace {

// Off the main thread a virtual or notification is dropped; the first of an instance says so.
void refuse_off_thread(Instance &p_instance, const char *p_class_name, const char *p_what) {
	if (InstanceAccess::first_off_thread_report(p_instance)) {
		log_error(std::string(p_class_name) + "::" + p_what + "() " + OFF_MAIN_THREAD +
						": ignored, as are the instance's later virtual calls and notifications from other threads",
				p_what, __FILE__, __LINE__);
	}
}

// Notification and get_virtual callbacks are per class: the engine gives get_virtual the
// class userdata but gives notifications only the instance, so each class's callback is
// stamped out from its index in a small table.
constexpr int MAX_CLASSES = 8;
// Slot i holds the class whose notifications NOTIFICATION_TABLE[i] forwards. Null slots are free.
const ClassDef *g_notified_classes[MAX_CLASSES] = {};

template <int INDEX>
void notification_for(GDExtensionClassInstancePtr p_instance, int32_t p_what, GDExtensionBool) {
	const ClassDef *cls = g_notified_classes[INDEX];
	auto *instance = static_cast<Instance *>(p_instance);
	// Nothing happens if the slot was never filled, the class has no handler, or the object has no
	// instance.
	if (!cls || !cls->notification || !instance) {
		return;
	}
	if (!on_main_thread()) {
		refuse_off_thread(*instance, cls->name, "notification");
		return;
	}
	// A notification arriving while free_instance is destroying the instance is dropped, since the
	// mark was set first.
	if (instance->being_destroyed()) {
		return;
	}
	// Reentrant, so a notification raised while a non-const method holds the instance still runs.
	// One raised during a const method's shared use is refused.
	InstanceUse use(*instance, Use::EXCLUSIVE_REENTRANT);
	if (!use.ok()) {
		report_call_failure(cls->name, "notification", "the instance is already in use");
		return;
	}
	cls->notification(*instance, p_what);
}

template <int... I>
constexpr std::array<GDExtensionClassNotification2, sizeof...(I)> make_notification_table(
		std::integer_sequence<int, I...>) {
	// Expands to { notification_for<0>, ..., notification_for<7> }.
	return { notification_for<I>... };
}

constexpr auto NOTIFICATION_TABLE = make_notification_table(std::make_integer_sequence<int, MAX_CLASSES>{});

GDExtensionClassNotification2 notification_callback_for(const ClassDef &p_cls) {
	for (int i = 0; i < MAX_CLASSES; ++i) {
		// Slots fill from the front, so a class already placed is found before any free slot. A
		// ninth class aborts.
		if (g_notified_classes[i] == &p_cls || !g_notified_classes[i]) {
			g_notified_classes[i] = &p_cls;
			return NOTIFICATION_TABLE[i];
		}
	}
	std::fprintf(stderr, "[corvane] FATAL: too many classes with notification handlers\n");
	std::abort();
}

// Matches the name against the names of the class's virtuals, interned at registration, and
// answers only when the hash matches too. It makes no engine call and reads nothing that
// changes, so it answers alike on every thread: the engine keeps the answer for the instance,
// and it must still hold once the calls come from the main thread again (the entry point
// itself refuses calls from other threads).
GDExtensionClassCallVirtual get_virtual(void *p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const ClassDef &cls = *static_cast<const ClassDef *>(p_class_userdata);
	// Both lists are read only up to the shorter one. After release_engine_name empties the
	// interned names, nothing matches.
	const size_t known = std::min(cls.virtuals.size(), cls.interned_virtuals.size());
	for (size_t i = 0; i < known; ++i) {
		if (cls.interned_virtuals[i].is_same(p_name)) {
			// A name found with a different hash returns null at once rather than searching on.
			return cls.virtuals[i].hash == p_hash ? cls.virtuals[i].entry : nullptr;
		}
	}
	return nullptr;
}

} // namespace

// Decides whether a virtual may run. It refuses with no instance, off the main thread (reported
// once per instance) and while the instance is being destroyed.
bool admit_virtual(GDExtensionClassInstancePtr p_instance, const char *p_class_name, const char *p_error_name) {
	auto *instance = static_cast<Instance *>(p_instance);
	// An object left without an instance (its re-creation was refused, and said so) gets its
	// virtuals every frame: they do nothing, quietly.
	if (!instance) {
		return false;
	}
	if (!on_main_thread()) {
		refuse_off_thread(*instance, p_class_name, p_error_name);
		return false;
	}
	return !instance->being_destroyed();
}

// ---------------------------------------------------------------------------------------
// Registration

const StringName &ClassDef::engine_name() const {
	// Made on first use and kept until release_engine_name. base_name does the same for the base
	// class.
	if (!interned_name) {
		interned_name.emplace(name);
	}
	return *interned_name;
}

const StringName &ClassDef::base_name() const {
	if (!interned_base) {
		interned_base.emplace(base);
	}
	return *interned_base;
}

// engine_name and base_name remake their names on next use. The virtual names come back only
// through register_class.
void ClassDef::release_engine_name() const {
	interned_name.reset();
	interned_base.reset();
	interned_virtuals.clear();
}

bool register_class(const ClassDef &p_cls) {
	GDExtensionClassCreationInfo6 info{};
	info.is_virtual = 0;
	info.is_abstract = 0;
	info.is_exposed = p_cls.exposed ? 1 : 0;
	info.is_runtime = 0; // every class of ours is a tool class
	info.icon_path = nullptr;
	// Only classes with a handler take a notification table slot.
	info.notification_func = p_cls.notification ? notification_callback_for(p_cls) : nullptr;
	// Reference-counted classes get no-op callbacks for reference changes.
	if (p_cls.reference_counted) {
		info.reference_func = reference_noop;
		info.unreference_func = reference_noop;
	}
	info.create_instance_func = create_instance;
	info.free_instance_func = free_instance;
	info.recreate_instance_func = recreate_instance;
	info.get_virtual_func = get_virtual;
	// Every creation and get_virtual callback casts this userdata back, so the ClassDef must
	// outlive the registration.
	info.class_userdata = const_cast<ClassDef *>(&p_cls);

	// The names get_virtual matches, made before the engine can ask.
	p_cls.interned_virtuals.clear();
	for (const VirtualDef &v : p_cls.virtuals) {
		p_cls.interned_virtuals.emplace_back(v.name);
	}
	gdi().classdb_register_extension_class6(library(), p_cls.engine_name().ptr(), p_cls.base_name().ptr(), &info);
	// A null class tag after registering signals failure. No method, signal or property is then
	// registered.
	if (!gdi().classdb_get_class_tag(p_cls.engine_name().ptr())) {
		CORVANE_LOG_ERROR(
				std::string("Failed to register class `") + p_cls.name + "`; check preceding Godot stderr messages.");
		return false;
	}
	// Methods come first, then signals, then properties, which register their getter and setter
	// again through bind_method's reuse.
	for (const MethodDef &method : p_cls.methods) {
		register_method(p_cls, method);
	}
	for (const SignalDef &signal : p_cls.signals) {
		register_signal(p_cls, signal);
	}
	for (const PropertyDef &property : p_cls.properties) {
		register_property(p_cls, property);
	}
	return true;
}

void unregister_class(const ClassDef &p_cls) {
	// Only the class is unregistered here. Its names are dropped separately by
	// release_engine_name.
	gdi().classdb_unregister_extension_class(library(), p_cls.engine_name().ptr());
}

} // namespace godot
