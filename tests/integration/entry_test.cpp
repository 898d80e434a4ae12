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

TEST(EntryDeathTest, EngineAccessOffTheMainThreadIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
			{
				auto engine = load_addon();
				const standin::ObjectId terminal = engine->instantiate("Terminal");
				std::thread other([&] { engine->call(terminal, "get_font_size"); });
				other.join();
			},
			"off the engine's main thread");
}

} // namespace
} // namespace corvane_test

namespace corvane_test {
namespace {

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
