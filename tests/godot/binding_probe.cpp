/*
 * Defines the BindingProbe test class and keeps one global record of what happens to its
 * instances. make_probe_class builds the class description, and probe_class keeps it in a
 * function-local static. The constructor, destructor, notification handler, four methods and two
 * virtuals each write to g_record. Tests read it through probe_record and clear it with
 * reset_probe_record. Every probe shares that one record, so tests reset it after any setup they
 * do not want counted.
 */
#include "binding_probe.h"

#include "godot/engine_method.h"

namespace corvane_test {

namespace {

ProbeRecord g_record;

godot::EngineMethod object_notification("Object", "notification", 4023243586, godot::Level::CORE);

void send_notification(GDExtensionObjectPtr p_object, int64_t p_what) {
	// Object.notification takes the notification and a reversed flag, passed here as pointers in
	// that order; reversed is false.
	const GDExtensionBool reversed = 0;
	godot::call_engine_void(object_notification, p_object, { &p_what, &reversed });
}

struct Probe : godot::Instance {
	static constexpr const char *CLASS_NAME = "BindingProbe";

	explicit Probe(GDExtensionObjectPtr p_owner) : Instance(p_owner) {
		++g_record.constructed;
		// The cast goes to the Instance base before the pointer is stored, so last_instance holds
		// the address tests hand back as the class instance pointer to method callbacks.
		g_record.last_instance = static_cast<godot::Instance *>(this);
	}
	~Probe() override {
		++g_record.destroyed;
		g_record.destroyed_on = std::this_thread::get_id();
		// Tests free probes from another thread and expect no owner here, so the notification
		// below is sent only when the owner is still attached.
		g_record.had_owner_when_destroyed = get_owner() != nullptr;
		if (notify_when_destroyed && get_owner()) {
			send_notification(get_owner(), NOTIFICATION_SENT_WHILE_DESTROYED);
			g_record.destructor_sent_notification = true;
		}
	}

	int64_t value = 0;
	bool notify_when_destroyed = false;
};

Probe &probe(godot::Instance &p_instance) {
	// Valid only because construct creates every BindingProbe instance as a Probe.
	return static_cast<Probe &>(p_instance);
}

// Serves both as set_value's and notify_self's argument and as get_value's return info; the
// metadata says int32 while bodies read the value as int64_t.
const godot::ArgInfo INT32_ARG{ GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32,
	"value" };

godot::ClassDef make_probe_class() {
	godot::ClassDef cls{};
	cls.name = Probe::CLASS_NAME;
	cls.base = "Node";
	cls.level = godot::Level::SCENE;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr p_owner) -> godot::Instance * { return new Probe(p_owner); };
	// The handler ignores which instance it got and appends every notification, so the list mixes
	// all live probes.
	cls.notification = [](godot::Instance &, int32_t p_what) { g_record.notifications.push_back(p_what); };
	cls.methods = {
		godot::MethodDef{ "get_value", GDEXTENSION_METHOD_FLAG_NORMAL | GDEXTENSION_METHOD_FLAG_CONST, {}, INT32_ARG,
				[](godot::Instance &p_instance, std::span<godot::Value>) {
					++g_record.method_bodies;
					return godot::CallOutcome::ok(probe(p_instance).value);
				} },
		godot::MethodDef{ "set_value", GDEXTENSION_METHOD_FLAG_NORMAL, { INT32_ARG }, std::nullopt,
				[](godot::Instance &p_instance, std::span<godot::Value> p_args) {
					++g_record.method_bodies;
					// std::get on the argument requires it to hold an int64_t; any other
					// alternative throws std::bad_variant_access.
					probe(p_instance).value = std::get<int64_t>(p_args[0]);
					return godot::CallOutcome::ok();
				} },
		godot::MethodDef{ "notify_self", GDEXTENSION_METHOD_FLAG_NORMAL, { INT32_ARG }, std::nullopt,
				[](godot::Instance &p_instance, std::span<godot::Value> p_args) {
					++g_record.method_bodies;
					// The engine delivers this notification while the body is still running, so it
					// re-enters the same instance.
					send_notification(p_instance.get_owner(), std::get<int64_t>(p_args[0]));
					return godot::CallOutcome::ok();
				} },
		godot::MethodDef{ "notify_when_destroyed", GDEXTENSION_METHOD_FLAG_NORMAL, {}, std::nullopt,
				[](godot::Instance &p_instance, std::span<godot::Value>) {
					++g_record.method_bodies;
					probe(p_instance).notify_when_destroyed = true;
					return godot::CallOutcome::ok();
				} },
	};
	cls.virtuals = {
		{ "_ready", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					// The name passed to run_virtual is the one the binding's off-thread error
					// line shows, such as "BindingProbe::process()".
					godot::run_virtual<Probe>(p_p, "ready", [](Probe &) { ++g_record.ready_calls; });
				} },
		{ "_process", 373806689,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<Probe>(p_p, "process", [](Probe &) { ++g_record.process_calls; });
				} },
	};
	return cls;
}

} // namespace

ProbeRecord &probe_record() {
	return g_record;
}

void reset_probe_record() {
	// Replaces the whole record, last_instance and destroyed_on included.
	g_record = ProbeRecord{};
}

const godot::ClassDef &probe_class() {
	static const godot::ClassDef CLS = make_probe_class();
	return CLS;
}

} // namespace corvane_test
