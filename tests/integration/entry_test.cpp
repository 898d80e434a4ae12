// The entry function, the initialisation levels and the class table, seen from the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "addon_fixture.h"

namespace corvane_test {
namespace {

using ::testing::HasSubstr;

const char *const SCENE_CLASSES[] = { "Terminal", "TerminalTabs", "SyncNode" };
const char *const EDITOR_CLASSES[] = { "TerminalPanel", "CorvaneExportPlugin" };

TEST(Entry, SceneFirstInitialisationRunsCoreAndServersOnce) {
	for (const bool from_core : { false, true }) {
		SCOPED_TRACE(from_core ? "engine starts at Core" : "engine starts at Scene");
		standin::EngineConfig cfg = config();
		cfg.init_from_core = from_core;
		auto engine = load_addon(cfg);
		EXPECT_EQ(engine->minimum_level(), 2);
		// The Core step is the one that registers the main-loop callbacks and looks up the
		// engine's methods: once, and before any class is registered.
		EXPECT_EQ(trace_count(*engine, "register_main_loop_callbacks"), 1);
		EXPECT_LT(
				trace_index(*engine, "register_main_loop_callbacks"), trace_index(*engine, "register_class Terminal"));
		for (const char *cls : SCENE_CLASSES) {
			EXPECT_EQ(trace_count(*engine, std::string("register_class ") + cls), 1) << cls;
		}
		EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
	}
}

// An export template never reaches the Editor level. An editor build reaches it when it runs
// a project too, so the editor classes are registered there, but only the editor makes a
// plug-in of TerminalPanel.
TEST(Entry, EditorClassesFollowTheEngineBuild) {
	struct Case {
		const char *what;
		bool editor;
		bool editor_build;
		bool editor_classes;
	};
	for (const Case &k : { Case{ "export template", false, false, false },
				 Case{ "project run by an editor build", false, true, true }, Case{ "editor", true, true, true } }) {
		SCOPED_TRACE(k.what);
		standin::EngineConfig cfg = config(k.editor);
		cfg.editor_build = k.editor_build;
		auto engine = load_addon(cfg);
		for (const char *cls : SCENE_CLASSES) {
			EXPECT_NE(engine->find_class(cls), nullptr) << cls;
		}
		for (const char *cls : EDITOR_CLASSES) {
			EXPECT_EQ(engine->find_class(cls) != nullptr, k.editor_classes) << cls;
		}
		EXPECT_EQ(engine->editor_plugins().empty(), !k.editor_classes);
		const std::vector<standin::ObjectId> plugins = engine->start_editor_plugins();
		EXPECT_EQ(plugins.size(), k.editor ? 1u : 0u);
		const standin::ObjectId terminal = engine->instantiate("Terminal");
		EXPECT_NE(terminal, 0u);
		engine->free(terminal);
		EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
	}
}

TEST(Entry, ClassTableFlags) {
	auto engine = load_addon(config(true));
	struct Row {
		const char *name;
		const char *base;
		bool exposed;
		bool notification;
		bool reference_hooks;
	};
	const Row rows[] = {
		{ "Terminal", "Control", true, true, false },
		{ "TerminalTabs", "VBoxContainer", false, true, false },
		{ "SyncNode", "Node", false, false, false },
		{ "TerminalPanel", "EditorPlugin", false, false, false },
		{ "CorvaneExportPlugin", "EditorExportPlugin", false, false, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const standin::ExtensionClass *cls = engine->find_class(row.name);
		ASSERT_NE(cls, nullptr);
		EXPECT_EQ(cls->parent, row.base);
		EXPECT_EQ(cls->is_exposed(), row.exposed);
		EXPECT_FALSE(cls->is_virtual());
		EXPECT_FALSE(cls->is_abstract());
		EXPECT_FALSE(cls->is_runtime()); // tool classes
		EXPECT_EQ(cls->info.notification_func != nullptr, row.notification);
		EXPECT_EQ(cls->info.reference_func != nullptr, row.reference_hooks);
		EXPECT_EQ(cls->info.unreference_func != nullptr, row.reference_hooks);
		EXPECT_NE(cls->info.recreate_instance_func, nullptr);
		// Every class answers _ready.
		EXPECT_TRUE(engine->has_virtual(row.name, "_ready", 3218959716u));
	}
}

TEST(Entry, PluginIsRemovedBeforeItsLevelIsUnregistered) {
	auto engine = load_addon(config(true));
	engine->clear_trace();
	engine->deinitialize();
	const int removed = trace_index(*engine, "editor_remove_plugin TerminalPanel");
	ASSERT_GE(removed, 0);
	EXPECT_LT(removed, trace_index(*engine, "unregister_class TerminalPanel"));
	EXPECT_LT(removed, trace_index(*engine, "unregister_class CorvaneExportPlugin"));
	// The plug-in class goes first, and the Scene classes leave in reverse registration order.
	EXPECT_LT(trace_index(*engine, "unregister_class TerminalPanel"),
			trace_index(*engine, "unregister_class CorvaneExportPlugin"));
	EXPECT_LT(trace_index(*engine, "unregister_class SyncNode"), trace_index(*engine, "unregister_class TerminalTabs"));
	EXPECT_LT(trace_index(*engine, "unregister_class TerminalTabs"), trace_index(*engine, "unregister_class Terminal"));
	EXPECT_LT(trace_index(*engine, "unregister_class CorvaneExportPlugin"),
			trace_index(*engine, "unregister_class SyncNode"));
}

TEST(Entry, GetVirtualNeedsNameAndHashTogether) {
	auto engine = load_addon();
	struct Case {
		const char *name;
		uint32_t hash;
		bool answered;
	};
	const Case cases[] = {
		{ "_ready", 3218959716u, true },
		{ "_draw", 3218959716u, true },
		{ "_process", 373806689u, true },
		{ "_gui_input", 3754044979u, true },
		{ "_process", 3218959716u, false }, // a known name with another's hash
		{ "_ready", 373806689u, false },
		{ "_readz", 3218959716u, false }, // six letters, not _ready
		{ "_enter_tree", 3218959716u, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(engine->has_virtual("Terminal", c.name, c.hash), c.answered) << c.name << " " << c.hash;
	}
}

TEST(Entry, OlderEngineIsRefusedWithBothVersions) {
	standin::EngineConfig cfg = config();
	cfg.minor = 6;
	// An engine that honours compatibility_minimum never calls the entry function; the library
	// still refuses an older one that does.
	cfg.honor_compatibility_minimum = false;
	standin::Engine engine(cfg);
	EXPECT_FALSE(engine.load(CORVANE_ADDON_FILE));
	const auto errors = error_texts(engine);
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], HasSubstr("4.6"));
	EXPECT_THAT(errors[0], HasSubstr("4.7"));
	EXPECT_EQ(trace_index(engine, "register_class Terminal"), -1);
}

TEST(Entry, EngineWithoutVersionQueryIsRefused) {
	standin::EngineConfig cfg = config();
	cfg.version_query = false;
	standin::Engine engine(cfg);
	EXPECT_FALSE(engine.load(CORVANE_ADDON_FILE));
	EXPECT_EQ(engine.errors().size(), 1u);
}

TEST(Entry, PrecisionCheckStopsTheSceneStep) {
	struct Case {
		bool single;
		bool dbl;
		const char *message;
	};
	const Case cases[] = {
		{ false, true, "double precision" },
		{ true, true, "Godot has invalid configuration: single=true, double=true" },
		{ false, false, "Godot has invalid configuration: single=false, double=false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		standin::EngineConfig cfg = config();
		cfg.feature_single = c.single;
		cfg.feature_double = c.dbl;
		auto engine = load_addon(cfg);
		const auto errors = error_texts(*engine);
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_THAT(errors[0], HasSubstr(c.message));
		EXPECT_EQ(engine->find_class("Terminal"), nullptr);
	}
}

TEST(Entry, FreeingTerminalThatNeverStartedIsQuiet) {
	auto engine = load_addon();
	const standin::ObjectId terminal = engine->instantiate("Terminal");
	ASSERT_NE(terminal, 0u);
	EXPECT_TRUE(engine->call(terminal, "is_exited").as_bool());
	engine->free(terminal);
	EXPECT_FALSE(engine->is_alive(terminal));
	EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
}

TEST(Entry, ReloadAfterDeinitialisation) {
	// The engine may load the library again after it was de-initialised (or the library may
	// stay mapped between engines): the Core step must run again from a clean slate.
	for (int round = 0; round < 2; ++round) {
		auto engine = load_addon(config(true));
		EXPECT_EQ(trace_count(*engine, "register_class Terminal"), 1);
		EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
	}
}

} // namespace
} // namespace corvane_test

namespace corvane_test {
namespace {

// The engine calls into a node from another thread when the node is processed in a thread
// group, or when a script thread calls one of its methods: refused, never fatal.
TEST(Entry, CallsFromAnotherThreadAreRefusedAndTheNodeStaysUsable) {
	auto engine = load_addon();
	const standin::ObjectId terminal = engine->instantiate("Terminal");
	ASSERT_NE(terminal, 0u);
	engine->clear_log();
	standin::CallError variant_error;
	standin::Value variant_result;
	bool pointer_call_ok = false;
	std::thread other([&] {
		variant_result = engine->call(terminal, "get_font_size", {}, &variant_error, standin::Value("untouched"));
		engine->ptrcall(terminal, "set_font_size", { standin::Value(30) }, &pointer_call_ok);
	});
	other.join();
	EXPECT_EQ(variant_error.error, 1337);
	EXPECT_EQ(variant_result, standin::Value("untouched"));
	const auto errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_THAT(errors[0], HasSubstr("Terminal::get_font_size(): called off the engine's main thread"));
	EXPECT_THAT(errors[1], HasSubstr("Terminal::set_font_size(): called off the engine's main thread"));
	// The refused setter stored nothing; from the main thread the node answers as before.
	EXPECT_EQ(engine->call(terminal, "get_font_size"), standin::Value(14));
	engine->free(terminal);
}

TEST(Entry, VirtualsAndNotificationsFromAnotherThreadReportOncePerNode) {
	auto engine = load_addon();
	const standin::ObjectId first = engine->instantiate("Terminal");
	const standin::ObjectId second = engine->instantiate("Terminal");
	engine->clear_log();
	std::thread frames([&] {
		for (int frame = 0; frame < 5; ++frame) {
			engine->call_virtual(first, "_process", { standin::Value(0.016) });
			engine->notification(first, 17); // NOTIFICATION_PROCESS
			engine->notification(second, 17);
		}
	});
	frames.join();
	const auto errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_THAT(errors[0], HasSubstr("Terminal::process() called off the engine's main thread"));
	EXPECT_THAT(errors[1], HasSubstr("Terminal::notification() called off the engine's main thread"));
	// Back on the main thread the virtual runs again, quietly.
	EXPECT_TRUE(engine->call_virtual(first, "_process", { standin::Value(0.016) }));
	engine->notification(first, 17);
	EXPECT_EQ(error_texts(*engine).size(), 2u);
	engine->free(first);
	engine->free(second);
}

// Objects may be made and freed on other threads; creating one of ours there is refused, and
// one freed there is destroyed on the main thread at the next frame.
TEST(Entry, NodesMadeOrFreedOnAnotherThread) {
	auto engine = load_addon();
	const standin::ObjectId kept = engine->instantiate("Terminal");
	engine->clear_log();
	standin::ObjectId made_elsewhere = 1;
	std::thread other([&] {
		made_elsewhere = engine->instantiate("Terminal");
		engine->free(kept);
	});
	other.join();
	EXPECT_EQ(made_elsewhere, 0u);
	EXPECT_FALSE(engine->is_alive(kept));
	const auto errors = error_texts(*engine);
	ASSERT_FALSE(errors.empty());
	EXPECT_THAT(errors[0], HasSubstr("cannot create a Terminal off the engine's main thread"));
	engine->step_frame(0.016);
	const standin::ObjectId later = engine->instantiate("Terminal");
	EXPECT_NE(later, 0u);
	EXPECT_EQ(engine->call(later, "get_font_size"), standin::Value(14));
	engine->free(later);
}

} // namespace
} // namespace corvane_test

namespace corvane_test {
namespace {

// A level number the library does not know after Scene has run registers nothing again, and
// the classes are unregistered once however the levels are walked back.
TEST(Entry, UnknownLevelAfterSceneRegistersNothingAgain) {
	auto engine = load_addon();
	::testing::internal::CaptureStderr();
	engine->call_level_callback(true, 4);
	EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("WARNING: unknown initialization level 4\n"));
	EXPECT_EQ(trace_count(*engine, "register_class Terminal"), 1);
	EXPECT_EQ(trace_count(*engine, "register_main_loop_callbacks"), 1);
	const standin::ObjectId terminal = engine->instantiate("Terminal");
	EXPECT_EQ(engine->call(terminal, "get_font_size"), standin::Value(14));
	engine->free(terminal);

	::testing::internal::CaptureStderr();
	engine->call_level_callback(false, 4);
	::testing::internal::GetCapturedStderr();
	engine->deinitialize();
	for (const char *cls : SCENE_CLASSES) {
		EXPECT_EQ(trace_count(*engine, std::string("unregister_class ") + cls), 1) << cls;
	}
	EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
	// Nothing was registered twice or unregistered when no longer there.
	EXPECT_THAT(engine_complaints(*engine), ::testing::IsEmpty());
}

// When the Scene step stopped, the Editor step adds no plug-in that would make terminals of
// a class the engine does not have.
TEST(Entry, EditorStepRegistersNothingWhenTheSceneStepStopped) {
	for (const bool single : { false, true }) {
		standin::EngineConfig cfg = config(true);
		cfg.feature_single = single;
		cfg.feature_double = true;
		SCOPED_TRACE(single ? "both precisions" : "double precision");
		auto engine = load_addon(cfg);
		EXPECT_EQ(engine->find_class("Terminal"), nullptr);
		for (const char *cls : EDITOR_CLASSES) {
			EXPECT_EQ(engine->find_class(cls), nullptr) << cls;
		}
		EXPECT_TRUE(engine->editor_plugins().empty());
		EXPECT_EQ(error_texts(*engine).size(), 1u);
		engine->deinitialize();
		EXPECT_EQ(trace_count(*engine, "editor_remove_plugin TerminalPanel"), 0);
	}
}

// The engine re-creates instances for the objects of a reloaded library.
TEST(Entry, RecreatedInstanceIsUsable) {
	auto engine = load_addon(config(true));
	for (const char *cls : { "Terminal", "TerminalTabs", "SyncNode", "TerminalPanel" }) {
		SCOPED_TRACE(cls);
		const standin::ObjectId object = engine->instantiate(cls);
		ASSERT_NE(object, 0u);
		ASSERT_TRUE(engine->recreate_instance(object));
		EXPECT_TRUE(engine->call_virtual(object, "_ready"));
		if (std::string(cls) == "Terminal") {
			standin::CallError err;
			engine->call(object, "set_font_size", { standin::Value(22) }, &err);
			EXPECT_EQ(err.error, 0);
			EXPECT_EQ(engine->call(object, "get_font_size"), standin::Value(22));
			EXPECT_TRUE(engine->ptrcall(object, "is_exited").as_bool());
			engine->notification(object, 10); // NOTIFICATION_ENTER_TREE
		}
		engine->free(object);
	}
	EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
}

TEST(Entry, RecreateFromAnotherThreadLeavesTheObjectWithoutAnInstance) {
	auto engine = load_addon();
	const standin::ObjectId terminal = engine->instantiate("Terminal");
	engine->clear_log();
	std::thread other([&] { engine->recreate_instance(terminal); });
	other.join();
	auto errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], HasSubstr("off the engine's main thread"));
	standin::CallError err;
	engine->call(terminal, "get_font_size", {}, &err);
	EXPECT_EQ(err.error, 1337);
	EXPECT_FALSE(engine->call_virtual(terminal, "_ready"));
	engine->free(terminal);
}

TEST(Entry, UnknownLevelsWarnAndActAsScene) {
	standin::Engine engine(config());
	ASSERT_TRUE(engine.load(CORVANE_ADDON_FILE));
	::testing::internal::CaptureStderr();
	engine.call_level_callback(true, 5);
	const std::string init_warning = ::testing::internal::GetCapturedStderr();
	EXPECT_THAT(init_warning, HasSubstr("WARNING: unknown initialization level 5\n"));
	EXPECT_EQ(trace_count(engine, "register_main_loop_callbacks"), 1);
	EXPECT_EQ(trace_count(engine, "register_class Terminal"), 1);

	::testing::internal::CaptureStderr();
	engine.call_level_callback(false, 5);
	const std::string deinit_warning = ::testing::internal::GetCapturedStderr();
	EXPECT_THAT(deinit_warning, HasSubstr("WARNING: unknown initialization level 5\n"));
	EXPECT_EQ(trace_count(engine, "unregister_class Terminal"), 1);
	engine.call_level_callback(false, 0);
	EXPECT_THAT(error_texts(engine), ::testing::IsEmpty());
}

} // namespace
} // namespace corvane_test

namespace corvane_test {
namespace {

// Every StringName the add-on makes (class, method, signal and property names, the names it
// interns for its calls) is released by the time the engine has de-initialised it, and none
// is released twice.
TEST(Entry, EveryStringNameIsReleasedOnce) {
	for (const bool editor : { false, true }) {
		SCOPED_TRACE(editor ? "editor" : "running project");
		const standin::StringNameCounts before = standin::Engine::string_name_counts();
		{
			auto engine = load_addon(config(editor));
			const standin::ObjectId terminal = engine->instantiate("Terminal");
			engine->add_to_tree(terminal);
			engine->call(terminal, "set_shell", { standin::Value("/bin/sh") });
			engine->call(terminal, "get_font_size");
			engine->ptrcall(terminal, "get_shell");
			engine->step_frame(0.016);
			if (editor) {
				engine->start_editor_plugins();
			}
			EXPECT_GT(standin::Engine::string_name_counts().references, before.references);
			// Counted while the library is still loaded: what it holds past its last
			// de-initialisation would otherwise go with its static destructors.
			engine->deinitialize();
			const standin::StringNameCounts after = standin::Engine::string_name_counts();
			EXPECT_EQ(after.references, before.references);
			EXPECT_EQ(after.names, before.names);
			EXPECT_EQ(after.faults, before.faults);
		}
		EXPECT_EQ(standin::Engine::string_name_counts().faults, before.faults);
	}
}

} // namespace
} // namespace corvane_test
