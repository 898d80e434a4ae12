// What the sync asks of the editor, and the saved-scene records, against the stand-in editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_project.h"
#include "godot/editor_calls.h"
#include "godot/engine_classes.h"
#include "godot/interface.h"
#include "sync/editor_queries.h"
#include "sync/external_sync.h"
#include "sync/sync_node.h"

namespace corvane::test {
namespace {

using testing::ElementsAre;

GDExtensionObjectPtr object_of(standin::ObjectId p_id) {
	return godot::gdi().object_get_instance_from_id(p_id);
}

// A sync state without a watcher, enough for the records.
std::unique_ptr<ExternalSync> bare_sync(const EditorProject &p_project) {
	// Only the receiver is kept and the watcher is null, so the state gets no events of its own.
	auto [sender, receiver] = make_channel<WatchItem>();
	return std::make_unique<ExternalSync>(nullptr, std::move(receiver), p_project.dir(), p_project.dir());
}

TEST(SavedScenes, RecordedUnderTheGlobalPathWithTheTimeRightAfterTheSave) {
	EditorProject project;
	auto sync = bare_sync(project);
	write_file(project / "main.tscn");
	set_mtime(project / "main.tscn", 1700000000, 10);
	record_saved(sync.get(), "res://main.tscn");
	ASSERT_EQ(sync->saved_mtimes.size(), 1u);
	EXPECT_EQ(sync->saved_mtimes.at(project / "main.tscn"), (Mtime{ 1700000000, 10 }));

	// Saved again: only the later time is kept.
	set_mtime(project / "main.tscn", 1700000001, 20);
	record_saved(sync.get(), "res://main.tscn");
	ASSERT_EQ(sync->saved_mtimes.size(), 1u);
	EXPECT_EQ(sync->saved_mtimes.at(project / "main.tscn"), (Mtime{ 1700000001, 20 }));

	// A scene whose file cannot be read is recorded as absent.
	record_saved(sync.get(), "res://gone.tscn");
	// A file that cannot be read still gets an entry, holding nullopt, which differs from having
	// no entry.
	ASSERT_TRUE(sync->saved_mtimes.contains(project / "gone.tscn"));
	EXPECT_EQ(sync->saved_mtimes.at(project / "gone.tscn"), std::nullopt);
}

TEST(SavedScenes, WithoutASyncStateNothingHappens) {
	EditorProject project;
	// Both the free function and a node without a sync state take a null state and ask nothing of
	// the editor.
	record_saved(nullptr, "res://main.tscn");
	SyncNode node(nullptr);
	node.record_saved("res://main.tscn");
	EXPECT_EQ(node.sync_state(), nullptr);
	EXPECT_TRUE(project.world().calls.empty());
}

TEST(EditorQueries, ResourceAndFileSystemPaths) {
	EditorProject project;
	EXPECT_EQ(global_path("res://scenes/a.tscn"), project / "scenes/a.tscn");
	EXPECT_EQ(res_path(project / "scenes/a.tscn")->utf8(), "res://scenes/a.tscn");
	// A path outside the project comes back unchanged.
	EXPECT_EQ(res_path("/elsewhere/a.tscn")->utf8(), "/elsewhere/a.tscn");
	// A name that is not valid UTF-8 has no resource path.
	EXPECT_FALSE(res_path(project / "bad\xff.tscn").has_value());

	PathSet set;
	standin::EditorWorld &world = project.world();
	world.open_scenes = { "res://a.tscn", "res://sub/b.tscn" };
	insert_global_paths(godot::editor_get_open_scenes(), set);
	EXPECT_TRUE(same_paths(set, PathSet{ project / "a.tscn", project / "sub/b.tscn" }));
	insert_global_paths(godot::PackedStringArray(), set);
	EXPECT_EQ(set.size(), 2u);
}

TEST(EditorQueries, ReloadSceneNeedsAResourcePath) {
	EditorProject project;
	// With no resource path for the name, no reload is asked for.
	reload_scene(project / "bad\xff.tscn");
	EXPECT_TRUE(project.take_calls().empty());
	reload_scene(project / "a.tscn");
	EXPECT_THAT(project.take_calls(), ElementsAre("EditorInterface.reload_scene_from_path(res://a.tscn)"));
}

TEST(EditorQueries, EditorRootNodeFromTheBaseControlUp) {
	EditorProject project;
	standin::Engine &engine = project.engine();
	const GDExtensionObjectPtr editor_node = object_of(standin::editor_root_node(engine));
	ASSERT_NE(editor_node, nullptr);
	EXPECT_EQ(find_editor_node(), editor_node);

	// A base control that is itself the editor's root node.
	const standin::ObjectId own = standin::make_editor_internal_node(engine, "EditorNode", "Own");
	// The base control is itself an EditorNode, and the search counts its starting node.
	standin::set_editor_base_control(engine, own);
	EXPECT_EQ(find_editor_node(), object_of(own));

	// A base control with no such node above it.
	const standin::ObjectId loose = engine.instantiate("Panel");
	// A Panel with no EditorNode above it: no node is found, and no exclusive window is reported.
	standin::set_editor_base_control(engine, loose);
	EXPECT_EQ(find_editor_node(), nullptr);
	EXPECT_FALSE(exclusive_window_open());
	engine.free(own);
	engine.free(loose);
}

TEST(EditorQueries, ExclusiveWindowOpen) {
	struct Case {
		const char *what;
		bool visible;
		bool exclusive;
		bool under_editor;
		bool open;
	};
	const Case cases[] = {
		{ "a visible exclusive window", true, true, true, true },
		{ "a hidden exclusive window", false, true, true, false },
		{ "a visible window that is not exclusive", true, false, true, false },
		{ "an exclusive window outside the editor's root node", true, true, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Each case uses a fresh project, so windows from an earlier case cannot count.
		EditorProject project;
		standin::Engine &engine = project.engine();
		EXPECT_FALSE(exclusive_window_open());
		const standin::ObjectId window = engine.instantiate("Window");
		engine.call(window, "set_exclusive", { standin::Value(c.exclusive) });
		engine.call(window, "set_visible", { standin::Value(c.visible) });
		// Deep below the base control, as the editor's dialogs are.
		const standin::ObjectId holder = engine.instantiate("Control");
		engine.add_to_tree(holder, c.under_editor ? engine.base_control() : engine.root());
		engine.add_to_tree(window, holder);
		EXPECT_EQ(exclusive_window_open(), c.open);
	}
}

TEST(EditorQueries, FocusOwner) {
	EditorProject project;
	standin::Engine &engine = project.engine();
	// Nothing has focus before the LineEdit grabs it.
	EXPECT_EQ(focus_owner(), nullptr);
	const standin::ObjectId edit = engine.instantiate("LineEdit");
	engine.add_to_tree(edit, engine.base_control());
	engine.call(edit, "set_focus_mode", { standin::Value(int64_t(2)) });
	engine.call(edit, "grab_focus");
	EXPECT_EQ(focus_owner(), object_of(edit));
}

TEST(EditorQueries, AutoReloadSetting) {
	struct Case {
		const char *what;
		std::optional<standin::Value> value; // none: absent
		bool enabled;
	};
	const Case cases[] = {
		{ "absent", std::nullopt, true },
		{ "on", standin::Value(true), true },
		{ "off", standin::Value(false), false },
		{ "a number", standin::Value(int64_t(0)), true },
		{ "a string", standin::Value("false"), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EditorProject project;
		if (c.value) {
			project.engine().set_editor_setting(AUTO_RELOAD_SETTING, *c.value);
		}
		EXPECT_EQ(auto_reload_enabled(), c.enabled);
	}
	// Outside the editor, auto reload reads as on, and neither an editor node nor a focus owner is
	// found.
	EditorProject outside_the_editor(false);
	EXPECT_TRUE(auto_reload_enabled());
	EXPECT_EQ(find_editor_node(), nullptr);
	EXPECT_EQ(focus_owner(), nullptr);
}

TEST(EditorQueries, Utf8Validity) {
	struct Case {
		std::string text;
		bool valid;
	};
	const Case cases[] = {
		{ "plain", true }, { "caf\xc3\xa9", true }, { "\xf0\x9f\x98\x80", true }, { "\xff", false },
		{ "\xc3", false }, // cut short
		{ "\xc0\xaf", false }, // overlong "/"
		{ "\xed\xa0\x80", false }, // a UTF-16 surrogate
		{ "\xf4\x90\x80\x80", false }, // past U+10FFFF
	};
	for (const Case &c : cases) {
		// PrintToString puts the failing case's bytes in the message.
		EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
	}
}

} // namespace
} // namespace corvane::test
