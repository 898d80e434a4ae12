// The reconcile pass on an engine without the 4.7 editor's queries of unsaved scenes and
// scripts and its reload of open scripts (Godot 4.6): what it cannot ask it must not take
// for "nothing unsaved", and what it cannot call it must not count as done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pass_scenario.h"

namespace corvane::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string SCAN = "EditorFileSystem.scan_sources()";
const std::string RELOAD_SCRIPTS = "ScriptEditor.reload_open_files()";
// The script editor's own check of its scripts against the disk.
const std::string SCRIPT_EDITOR_CHECK = "ScriptEditor.notification(2016)";
const std::string DIALOG = "EditorNode.notification(2016)";
const std::string RELOAD_MAIN = "EditorInterface.reload_scene_from_path(res://main.tscn)";

PassScenario older_engine() {
	return PassScenario(
			ProjectOptions{ .editor = true, .below = {}, .through_link = false, .methods_added_in_4_7 = false });
}

std::vector<std::string> error_lines(standin::Engine &p_engine) {
	std::vector<std::string> lines;
	for (const standin::LogLine &line : p_engine.errors()) {
		lines.push_back(line.description);
	}
	return lines;
}

TEST(OlderEngine, AChangedOpenSceneGoesToTheEditorsDialogWhateverItsEdits) {
	// Whether or not the scene has unsaved edits, the older engine cannot say so: the scene is
	// never reloaded by the pass, the editor's own dialog (with its "reload from disk") decides.
	for (const bool unsaved : { false, true }) {
		SCOPED_TRACE(unsaved ? "unsaved edits" : "no unsaved edits");
		PassScenario s = older_engine();
		s.open_scene("res://main.tscn", unsaved);
		s.write("main.tscn", "from outside");
		EXPECT_THAT(s.pass(), ElementsAre(SCAN, SCRIPT_EDITOR_CHECK));
		EXPECT_TRUE(s.sync->scene_conflicts.contains(s.project / "main.tscn"));
		// The script editor may be showing its own dialog: the editor's waits one retry.
		EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
		// Nothing could ever tell the pass that the edits were discarded: nothing waits.
		EXPECT_TRUE(s.sync->scene_prompts.empty());
		EXPECT_FALSE(s.sync->has_waiting_work());
		EXPECT_THAT(s.retry(), IsEmpty());

		// Changed again: the dialog again, never a reload.
		s.write("main.tscn", "from outside again");
		EXPECT_THAT(s.pass(), ElementsAre(SCAN, SCRIPT_EDITOR_CHECK));
		EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
		EXPECT_THAT(error_lines(s.engine()), IsEmpty());
	}
}

TEST(OlderEngine, TheEditorsOwnSaveIsStillKnownAsItsOwn) {
	PassScenario s = older_engine();
	s.open_scene("res://main.tscn");
	s.write("main.tscn", "saved by the editor");
	record_saved(s.sync.get(), "res://main.tscn");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, SCRIPT_EDITOR_CHECK));
	EXPECT_TRUE(s.sync->scene_conflicts.empty());
	EXPECT_THAT(s.retry(), IsEmpty());
}

TEST(OlderEngine, AModalWindowHoldsTheDialogAndTheScriptCheck) {
	PassScenario s = older_engine();
	const standin::ObjectId window = s.engine().instantiate("Window");
	s.engine().call(window, "set_exclusive", { standin::Value(true) });
	s.engine().add_to_tree(window, s.engine().base_control());
	s.open_scene("res://main.tscn");
	s.write("main.tscn");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_THAT(s.retry(), IsEmpty());
	s.engine().call(window, "set_visible", { standin::Value(false) });
	EXPECT_THAT(s.retry(), ElementsAre(SCRIPT_EDITOR_CHECK));
	EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
}

TEST(OlderEngine, EveryScriptChangeReachesTheScriptEditorsOwnCheck) {
	// The scripts the older engine holds with unsaved edits cannot be asked for: no clash is
	// held back for ever, each change goes to the script editor, which asks about those itself.
	PassScenario s = older_engine();
	s.world().unsaved_scripts = { "res://player.gd" };
	s.write("player.gd", "from outside");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, SCRIPT_EDITOR_CHECK));
	EXPECT_TRUE(s.sync->script_conflicts.empty());
	s.write("player.gd", "from outside again");
	s.write("enemy.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, SCRIPT_EDITOR_CHECK));
	EXPECT_FALSE(s.sync->has_waiting_work());
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_THAT(error_lines(s.engine()), IsEmpty());
}

TEST(OlderEngine, TheSameScenariosOnA47EngineUseItsQueries) {
	// The 4.7 engine, for contrast: the clean scene is reloaded at once, the scripts through
	// reload_open_files, and a script with unsaved edits holds later reloads.
	PassScenario s;
	s.open_scene("res://main.tscn");
	s.write("main.tscn", "from outside");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_MAIN, RELOAD_SCRIPTS));
	s.world().unsaved_scripts = { "res://player.gd" };
	s.write("player.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	s.write("enemy.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_THAT(error_lines(s.engine()), IsEmpty());
}

} // namespace
} // namespace corvane::test
