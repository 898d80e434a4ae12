// The pointer, the keys, canvas item clearing and deferred emissions of the stand-in, as a
// running terminal asks for them each frame.
#include <gtest/gtest.h>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

// Log echo off keeps engine log lines out of test output.
EngineConfig quiet() {
	EngineConfig c;
	c.echo_log = false;
	return c;
}

// Pointer calls through the interface, as the binding layer makes them.
struct Interface {
	// Resolves five interface functions once by name, so tests can make ptrcalls as compiled
	// bindings do instead of using Engine::call.
	explicit Interface(Engine &p_e) :
		name(reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8Chars>(
				p_e.proc_address("string_name_new_with_utf8_chars"))),
		bind_fn(reinterpret_cast<GDExtensionInterfaceClassdbGetMethodBind>(
				p_e.proc_address("classdb_get_method_bind"))),
		call_fn(reinterpret_cast<GDExtensionInterfaceObjectMethodBindPtrcall>(
				p_e.proc_address("object_method_bind_ptrcall"))),
		singleton_fn(
				reinterpret_cast<GDExtensionInterfaceGlobalGetSingleton>(p_e.proc_address("global_get_singleton"))),
		from_id(reinterpret_cast<GDExtensionInterfaceObjectGetInstanceFromId>(
				p_e.proc_address("object_get_instance_from_id"))) {}

	// Builds class and method StringNames and asks for the bind with p_hash, which must match the
	// engine's data. It then ptrcalls the bind on p_self; a null bind fails the test with class
	// and method named.
	void call(const char *p_cls, const char *p_method, int64_t p_hash, GDExtensionObjectPtr p_self,
			std::vector<const void *> p_args, void *p_ret) {
		alignas(8) unsigned char c[8], m[8];
		name(c, p_cls);
		name(m, p_method);
		GDExtensionMethodBindPtr bind = bind_fn(c, m, p_hash);
		ASSERT_NE(bind, nullptr) << p_cls << "." << p_method;
		call_fn(bind, p_self, p_args.data(), p_ret);
	}
	GDExtensionObjectPtr singleton(const char *p_name) {
		alignas(8) unsigned char n[8];
		name(n, p_name);
		return singleton_fn(n);
	}

	GDExtensionInterfaceStringNameNewWithUtf8Chars name;
	GDExtensionInterfaceClassdbGetMethodBind bind_fn;
	GDExtensionInterfaceObjectMethodBindPtrcall call_fn;
	GDExtensionInterfaceGlobalGetSingleton singleton_fn;
	GDExtensionInterfaceObjectGetInstanceFromId from_id;
};

TEST(InputMethods, KeysHeldDownByTheTest) {
	Engine e(quiet());
	Interface i(e);
	GDExtensionObjectPtr input = i.singleton("Input");
	ASSERT_NE(input, nullptr);
	const int64_t alt = 4194328;
	// pressed starts at 7, not 0 or 1, so the first check proves the call really wrote the result
	// byte.
	uint8_t pressed = 7;
	i.call("Input", "is_key_pressed", 1938909964, input, { &alt }, &pressed);
	EXPECT_EQ(pressed, 0);
	// The key stays held from the test side until it is set back to false.
	e.set_key_pressed(alt, true);
	i.call("Input", "is_key_pressed", 1938909964, input, { &alt }, &pressed);
	EXPECT_EQ(pressed, 1);
	e.set_key_pressed(alt, false);
	i.call("Input", "is_key_pressed", 1938909964, input, { &alt }, &pressed);
	EXPECT_EQ(pressed, 0);
}

TEST(InputMethods, EveryCanvasItemReportsThePointerAsItsLocalPosition) {
	Engine e(quiet());
	Interface i(e);
	ObjectId control = e.instantiate("Control");
	// There is one pointer position on the engine, and a canvas item reports it with no transform:
	// the local value equals the set value.
	e.set_mouse_position(Vector2{ 12.5f, -3.0f });
	Vector2 local;
	// The bind belongs to CanvasItem but is called on a Control, so it works through the base
	// class.
	i.call("CanvasItem", "get_local_mouse_position", 3341600327, i.from_id(control), {}, &local);
	EXPECT_EQ(local, (Vector2{ 12.5f, -3.0f }));
}

TEST(InputMethods, ClearEmptiesARecordedItemAndCountsIt) {
	Engine e(quiet());
	Interface i(e);
	GDExtensionObjectPtr rs = i.singleton("RenderingServer");
	uint64_t item = 0;
	// canvas_item_create writes a nonzero RID, and the engine records the item so canvas_items()
	// can count its clears.
	i.call("RenderingServer", "canvas_item_create", 529393457, rs, {}, &item);
	ASSERT_NE(item, 0u);
	EXPECT_EQ(e.canvas_items().at(item).clears, 0);
	i.call("RenderingServer", "canvas_item_clear", 2722037293, rs, { &item }, nullptr);
	i.call("RenderingServer", "canvas_item_clear", 2722037293, rs, { &item }, nullptr);
	EXPECT_EQ(e.canvas_items().at(item).clears, 2);
	// After free_rid, one more clear only adds a log entry and leaves the count at 2. The log is
	// emptied first so its size counts just that entry.
	i.call("RenderingServer", "free_rid", 2722037293, rs, { &item }, nullptr);
	e.clear_log();
	i.call("RenderingServer", "canvas_item_clear", 2722037293, rs, { &item }, nullptr);
	EXPECT_EQ(e.log().size(), 1u); // a freed item
	EXPECT_EQ(e.canvas_items().at(item).clears, 2);
}

TEST(InputMethods, EmissionsKnowWhetherTheMessageQueueMadeThem) {
	Engine e(quiet());
	ObjectId node = e.instantiate("Node");
	e.add_to_tree(node);
	e.call(node, "add_user_signal", { Value("pinged") });
	e.clear_emissions();
	e.call(node, "emit_signal", { Value(StringName{ "pinged" }) });
	// The direct emit is recorded at once. The deferred one waits in the message queue until
	// step_frame runs it, so only one emission exists before the frame.
	e.call(node, "call_deferred", { Value(StringName{ "emit_signal" }), Value(StringName{ "pinged" }) });
	ASSERT_EQ(e.emissions().size(), 1u);
	EXPECT_FALSE(e.emissions()[0].from_message_queue);
	e.step_frame(0.016);
	ASSERT_EQ(e.emissions().size(), 2u);
	EXPECT_TRUE(e.emissions()[1].from_message_queue);
	// The deferred emission carries the frame it ran in, which equals frame_count after the step.
	EXPECT_EQ(e.emissions()[1].frame, e.frame_count());
}

} // namespace
} // namespace standin
