// Interface functions that act on objects of an extension: class names, casts, instance
// bindings, custom callables, extension call errors, and the describe listing.
#include <gtest/gtest.h>

#include <sstream>

#include "describe.h"
#include "probe_fixture.h"
#include "variant.h"

namespace standin {
namespace {

using test::ProbeEngine;

template <class T>
T get(Engine &p_e, const char *p_name) {
	auto f = reinterpret_cast<T>(p_e.proc_address(p_name));
	EXPECT_NE(f, nullptr) << p_name;
	return f;
}

std::array<unsigned char, 8> name_of(Engine &p_e, const char *p_s) {
	std::array<unsigned char, 8> n{};
	get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(p_e, "string_name_new_with_utf8_chars")(n.data(), p_s);
	return n;
}

TEST(ExtensionInterface, ErrorCodesOutsideTheEnumPassThrough) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	CallError err;
	Value r = pe.engine.call(id, "fail", {}, &err, Value("kept"));
	EXPECT_EQ(err.error, 1337);
	EXPECT_EQ(r, Value("kept"));
}

TEST(ExtensionInterface, ClassNamesAndCasts) {
	ProbeEngine pe;
	Engine &e = pe.engine;
	ObjectId id = e.instantiate("Probe");
	GDExtensionObjectPtr o = get<GDExtensionInterfaceObjectGetInstanceFromId>(e, "object_get_instance_from_id")(id);
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(get<GDExtensionInterfaceObjectGetInstanceId>(e, "object_get_instance_id")(o), id);
	auto class_name = get<GDExtensionInterfaceObjectGetClassName>(e, "object_get_class_name");
	alignas(8) unsigned char n[8];
	// Another library sees the engine class; the one that registered Probe sees Probe.
	ASSERT_TRUE(class_name(o, reinterpret_cast<void *>(0x1234), n));
	EXPECT_EQ(rt::type_to_value(VariantType::STRING_NAME, n), Value(StringName{ "Node" }));
	ASSERT_TRUE(class_name(o, e.find_class("Probe")->library, n));
	EXPECT_EQ(rt::type_to_value(VariantType::STRING_NAME, n), Value(StringName{ "Probe" }));
	auto tag = get<GDExtensionInterfaceClassdbGetClassTag>(e, "classdb_get_class_tag");
	auto cast = get<GDExtensionInterfaceObjectCastTo>(e, "object_cast_to");
	auto node = name_of(e, "Node"), control = name_of(e, "Control"), probe = name_of(e, "Probe"),
		 none = name_of(e, "NoSuchClass");
	EXPECT_EQ(cast(o, tag(node.data())), o);
	EXPECT_EQ(cast(o, tag(probe.data())), o);
	EXPECT_EQ(cast(o, tag(control.data())), nullptr);
	EXPECT_EQ(tag(none.data()), nullptr);
	e.free(id);
	EXPECT_EQ(get<GDExtensionInterfaceObjectGetInstanceFromId>(e, "object_get_instance_from_id")(id), nullptr);
}

struct BindingLog {
	int created = 0, freed = 0;
	void *freed_binding = nullptr;
	const Engine *engine = nullptr; // when set: the trace length at the free
	size_t trace_at_free = 0;
};
BindingLog binding_log;

void *binding_create(void *, void *) {
	++binding_log.created;
	return &binding_log;
}
void binding_free(void *, void *, void *p_b) {
	++binding_log.freed;
	if (binding_log.engine) {
		binding_log.trace_at_free = binding_log.engine->trace().size();
	}
	binding_log.freed_binding = p_b;
}

TEST(ExtensionInterface, InstanceBindingsAreMadeOnceAndFreedWithTheObject) {
	binding_log = {};
	ProbeEngine pe;
	Engine &e = pe.engine;
	ObjectId id = e.instantiate("Node");
	GDExtensionObjectPtr o = get<GDExtensionInterfaceObjectGetInstanceFromId>(e, "object_get_instance_from_id")(id);
	auto get_binding = get<GDExtensionInterfaceObjectGetInstanceBinding>(e, "object_get_instance_binding");
	GDExtensionInstanceBindingCallbacks cb{ binding_create, binding_free, nullptr };
	int token = 0;
	EXPECT_EQ(get_binding(o, &token, nullptr), nullptr); // no callbacks: nothing is made
	EXPECT_EQ(get_binding(o, &token, &cb), &binding_log);
	EXPECT_EQ(get_binding(o, &token, &cb), &binding_log);
	EXPECT_EQ(binding_log.created, 1);
	e.free(id);
	EXPECT_EQ(binding_log.freed, 1);
	EXPECT_EQ(binding_log.freed_binding, &binding_log);
}

TEST(ExtensionInterface, BindingsOnEngineObjectsAreReleasedBeforeDeinitialisation) {
	binding_log = {};
	ProbeEngine pe;
	Engine &e = pe.engine;
	alignas(8) unsigned char n[8];
	get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars")(n, "OS");
	GDExtensionObjectPtr os = get<GDExtensionInterfaceGlobalGetSingleton>(e, "global_get_singleton")(n);
	ASSERT_NE(os, nullptr);
	GDExtensionInstanceBindingCallbacks cb{ binding_create, binding_free, nullptr };
	int token = 0;
	get<GDExtensionInterfaceObjectGetInstanceBinding>(e, "object_get_instance_binding")(os, &token, &cb);
	e.clear_trace();
	binding_log.engine = &e;
	e.deinitialize();
	binding_log.engine = nullptr;
	EXPECT_EQ(binding_log.freed, 1);
	ASSERT_FALSE(e.trace().empty());
	EXPECT_EQ(e.trace().front(), "deinitialize 3"); // the editor build's Editor level comes first
	EXPECT_EQ(binding_log.trace_at_free, 0u); // before the first level was de-initialised
}

struct CustomState {
	std::vector<Value> args;
	int freed = 0;
};

void custom_call(void *p_ud, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_n, GDExtensionVariantPtr p_r,
		GDExtensionCallError *p_err) {
	auto *s = static_cast<CustomState *>(p_ud);
	s->args.clear();
	for (GDExtensionInt i = 0; i < p_n; ++i) {
		s->args.push_back(rt::slot_to_value(p_args[i]));
	}
	rt::slot_destroy(p_r);
	rt::value_to_slot(Value(int64_t(p_n)), p_r);
	p_err->error = GDEXTENSION_CALL_OK;
}
void custom_free(void *p_ud) {
	++static_cast<CustomState *>(p_ud)->freed;
}

TEST(ExtensionInterface, CustomCallablesAsSignalTargetsWithBinds) {
	ProbeEngine pe;
	Engine &e = pe.engine;
	CustomState state;
	{
		GDExtensionCallableCustomInfo2 info{};
		info.callable_userdata = &state;
		info.call_func = custom_call;
		info.free_func = custom_free;
		alignas(8) unsigned char storage[16];
		get<GDExtensionInterfaceCallableCustomCreate2>(e, "callable_custom_create2")(storage, &info);
		Value c = rt::type_to_value(VariantType::CALLABLE, storage);
		get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
				GDEXTENSION_VARIANT_TYPE_CALLABLE)(storage);
		ASSERT_TRUE(c.is<Callable>());
		EXPECT_TRUE(c.as<Callable>().is_custom());
		ObjectId src = e.instantiate("Probe");
		EXPECT_EQ(e.connect(src, "fired", c.as<Callable>().bind({ Value("b1") }).bind({ Value("b2") })), 0);
		e.emit_signal(src, "fired", { Value(int64_t(5)) });
		EXPECT_EQ(state.args, (std::vector<Value>{ Value(int64_t(5)), Value("b2"), Value("b1") }));
		EXPECT_EQ(state.freed, 0);
		e.free(src);
	}
	e.clear_emissions(); // the recorded emission held no copy of the callable, but be sure
	EXPECT_EQ(state.freed, 1); // the last copy went with the connection
}

TEST(Describe, ListsClassesPropertiesWithDefaultsMethodsAndSignals) {
	EngineConfig cfg = ProbeEngine::quiet();
	cfg.editor = true;
	ProbeEngine pe(cfg);
	std::ostringstream out;
	describe_classes(pe.engine, out);
	std::string text = out.str();
	for (const char *expected : { "class Probe extends Node", "flags: exposed, instantiable, tool",
				 "property value: int = 7  hint RANGE (1) \"0,100\", usage 6, setter set_value, getter get_value",
				 "property flag: bool = true", "method get_value() -> int [meta 4]  flags NORMAL|CONST (5)",
				 "method set_value(value: int [meta 4])  flags NORMAL (1)", "signal fired(value: int)",
				 "class ProbePlugin extends EditorPlugin", "flags: internal", "editor plugin ProbePlugin" }) {
		EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n--- in ---\n" << text;
	}
	// The probe instance made to read the defaults is gone again.
	EXPECT_EQ(pe.engine.children_of(pe.engine.root()).size(), 1u); // just the editor's root node
}

} // namespace
} // namespace standin
