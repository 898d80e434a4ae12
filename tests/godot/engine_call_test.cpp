// What an engine call made through the binding layer asks of the engine: after the first
// call, no singleton lookup, no name made and no heap allocation of its own, whether the
// call is a pointer call or a Variant call of a vararg method.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "godot/builtins.h"
#include "godot/engine_classes.h"
#include "godot/engine_method.h"
#include "godot/interface.h"
#include "godot/variant.h"
#include "in_process_binding.h"

namespace corvane_test {
namespace {

const godot::InternedName FONT_COLOR("font_color");
const godot::InternedName EDITOR_TYPE("Editor");
const godot::InternedName SIGNAL_NAME("some_signal");
godot::EngineMethod object_emit_signal("Object", "emit_signal", 4047867050, godot::Level::CORE);
godot::EngineMethod rendering_server_is_render_loop_enabled(
		"RenderingServer", "is_render_loop_enabled", 36873697, godot::Level::SERVERS);
// Looked up on first use: one the engine has, one it lacks (as a 4.6 engine lacks 4.7's).
godot::EngineMethod engine_is_editor_hint_late(
		"Engine", "is_editor_hint", 36873697, godot::Level::CORE, godot::Lookup::ON_FIRST_CALL);
godot::EngineMethod node_method_of_a_newer_engine(
		"Node", "method_of_a_newer_engine", 3218959716, godot::Level::SCENE, godot::Lookup::ON_FIRST_CALL);

std::vector<std::string> error_texts(standin::Engine &p_engine) {
	std::vector<std::string> out;
	for (const standin::LogLine &line : p_engine.errors()) {
		out.push_back(line.description);
	}
	return out;
}

TEST(EngineCalls, AMethodLookedUpOnFirstCallIsAskedForThenAndAMissingOneIsReportedOnce) {
	InProcessBinding binding(false);
	// Nothing is asked of the engine, or reported, while the levels come.
	EXPECT_EQ(engine_is_editor_hint_late.get_bind(), nullptr);
	EXPECT_TRUE(error_texts(binding.engine()).empty());

	GDExtensionBool editor = 1;
	EXPECT_TRUE(engine_is_editor_hint_late.ptrcall(godot::singleton("Engine"), {}, &editor));
	EXPECT_EQ(editor, 0);
	EXPECT_NE(engine_is_editor_hint_late.get_bind(), nullptr);

	GDExtensionObjectPtr root = godot::gdi().object_get_instance_from_id(binding.engine().root());
	for (int i = 0; i < 3; ++i) {
		EXPECT_FALSE(node_method_of_a_newer_engine.ptrcall(root, {}, nullptr));
	}
	const std::vector<std::string> errors = error_texts(binding.engine());
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_EQ(errors[0], "[corvane] engine method Node::method_of_a_newer_engine with hash 3218959716 was not found");
}

TEST(EngineCalls, RepeatedCallsAskTheEngineForNothingButTheCall) {
	InProcessBinding binding(true);
	GDExtensionObjectPtr base = godot::gdi().object_get_instance_from_id(binding.engine().base_control());
	ASSERT_NE(base, nullptr);
	const godot::Variant signal(SIGNAL_NAME.get());
	const godot::Variant argument(int64_t(3));
	struct Case {
		const char *what;
		std::function<void()> call;
		bool pointer_call;
	};
	const Case cases[] = {
		{ "Engine.is_editor_hint on its singleton", [] { godot::engine_is_editor_hint(); }, true },
		{ "DisplayServer.is_dark_mode on its singleton", [] { godot::display_server_is_dark_mode(); }, true },
		{ "Control.has_theme_color with interned names",
				[&] { godot::control_has_theme_color(base, FONT_COLOR, EDITOR_TYPE); }, true },
		{ "a singleton no one declared, by name",
				[] {
					godot::call_engine_bool(
							rendering_server_is_render_loop_enabled, godot::singleton("RenderingServer"));
				},
				true },
		{ "Object.emit_signal, a Variant call of a vararg method",
				[&] {
					object_emit_signal.call(base, { &signal, &argument });
				},
				false },
	};
	set_null_binds(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		c.call(); // whatever is made once is made now
		const EngineAsks before = engine_asks();
		const uint64_t allocations = heap_allocations();
		for (int i = 0; i < 100; ++i) {
			c.call();
		}
		const EngineAsks after = engine_asks();
		EXPECT_EQ(heap_allocations(), allocations);
		EXPECT_EQ(after.names_made, before.names_made);
		EXPECT_EQ(after.singleton_lookups, before.singleton_lookups);
		EXPECT_EQ(after.pointer_calls - before.pointer_calls, c.pointer_call ? 100u : 0u);
		EXPECT_EQ(after.variant_calls - before.variant_calls, c.pointer_call ? 0u : 100u);
	}
	set_null_binds(false);
}

TEST(EngineCalls, SingletonsAreLookedUpOnceOnTheirFirstUse) {
	for (const bool editor : { false, true }) {
		SCOPED_TRACE(editor ? "editor" : "running project");
		InProcessBinding binding(editor);
		// The levels came without a lookup: the engine makes some singletons later than their
		// level (DisplayServer) and refuses EditorInterface in a running project with an error.
		const EngineAsks resolved = engine_asks();
		EXPECT_EQ(godot::engine_is_editor_hint(), editor);
		EXPECT_NE(godot::singleton("DisplayServer"), nullptr);
		// The Editor level already asked for Engine, to learn whether the editor runs.
		EXPECT_EQ(engine_asks().singleton_lookups, resolved.singleton_lookups + (editor ? 1 : 2));
		// Found once, kept.
		const EngineAsks used = engine_asks();
		EXPECT_NE(godot::singleton("Engine"), nullptr);
		EXPECT_NE(godot::singleton("DisplayServer"), nullptr);
		EXPECT_EQ(godot::engine_is_editor_hint(), editor);
		EXPECT_EQ(engine_asks().singleton_lookups, used.singleton_lookups);
		if (editor) {
			EXPECT_NE(godot::editor_interface(), nullptr);
			EXPECT_EQ(engine_asks().singleton_lookups, used.singleton_lookups + 1);
		}
	}
}

TEST(EngineCalls, ShutdownReleasesEveryNameAndSingleton) {
	const standin::StringNameCounts before = standin::Engine::string_name_counts();
	{
		InProcessBinding binding(true);
		GDExtensionObjectPtr base = godot::gdi().object_get_instance_from_id(binding.engine().base_control());
		godot::control_has_theme_color(base, FONT_COLOR, EDITOR_TYPE);
		godot::singleton("TextServerManager");
		EXPECT_GT(standin::Engine::string_name_counts().references, before.references);
		godot::shutdown_binding();
		const standin::StringNameCounts after = standin::Engine::string_name_counts();
		EXPECT_EQ(after.references, before.references);
		EXPECT_EQ(after.faults, before.faults);
	}
	// Set up again, the binding finds its singletons and names again.
	InProcessBinding again(true);
	EXPECT_NE(godot::singleton("TextServerManager"), nullptr);
	GDExtensionObjectPtr base = godot::gdi().object_get_instance_from_id(again.engine().base_control());
	again.engine().set_theme_color("Editor", "font_color", { 1, 1, 1, 1 });
	EXPECT_TRUE(godot::control_has_theme_color(base, FONT_COLOR, EDITOR_TYPE));
}

} // namespace
} // namespace corvane_test
