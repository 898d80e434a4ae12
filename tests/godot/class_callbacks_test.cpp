// The class callbacks of the binding layer, seen through a class of the tests' own: creation
// with and without the post-initialise notification, notifications (re-entrant, while the
// instance goes, from other threads), virtuals and method calls from other threads, objects
// made, re-created and freed on other threads, and what a call into one of our methods costs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "binding_probe.h"
#include "godot/class_db.h"
#include "godot/engine_classes.h"
#include "godot/interface.h"
#include "in_process_binding.h"

namespace corvane_test {
namespace {

using standin::CallError;
using standin::ObjectId;
using standin::Value;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ClassCallbacks : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(godot::register_class(probe_class()));
		reset_probe_record();
		binding.engine().clear_log();
	}
	void TearDown() override {
		godot::unregister_class(probe_class());
		probe_class().release_engine_name();
	}

	standin::Engine &engine() { return binding.engine(); }

	std::vector<std::string> error_texts() const {
		std::vector<std::string> out;
		for (const standin::LogLine &line : binding_engine().errors()) {
			out.push_back(line.description);
		}
		return out;
	}
	const standin::Engine &binding_engine() const { return const_cast<InProcessBinding &>(binding).engine(); }

	// Runs p_work on a thread of its own and waits for it.
	static void on_another_thread(const std::function<void()> &p_work) {
		std::thread other(p_work);
		other.join();
	}

	const standin::ExtensionClass &registered() { return *engine().find_class("BindingProbe"); }

	InProcessBinding binding;
};

TEST_F(ClassCallbacks, PostInitializeIsSentOnlyWhenTheEngineAsks) {
	for (const bool asked : { true, false }) {
		SCOPED_TRACE(asked ? "asked" : "not asked");
		reset_probe_record();
		const GDExtensionClassCreationInfo6 &info = registered().info;
		GDExtensionObjectPtr object = info.create_instance_func(info.class_userdata, asked ? 1 : 0);
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(probe_record().constructed, 1);
		if (asked) {
			EXPECT_THAT(probe_record().notifications, ElementsAre(0));
		} else {
			EXPECT_THAT(probe_record().notifications, IsEmpty());
		}
		engine().free(godot::gdi().object_get_instance_id(object));
	}
}

// The engine delivers a notification synchronously from inside an engine call that a body
// makes: it must reach the instance although the body holds it.
TEST_F(ClassCallbacks, NotificationFromInsideABodyReachesTheSameInstance) {
	const ObjectId probe = engine().instantiate("BindingProbe");
	reset_probe_record();
	CallError err;
	engine().call(probe, "notify_self", { Value(77) }, &err);
	EXPECT_EQ(err.error, 0);
	EXPECT_EQ(probe_record().method_bodies, 1);
	EXPECT_THAT(probe_record().notifications, ElementsAre(77));
	EXPECT_THAT(error_texts(), IsEmpty());
	engine().free(probe);
}

// What an instance sets off while it is destroyed must not reach it: its class's part is gone.
TEST_F(ClassCallbacks, NotificationsWhileTheInstanceGoesAreDropped) {
	const ObjectId probe = engine().instantiate("BindingProbe");
	engine().call(probe, "notify_when_destroyed");
	reset_probe_record();
	engine().free(probe);
	EXPECT_EQ(probe_record().destroyed, 1);
	EXPECT_TRUE(probe_record().destructor_sent_notification);
	EXPECT_THAT(probe_record().notifications, ::testing::Not(::testing::Contains(NOTIFICATION_SENT_WHILE_DESTROYED)));
	EXPECT_THAT(error_texts(), IsEmpty());
}

TEST_F(ClassCallbacks, EntryPointsRefuseCallsFromAnotherThread) {
	struct Case {
		const char *what;
		std::function<void(standin::Engine &, ObjectId)> from_elsewhere;
		std::vector<const char *> lines;
	};
	const Case cases[] = {
		{ "Variant calls of a method, each with its line",
				[](standin::Engine &p_engine, ObjectId p_probe) {
					for (int i = 0; i < 2; ++i) {
						CallError err;
						const Value result =
								p_engine.call(p_probe, "set_value", { Value(5) }, &err, Value("before the call"));
						EXPECT_EQ(err.error, 1337);
						EXPECT_EQ(result, Value("before the call"));
					}
				},
				{ "BindingProbe::set_value(): called off the engine's main thread",
						"BindingProbe::set_value(): called off the engine's main thread" } },
		{ "a pointer call of a method",
				[](standin::Engine &p_engine, ObjectId p_probe) {
					p_engine.ptrcall(p_probe, "set_value", { Value(5) });
				},
				{ "BindingProbe::set_value(): called off the engine's main thread" } },
		{ "virtuals every frame, one line",
				[](standin::Engine &p_engine, ObjectId p_probe) {
					for (int frame = 0; frame < 3; ++frame) {
						p_engine.call_virtual(p_probe, "_process", { Value(0.016) });
					}
				},
				{ "BindingProbe::process() called off the engine's main thread" } },
		{ "notifications every frame, one line",
				[](standin::Engine &p_engine, ObjectId p_probe) {
					for (int frame = 0; frame < 3; ++frame) {
						p_engine.notification(p_probe, 17);
					}
				},
				{ "BindingProbe::notification() called off the engine's main thread" } },
		{ "virtuals and notifications share the one line",
				[](standin::Engine &p_engine, ObjectId p_probe) {
					p_engine.notification(p_probe, 17);
					p_engine.call_virtual(p_probe, "_process", { Value(0.016) });
				},
				{ "BindingProbe::notification() called off the engine's main thread" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ObjectId probe = engine().instantiate("BindingProbe");
		reset_probe_record();
		engine().clear_log();
		on_another_thread([&] { c.from_elsewhere(engine(), probe); });
		EXPECT_EQ(probe_record().method_bodies, 0);
		EXPECT_EQ(probe_record().process_calls, 0);
		EXPECT_THAT(probe_record().notifications, IsEmpty());
		const auto errors = error_texts();
		ASSERT_EQ(errors.size(), c.lines.size());
		for (size_t i = 0; i < errors.size(); ++i) {
			EXPECT_THAT(errors[i], HasSubstr(c.lines[i]));
		}
		// Nothing was stored, and on the main thread every entry point works.
		EXPECT_EQ(engine().call(probe, "get_value"), Value(0));
		engine().call(probe, "set_value", { Value(9) });
		EXPECT_TRUE(engine().call_virtual(probe, "_process", { Value(0.016) }));
		engine().notification(probe, 17);
		EXPECT_EQ(engine().ptrcall(probe, "get_value"), Value(9));
		EXPECT_EQ(probe_record().process_calls, 1);
		EXPECT_THAT(probe_record().notifications, ElementsAre(17));
		EXPECT_EQ(error_texts().size(), c.lines.size());
		engine().free(probe);
	}
}

// The engine keeps get_virtual's answer for the instance whichever thread first asked, so the
// answer must not depend on the thread.
TEST_F(ClassCallbacks, GetVirtualAnswersAlikeOnEveryThread) {
	struct Case {
		const char *name;
		uint32_t hash;
		bool answered;
	};
	const Case cases[] = {
		{ "_ready", 3218959716u, true },
		{ "_process", 373806689u, true },
		{ "_process", 3218959716u, false },
		{ "_readz", 3218959716u, false },
		{ "_draw", 3218959716u, false },
	};
	const GDExtensionClassCreationInfo6 &info = registered().info;
	auto make_name = reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8Chars>(
			engine().proc_address("string_name_new_with_utf8_chars"));
	auto destroy_name = reinterpret_cast<GDExtensionInterfaceVariantGetPtrDestructor>(
			engine().proc_address("variant_get_ptr_destructor"))(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
	auto ask = [&](const Case &p_case) {
		alignas(8) unsigned char name[8];
		make_name(name, p_case.name);
		const bool answered = info.get_virtual_func(info.class_userdata, name, p_case.hash) != nullptr;
		destroy_name(name);
		return answered;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.hash));
		EXPECT_EQ(ask(c), c.answered);
		bool elsewhere = !c.answered;
		on_another_thread([&] { elsewhere = ask(c); });
		EXPECT_EQ(elsewhere, c.answered);
	}
	EXPECT_THAT(error_texts(), IsEmpty());
}

TEST_F(ClassCallbacks, ObjectFreedOnAnotherThreadGoesOnTheMainThreadAtTheNextFrame) {
	const ObjectId probe = engine().instantiate("BindingProbe");
	reset_probe_record();
	on_another_thread([&] { engine().free(probe); });
	EXPECT_FALSE(engine().is_alive(probe));
	EXPECT_EQ(probe_record().destroyed, 0);
	engine().step_frame(0.016);
	EXPECT_EQ(probe_record().destroyed, 1);
	EXPECT_EQ(probe_record().destroyed_on, std::this_thread::get_id());
	// Its object went with the free: the destructor no longer sees it.
	EXPECT_FALSE(probe_record().had_owner_when_destroyed);
}

// The engine may free objects on other threads until it shuts down: the main loop's frame and
// shutdown callbacks both destroy what is waiting.
TEST_F(ClassCallbacks, MainLoopFrameAndShutdownBothDestroyWhatOtherThreadsFreed) {
	const GDExtensionMainLoopCallbacks callbacks = godot::main_loop_callbacks();
	const std::pair<const char *, void (*)()> cases[] = {
		{ "frame", callbacks.frame_func },
		{ "shutdown", callbacks.shutdown_func },
	};
	for (const auto &[what, callback] : cases) {
		SCOPED_TRACE(what);
		const ObjectId first = engine().instantiate("BindingProbe");
		const ObjectId second = engine().instantiate("BindingProbe");
		reset_probe_record();
		on_another_thread([&] {
			engine().free(first);
			engine().free(second);
		});
		EXPECT_EQ(probe_record().destroyed, 0);
		callback();
		EXPECT_EQ(probe_record().destroyed, 2);
		callback();
		EXPECT_EQ(probe_record().destroyed, 2);
	}
}

TEST_F(ClassCallbacks, MakingOrRemakingAnInstanceOnAnotherThreadIsRefused) {
	ObjectId made = 1;
	on_another_thread([&] { made = engine().instantiate("BindingProbe"); });
	EXPECT_EQ(made, 0u);
	EXPECT_EQ(probe_record().constructed, 0);

	const ObjectId probe = engine().instantiate("BindingProbe");
	reset_probe_record();
	engine().clear_log();
	on_another_thread([&] { engine().recreate_instance(probe); });
	EXPECT_EQ(probe_record().constructed, 0);
	const auto errors = error_texts();
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], HasSubstr("cannot re-create the BindingProbe instance off the engine's main thread"));
	// The object has no instance now; calls say so instead of reaching a stale one.
	CallError err;
	engine().call(probe, "get_value", {}, &err);
	EXPECT_EQ(err.error, 1337);
	EXPECT_THAT(error_texts().back(), HasSubstr("no instance"));
	engine().free(probe);
}

TEST_F(ClassCallbacks, RemakingAnInstanceOnTheMainThreadGivesAWorkingOne) {
	const ObjectId probe = engine().instantiate("BindingProbe");
	engine().call(probe, "set_value", { Value(41) });
	reset_probe_record();
	ASSERT_TRUE(engine().recreate_instance(probe));
	EXPECT_EQ(probe_record().constructed, 1);
	EXPECT_EQ(probe_record().destroyed, 1);
	// A fresh instance: the engine restores properties itself after a reload.
	EXPECT_EQ(engine().call(probe, "get_value"), Value(0));
	engine().call(probe, "set_value", { Value(42) });
	EXPECT_EQ(engine().ptrcall(probe, "get_value"), Value(42));
	EXPECT_TRUE(engine().call_virtual(probe, "_ready"));
	engine().notification(probe, 13);
	EXPECT_EQ(probe_record().ready_calls, 1);
	EXPECT_THAT(probe_record().notifications, ElementsAre(13));
	EXPECT_THAT(error_texts(), IsEmpty());
	engine().free(probe);
}

// A call from the engine into one of our methods allocates nothing of its own, through either
// entry point: the arguments and the result stay on the stack.
TEST_F(ClassCallbacks, IncomingCallsAllocateNothing) {
	const standin::ExtensionMethod &set_value = *registered().find_method("set_value");
	const standin::ExtensionMethod &get_value = *registered().find_method("get_value");
	const ObjectId probe = engine().instantiate("BindingProbe");
	GDExtensionClassInstancePtr instance = probe_record().last_instance;
	ASSERT_NE(instance, nullptr);
	int64_t argument = 0;
	const GDExtensionConstTypePtr pointer_args[1] = { &argument };
	int64_t pointer_result = -1;
	const godot::Variant variant_argument(int64_t(5));
	const GDExtensionConstVariantPtr variant_args[1] = { variant_argument.ptr() };
	godot::Variant variant_result;
	GDExtensionCallError error{};
	reset_probe_record();
	const uint64_t before = heap_allocations();
	for (int i = 0; i < 100; ++i) {
		argument = i;
		set_value.ptrcall_func(set_value.userdata, instance, pointer_args, nullptr);
		get_value.ptrcall_func(get_value.userdata, instance, nullptr, &pointer_result);
		set_value.call_func(set_value.userdata, instance, variant_args, 1, variant_result.ptr(), &error);
		get_value.call_func(get_value.userdata, instance, nullptr, 0, variant_result.ptr(), &error);
	}
	EXPECT_EQ(heap_allocations(), before);
	EXPECT_EQ(probe_record().method_bodies, 400);
	EXPECT_EQ(pointer_result, 99);
	EXPECT_EQ(error.error, GDEXTENSION_CALL_OK);
	ASSERT_EQ(variant_result.type(), GDEXTENSION_VARIANT_TYPE_INT);
	EXPECT_EQ(variant_result.as_int(), 5);
	engine().free(probe);
}

} // namespace
} // namespace corvane_test

namespace corvane_test {
namespace {

TEST(ClassCallbacksDeathTest, EngineAccessThroughTheBindingOffTheMainThreadIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
			{
				InProcessBinding binding;
				std::thread other([] { godot::engine_is_editor_hint(); });
				other.join();
			},
			"off the engine's main thread");
}

} // namespace
} // namespace corvane_test
