// The object model with a real extension class: registration record, instances, calls,
// virtuals, the scene tree, the message queue and signals.
#include <gtest/gtest.h>

#include "probe_fixture.h"

namespace standin {
namespace {

using test::ProbeEngine;

// Splits on ';' and keeps empty pieces: "a;;b" gives "a", "", "b" and "a;" gives "a", "". An empty
// string gives no pieces at all, so an empty event log compares equal to an empty list.
std::vector<std::string> split(const std::string &p_s) {
	std::vector<std::string> out;
	size_t start = 0;
	while (start <= p_s.size() && !p_s.empty()) {
		size_t p = p_s.find(';', start);
		out.push_back(p_s.substr(start, p == std::string::npos ? std::string::npos : p - start));
		if (p == std::string::npos) {
			break;
		}
		start = p + 1;
	}
	return out;
}

// The events of a probe without the get_virtual lookups.
std::vector<std::string> calls(ProbeEngine &p_pe, ObjectId p_id) {
	std::vector<std::string> out;
	for (const std::string &e : split(p_pe.events(p_id))) {
		// Dropping the get_virtual lookups keeps these expectations independent of when and how
		// often the engine asks for virtuals.
		if (!e.starts_with("get_virtual")) {
			out.push_back(e);
		}
	}
	return out;
}

// Each expected value mirrors an argument the probe extension passes when it registers Probe, so a
// change to that registration must be made here as well.
TEST(ExtensionClass, KeepsTheWholeRegistration) {
	ProbeEngine pe;
	const ExtensionClass *c = pe.engine.find_class("Probe");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->parent, "Node");
	EXPECT_TRUE(c->is_exposed());
	EXPECT_FALSE(c->is_abstract());
	EXPECT_FALSE(c->is_runtime());
	EXPECT_NE(c->info.create_instance_func, nullptr);
	const ExtensionMethod *get = c->find_method("get_value");
	ASSERT_NE(get, nullptr);
	// Flags and metadata are compared as raw numbers, so they must equal the numeric values of the
	// enum combinations that the probe registers for get_value.
	EXPECT_EQ(get->flags, 5u);
	EXPECT_TRUE(get->has_return);
	EXPECT_EQ(get->return_info.type, VariantType::INT);
	EXPECT_EQ(get->return_metadata, 4u);
	const ExtensionMethod *set = c->find_method("set_value");
	ASSERT_NE(set, nullptr);
	ASSERT_EQ(set->arguments.size(), 1u);
	EXPECT_EQ(set->arguments[0].name, "value");
	EXPECT_EQ(set->argument_metadata, std::vector<uint32_t>{ 4 });
	const ExtensionProperty *p = c->find_property("value");
	ASSERT_NE(p, nullptr);
	// The hint and its string come from the hand-built property info for value; the other
	// properties carry an empty hint string.
	EXPECT_EQ(p->info.hint, 1u);
	EXPECT_EQ(p->info.hint_string, "0,100");
	EXPECT_EQ(p->info.usage, 6u);
	EXPECT_EQ(p->setter, "set_value");
	// broken is absent because its setter, set_missing, was never registered as a method.
	EXPECT_EQ(c->find_property("broken"), nullptr);
	const ExtensionSignal *s = c->find_signal("fired");
	ASSERT_NE(s, nullptr);
	ASSERT_EQ(s->arguments.size(), 1u);
	EXPECT_EQ(s->arguments[0].type, VariantType::INT);
}

TEST(ExtensionClass, InstancesArePostInitialisedAndFreed) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	ASSERT_NE(id, 0u);
	EXPECT_EQ(pe.engine.class_of(id), "Probe");
	EXPECT_TRUE(pe.engine.is_class(id, "Node"));
	EXPECT_FALSE(pe.engine.is_class(id, "Control"));
	// With notify set, the probe's create function sends notification 0 itself through
	// Object.notification, so the first two events are the creation and n0.
	EXPECT_EQ(calls(pe, id), (std::vector<std::string>{ "create notify=1", "n0" }));
	// The event log is shared by all probes, and a freed probe can no longer be called. The log is
	// cleared here, and the free events are then read through a new probe.
	pe.engine.call(id, "clear_events");
	pe.engine.free(id);
	EXPECT_FALSE(pe.engine.is_alive(id));
	// A second probe sees what happened to the first.
	ObjectId other = pe.engine.instantiate("Probe");
	auto ev = calls(pe, other);
	ASSERT_GE(ev.size(), 2u);
	EXPECT_EQ(ev[0], "n1r"); // PREDELETE, reversed
	EXPECT_EQ(ev[1], "free");
}

TEST(ExtensionClass, VariantAndPointerCalls) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	CallError err;
	// A fresh Probe holds 7.
	EXPECT_EQ(pe.engine.call(id, "get_value", {}, &err), Value(int64_t(7)));
	EXPECT_TRUE(err.ok());
	pe.engine.call(id, "set_value", { Value(int64_t(42)) }, &err);
	EXPECT_TRUE(err.ok());
	bool ok = false;
	// The pointer call reads the 42 written by the Variant call, because both paths act on the
	// same Probe fields.
	EXPECT_EQ(pe.engine.ptrcall(id, "get_value", {}, &ok), Value(int64_t(42)));
	EXPECT_TRUE(ok);
	pe.engine.ptrcall(id, "set_flag", { Value(false) }, &ok);
	EXPECT_EQ(pe.engine.call(id, "get_flag"), Value(false));
	// A failed call leaves the result Variant as it was.
	Value r = pe.engine.call(id, "get_value", { Value(int64_t(1)) }, &err, Value("untouched"));
	EXPECT_EQ(err.error, GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(r, Value("untouched"));
	pe.engine.call(id, "no_such_method", {}, &err);
	EXPECT_EQ(err.error, GDEXTENSION_CALL_ERROR_INVALID_METHOD);
	// Engine methods of the base class answer too.
	EXPECT_EQ(pe.engine.call(id, "get_class"), Value("Probe"));
	EXPECT_EQ(pe.engine.call(id, "is_class", { Value("Node") }), Value(true));
	EXPECT_EQ(pe.engine.call(id, "get_instance_id"), Value(int64_t(id)));
	// For an unknown method, ptrcall reports failure only through ok.
	pe.engine.ptrcall(id, "no_such_method", {}, &ok);
	EXPECT_FALSE(ok);
}

// The probe's get_virtual returns a function only when the name is in its table and the hash
// equals the one stored for that name. The right name with another hash, or a name missing from
// the table, yields nothing.
TEST(ExtensionClass, VirtualsAreLookedUpByNameAndDataHash) {
	ProbeEngine pe;
	EXPECT_TRUE(pe.engine.has_virtual("Probe", "_ready", 3218959716u));
	EXPECT_FALSE(pe.engine.has_virtual("Probe", "_process", 3218959716u)); // the hash of _ready
	EXPECT_TRUE(pe.engine.has_virtual("Probe", "_process", 373806689u));
	EXPECT_FALSE(pe.engine.has_virtual("Probe", "_draw", 3218959716u));
}

TEST(ExtensionClass, VirtualCallsAskWithTheDataHashOncePerObject) {
	ProbeEngine pe;
	const ObjectId first = pe.engine.instantiate("Probe");
	const ObjectId second = pe.engine.instantiate("Probe");
	// Clearing through first empties the shared log, so the counts below start from zero.
	pe.engine.call(first, "clear_events");
	auto asks = [&] {
		const std::vector<std::string> events = split(pe.events(second)); // one log for every probe
		return std::count(events.begin(), events.end(), "get_virtual _process 373806689");
	};
	EXPECT_TRUE(pe.engine.call_virtual(first, "_process", { Value(0.25) }));
	EXPECT_TRUE(pe.engine.call_virtual(first, "_process", { Value(0.5) }));
	EXPECT_EQ(asks(), 1); // the answer is kept with the object
	EXPECT_TRUE(pe.engine.call_virtual(second, "_process", { Value(0.75) }));
	EXPECT_EQ(asks(), 2); // another object of the class asks again
	pe.engine.free(first);
	// second already has its answer cached, so this call adds no lookup. The newly made third
	// object asks once, and that brings the count to three.
	EXPECT_TRUE(pe.engine.call_virtual(second, "_process", { Value(1.0) }));
	const ObjectId third = pe.engine.instantiate("Probe");
	EXPECT_TRUE(pe.engine.call_virtual(third, "_process", { Value(1.0) }));
	EXPECT_EQ(asks(), 3);
	// _gui_input is not in the probe's table, so the call reports false and logs no lookup.
	EXPECT_FALSE(pe.engine.call_virtual(second, "_gui_input"));
}

TEST(SceneTree, EnterTreeThenReadyChildrenFirst) {
	ProbeEngine pe;
	ObjectId parent = pe.engine.instantiate("Probe");
	ObjectId child = pe.engine.instantiate("Probe");
	pe.engine.add_to_tree(child, parent); // parent not in the tree: nothing enters
	EXPECT_FALSE(pe.engine.is_inside_tree(child));
	pe.engine.call(parent, "clear_events");
	pe.engine.add_to_tree(parent);
	EXPECT_TRUE(pe.engine.is_inside_tree(child));
	EXPECT_TRUE(pe.engine.is_ready(parent));
	// One event list for both probes: they share the extension's log.
	EXPECT_EQ(calls(pe, parent),
			(std::vector<std::string>{ "n18", // the parent gets its parent
					"n10", "_enter_tree", // parent enters
					"n10", "_enter_tree", // then the child
					"n27", "_ready", "n13", // the child is ready first
					"n27", "_ready", "n13" })); // then the parent
	// add_to_tree without a parent puts the node under the root, appended after the root's
	// existing children.
	EXPECT_EQ(pe.engine.parent_of(child), parent);
	EXPECT_EQ(pe.engine.children_of(pe.engine.root()).back(), parent);
}

TEST(SceneTree, ProcessEachFrameAndQueueFreeAtFrameEnd) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	pe.engine.add_to_tree(id);
	pe.engine.call(id, "clear_events");
	pe.engine.step_frame(0.5);
	// One frame runs _process with the delta, then notification 17. The probe cuts the delta to
	// five characters, so 0.5 is logged as "0.500".
	EXPECT_EQ(calls(pe, id), (std::vector<std::string>{ "_process 0.500", "n17" }));
	pe.engine.call(id, "clear_events");
	// queue_free only marks the object, which is freed during the next step_frame.
	pe.engine.call(id, "queue_free");
	EXPECT_TRUE(pe.engine.is_alive(id)); // still there until the frame ends
	// The freed probe cannot be asked for its events, so this witness reads the shared log
	// instead.
	ObjectId witness = pe.engine.instantiate("Probe");
	pe.engine.step_frame(0.5);
	EXPECT_FALSE(pe.engine.is_alive(id));
	auto ev = calls(pe, witness);
	// processed once more, then PREDELETE, leaving the tree, freed
	auto pos = [&](const std::string &p_s) { return std::find(ev.begin(), ev.end(), p_s) - ev.begin(); };
	EXPECT_LT(pos("n17"), pos("n1r"));
	EXPECT_LT(pos("n1r"), pos("_exit_tree"));
	EXPECT_LT(pos("_exit_tree"), pos("n11r"));
	EXPECT_LT(pos("n11r"), pos("free"));
}

TEST(MessageQueue, DeferredCallsRunInOrderAfterProcess) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	pe.engine.add_to_tree(id);
	pe.engine.call(id, "clear_events");
	// call_deferred takes the method name first, then that method's arguments. Both calls are
	// queued, not run.
	pe.engine.call(id, "call_deferred", { Value(StringName{ "record" }), Value("first") });
	pe.engine.call(id, "call_deferred", { Value(StringName{ "record" }), Value("second") });
	pe.engine.call(id, "record", { Value("now") });
	EXPECT_EQ(calls(pe, id), (std::vector<std::string>{ "record now" }));
	// The frame runs _process first and then flushes the queue in the order the calls were made.
	pe.engine.step_frame(0.0);
	EXPECT_EQ(calls(pe, id),
			(std::vector<std::string>{ "record now", "_process 0.000", "n17", "record first", "record second" }));
}

TEST(MessageQueue, CallsDeferredDuringTheFlushRunInTheSameFlush) {
	ProbeEngine pe;
	ObjectId id = pe.engine.instantiate("Probe");
	// A deferred call_deferred: the inner call is queued while the queue is flushed.
	pe.engine.call(id, "call_deferred",
			{ Value(StringName{ "call_deferred" }), Value(StringName{ "record" }), Value("inner") });
	pe.engine.call(id, "clear_events");
	// A single flush also runs calls that were queued while it ran, so the inner record appears
	// without a second flush.
	pe.engine.flush_messages();
	EXPECT_EQ(calls(pe, id), (std::vector<std::string>{ "record inner" }));
}

TEST(Signals, BindsAreAppendedAfterTheSignalArguments) {
	ProbeEngine pe;
	ObjectId src = pe.engine.instantiate("Probe");
	ObjectId dst = pe.engine.instantiate("Probe");
	// record takes one argument: the signal gives none, the bind gives it.
	EXPECT_EQ(pe.engine.call(src, "connect",
					  { Value(StringName{ "tree_entered" }),
							  Value(Callable::method(dst, "record").bind({ Value("bound") })) }),
			Value(int64_t(0)));
	pe.engine.call(dst, "clear_events");
	// Entering the tree emits tree_entered, which calls record with only the bound argument.
	pe.engine.add_to_tree(src);
	auto ev = calls(pe, dst);
	EXPECT_NE(std::find(ev.begin(), ev.end(), "record bound"), ev.end());
	// With an argument from the signal and a bind, the call has two and fails: reported, not fatal.
	pe.engine.clear_log();
	pe.engine.connect(src, "fired", Callable::method(dst, "record").bind({ Value("x") }));
	pe.engine.emit_signal(src, "fired", { Value(int64_t(3)) });
	ASSERT_FALSE(pe.engine.log().empty());
	EXPECT_NE(pe.engine.log().back().description.find("fired"), std::string::npos);
	ASSERT_FALSE(pe.engine.emissions().empty());
	// The emission is still recorded, with the signal's own argument and without the bind.
	EXPECT_EQ(pe.engine.emissions().back().args, std::vector<Value>{ Value(int64_t(3)) });
}

TEST(Signals, DeferredOneShotAndDuplicateConnections) {
	ProbeEngine pe;
	ObjectId src = pe.engine.instantiate("Probe");
	ObjectId dst = pe.engine.instantiate("Probe");
	Callable set = Callable::method(dst, "set_value");
	// connect returns 0 on success, and 31 for a duplicate connection or an unknown signal.
	EXPECT_EQ(pe.engine.connect(src, "fired", set, 1 /* CONNECT_DEFERRED */), 0);
	EXPECT_EQ(pe.engine.connect(src, "fired", set), 31); // already connected
	EXPECT_EQ(pe.engine.connect(src, "no_such_signal", set), 31);
	pe.engine.emit_signal(src, "fired", { Value(int64_t(11)) });
	// A deferred connection waits for the message queue, so the value stays at 7 until step_frame
	// flushes it.
	EXPECT_EQ(pe.engine.call(dst, "get_value"), Value(int64_t(7))); // not yet
	pe.engine.step_frame(0.0);
	EXPECT_EQ(pe.engine.call(dst, "get_value"), Value(int64_t(11)));
	pe.engine.call(src, "disconnect", { Value(StringName{ "fired" }), Value(set) });
	EXPECT_FALSE(pe.engine.is_connected(src, "fired", set));
	// A one-shot connection is removed after its first emission, so the count drops to 0.
	EXPECT_EQ(pe.engine.connect(src, "fired", set, 4 /* CONNECT_ONE_SHOT */), 0);
	pe.engine.emit_signal(src, "fired", { Value(int64_t(12)) });
	EXPECT_EQ(pe.engine.call(dst, "get_value"), Value(int64_t(12)));
	EXPECT_EQ(pe.engine.connection_count(src, "fired"), 0u);
	// A signal to a freed object is skipped.
	pe.engine.connect(src, "fired", set);
	pe.engine.free(dst);
	pe.engine.clear_log();
	// Emitting to a freed target returns 0 and logs nothing.
	EXPECT_EQ(pe.engine.emit_signal(src, "fired", { Value(int64_t(13)) }), 0);
	EXPECT_TRUE(pe.engine.log().empty());
}

} // namespace
} // namespace standin
