// The reconcile pass over a real project directory, a real watcher and the stand-in editor:
// what the editor is asked to do, in order, pass after pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "pass_scenario.h"
#include "sync/editor_queries.h"

namespace corvane::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Actions = std::vector<std::string>;

// Expected action lists compare these exact recorded strings in call order; every pass expected
// below begins with SCAN, while DIALOG only ever appears in a retry.
const std::string SCAN = "EditorFileSystem.scan_sources()";
const std::string RELOAD_SCRIPTS = "ScriptEditor.reload_open_files()";
const std::string DIALOG = "EditorNode.notification(2016)";

std::string reload_scene_call(const std::string &p_res_path) {
	return "EditorInterface.reload_scene_from_path(" + p_res_path + ")";
}

// Spelled like reload_scene_call; these reloads are expected from flush_deferred after the pass,
// never in the pass's own action list.
std::string reload_extension_call(const std::string &p_res_path) {
	return "GDExtensionManager.reload_extension(" + p_res_path + ")";
}

// A visible exclusive window (a modal dialog) deep below the editor's base control.
standin::ObjectId open_modal_window(standin::Engine &p_engine) {
	// The window sits under an extra Control rather than directly under the base control, so
	// whatever detects it has to look below the base control's direct children.
	const standin::ObjectId window = p_engine.instantiate("Window");
	p_engine.call(window, "set_exclusive", { standin::Value(true) });
	const standin::ObjectId holder = p_engine.instantiate("Control");
	p_engine.add_to_tree(holder, p_engine.base_control());
	p_engine.add_to_tree(window, holder);
	return window;
}

void close_window(standin::Engine &p_engine, standin::ObjectId p_window) {
	// Hiding the window, without freeing it, releases the work it held: the next retry runs a held
	// script reload, and a later retry any held dialog.
	p_engine.call(p_window, "set_visible", { standin::Value(false) });
}

// A repeated report is dropped when the path's time equals the one in seen_mtimes; a deletion is
// recorded as nullopt, so a second report of the missing file also compares equal.
TEST(Reconcile, AChangeAlreadyHandledDoesNothing) {
	PassScenario s;
	s.write("a.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	// Reported again with the same time: nothing.
	s.sync->reconcile(PathSet{ s.project / "a.gd" });
	// No frames ran after the direct reconcile call, so take_actions holds exactly what that one
	// call asked for.
	EXPECT_THAT(s.take_actions(), IsEmpty());

	// A deletion counts once: the second report of the missing file is dropped.
	s.remove("a.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	// The deleted path keeps its entry, holding nullopt rather than being erased; that stored
	// absence is what the next report is compared against.
	EXPECT_EQ(s.sync->seen_mtimes.at(s.project / "a.gd"), std::nullopt);
	s.sync->reconcile(PathSet{ s.project / "a.gd" });
	EXPECT_THAT(s.take_actions(), IsEmpty());
}

// Fifty writes in a row must fold into a single pass: over 120 frames exactly one SCAN and one
// script reload are expected.
TEST(Reconcile, ABurstOfWritesToOneFileGivesOnePass) {
	PassScenario s;
	for (int i = 0; i < 50; ++i) {
		s.write("generated.gd", "version " + std::to_string(i));
	}
	// Two seconds of frames at 60 per second: one pass, 0.2 s after the last event.
	EXPECT_THAT(s.frames(120, 1.0 / 60.0), ElementsAre(SCAN, RELOAD_SCRIPTS));
	// One entry, because all fifty writes touched generated.gd and seen_mtimes is keyed by path.
	EXPECT_EQ(s.sync->seen_mtimes.size(), 1u);
}

// Each case runs in its own scenario and must give exactly SCAN then one script reload, whatever
// kind of change it is, with nothing left owed to the retry.
TEST(Reconcile, AnyFreshChangeReloadsTheOpenScriptsOnce) {
	struct Case {
		const char *what;
		// Creates files that must already exist before the change; null for cases that only need
		// the change itself.
		std::function<void(const EditorProject &)> before; // before the watch starts
		std::function<void(PassScenario &)> change;
	};
	const Case cases[] = {
		{ "a script", nullptr, [](PassScenario &p_s) { p_s.write("player.gd"); } },
		{ "an image", nullptr, [](PassScenario &p_s) { p_s.write("icon.png"); } },
		{ "a scene that is not open", nullptr, [](PassScenario &p_s) { p_s.write("level.tscn"); } },
		{ "a deleted file", [](const EditorProject &p_p) { write_file(p_p / "old.gd"); },
				[](PassScenario &p_s) { p_s.remove("old.gd"); } },
		{ "a new directory", nullptr, [](PassScenario &p_s) { make_dirs(p_s.project / "levels"); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PassScenario s;
		// For a case with a before step, a first pass absorbs the existing files, with
		// unrelated.txt giving it something fresh, so only the change under test reaches the
		// checked pass.
		if (c.before) {
			c.before(s.project);
			s.write("unrelated.txt");
			s.pass(); // the file exists now: its creation is handled
		}
		c.change(s);
		EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
		// The reload is not repeated: an empty retry shows the pass left no waiting work.
		EXPECT_THAT(s.retry(), IsEmpty());
	}
}

// With a modal window open the pass does SCAN only and retries do nothing; once it closes, the
// retry does the held script reload without scanning again, and then no work waits.
TEST(Reconcile, RetriesNeverRescan) {
	PassScenario s;
	const standin::ObjectId window = open_modal_window(s.engine());
	s.write("a.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_THAT(s.retry(), IsEmpty());
	close_window(s.engine(), window);
	EXPECT_THAT(s.retry(), ElementsAre(RELOAD_SCRIPTS));
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_FALSE(s.sync->has_waiting_work());
}

// Demo and the add-on's own extension count as loaded, unloaded does not; each case checks the
// pass's actions, the reloads run afterwards by flush_deferred, and whether the pass asked
// is_extension_loaded.
TEST(Reconcile, ExtensionReloads) {
	const std::string demo = "res://addons/demo/demo.gdextension";
	const std::string own = "res://addons/corvane/corvane.gdextension";
	const std::string unloaded = "res://addons/unloaded/unloaded.gdextension";
	const std::string rebuilt_map_demo = "ConfigFile.load(" + demo + ")";
	const std::string rebuilt_map_own = "ConfigFile.load(" + own + ")";
	struct Case {
		const char *what;
		// Paths relative to the project root, each written in turn before the checked pass.
		std::vector<std::string> changed;
		Actions pass;
		Actions deferred;
		// True when some call in last_calls starts with GDExtensionManager.is_extension_loaded.
		bool asks_whether_loaded;
	};
	// Two libraries of demo give two separate reload requests; a changed extension file rebuilds
	// the map by loading only the loaded extensions, demo then own; the add-on's own files and a
	// library no map entry lists never ask whether anything is loaded.
	const Case cases[] = {
		{ "a library of a loaded extension", { "addons/demo/bin/libdemo.so" }, { SCAN, RELOAD_SCRIPTS },
				{ reload_extension_call(demo) }, true },
		{ "two libraries of one extension: one reload each",
				{ "addons/demo/bin/libdemo.so", "addons/demo/bin/libdemo.dylib" }, { SCAN, RELOAD_SCRIPTS },
				{ reload_extension_call(demo), reload_extension_call(demo) }, true },
		{ "the extension file itself: reloaded, and the map built again", { "addons/demo/demo.gdextension" },
				{ SCAN, rebuilt_map_demo, rebuilt_map_own, RELOAD_SCRIPTS }, { reload_extension_call(demo) }, true },
		{ "the add-on's own library", { "addons/corvane/bin/libcorvane.linux.x86_64.so" }, { SCAN, RELOAD_SCRIPTS }, {},
				false },
		{ "the add-on's own extension file", { "addons/corvane/corvane.gdextension" }, { SCAN, RELOAD_SCRIPTS }, {},
				false },
		{ "an extension that is not loaded", { "addons/unloaded/unloaded.gdextension" }, { SCAN, RELOAD_SCRIPTS }, {},
				true },
		{ "a library no loaded extension lists", { "addons/unloaded/bin/libother.so" }, { SCAN, RELOAD_SCRIPTS }, {},
				false },
		{ "a file named .gdextension is no extension file", { "addons/.gdextension" }, { SCAN, RELOAD_SCRIPTS }, {},
				false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PassScenario s;
		s.write("addons/demo/demo.gdextension",
				"[libraries]\nlinux.x86_64 = \"res://addons/demo/bin/libdemo.so\"\n"
				"macos = \"res://addons/demo/bin/libdemo.dylib\"\n");
		s.write("addons/corvane/corvane.gdextension",
				"[libraries]\nlinux.x86_64 = \"res://addons/corvane/bin/libcorvane.linux.x86_64.so\"\n");
		s.write("addons/unloaded/unloaded.gdextension",
				"[libraries]\nlinux.x86_64 = \"res://addons/unloaded/bin/libother.so\"\n");
		// Handles the creation of the three extension files, so the checked pass sees only the
		// case's own changes.
		s.pass();
		s.world().loaded_extensions = { demo, own };
		// The map is built after loaded_extensions is set, so it covers demo and own only;
		// take_actions then discards everything the setup recorded.
		s.sync->library_map = build_library_map();
		s.take_actions();
		for (const std::string &name : c.changed) {
			// An extension file stays readable; a library's bytes do not matter.
			s.write(name, name.ends_with(".gdextension") ? "[libraries]\nlinux = \"res://lib.so\"\n" : "changed");
		}
		EXPECT_EQ(s.pass(), c.pass);
		// Only whether the query happened is checked, not how often.
		const bool asked = std::any_of(s.last_calls.begin(), s.last_calls.end(),
				[](const std::string &p_call) { return p_call.starts_with("GDExtensionManager.is_extension_loaded"); });
		EXPECT_EQ(asked, c.asks_whether_loaded);
		// Requested during the pass, run by the engine afterwards.
		EXPECT_EQ(s.flush_deferred(), c.deferred);
	}
}

// Writing project.godot sets project_changed in the pass; the next retry raises the dialog once
// and clears the flag, and a further retry finds nothing owed.
TEST(Reconcile, TheProjectFileLeadsToOneDialog) {
	PassScenario s;
	s.open_scene("res://project.godot"); // even listed as open, it is never reloaded as a scene
	s.write("project.godot");
	// The script reload comes first; the dialog waits for the next retry.
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	EXPECT_TRUE(s.sync->project_changed);
	EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
	EXPECT_FALSE(s.sync->project_changed);
	EXPECT_THAT(s.retry(), IsEmpty());
}

// record_saved notes the editor's own save in saved_mtimes; a pass finding the file at that time
// neither reloads nor records a conflict and keeps the record, while a later outside write reloads
// the scene and erases it.
TEST(Reconcile, OpenScenesWithoutUnsavedEditsAreReloadedButNotAfterTheEditorsOwnSave) {
	PassScenario s;
	s.open_scene("res://main.tscn");
	s.write("main.tscn", "from outside");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, reload_scene_call("res://main.tscn"), RELOAD_SCRIPTS));

	// The editor saves the scene: its change leads to no reload and no conflict.
	s.write("main.tscn", "saved by the editor");
	record_saved(s.sync.get(), "res://main.tscn");
	// Kept to show that the pass left the record of the save unchanged.
	const FileTime saved = s.sync->saved_mtimes.at(s.project / "main.tscn");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	EXPECT_TRUE(s.sync->scene_conflicts.empty());
	EXPECT_EQ(s.sync->saved_mtimes.at(s.project / "main.tscn"), saved);

	// Changed from outside after that save: reloaded, and the record of the save is gone.
	s.write("main.tscn", "from outside again");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, reload_scene_call("res://main.tscn"), RELOAD_SCRIPTS));
	EXPECT_FALSE(s.sync->saved_mtimes.contains(s.project / "main.tscn"));
}

// A scene with unsaved edits is not reloaded by the pass; its path goes into scene_conflicts, the
// next retry raises the dialog and moves it into scene_prompts, and retries stay empty while the
// edits remain.
TEST(Reconcile, ASceneWithUnsavedEditsWaitsForTheDialogUntilDiscardedOrSaved) {
	enum class Ending { DISCARDED, SAVED };
	for (const Ending ending : { Ending::DISCARDED, Ending::SAVED }) {
		SCOPED_TRACE(ending == Ending::DISCARDED ? "edits discarded" : "edits saved");
		PassScenario s;
		s.open_scene("res://main.tscn", true);
		s.write("main.tscn", "from outside");
		EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
		EXPECT_TRUE(s.sync->scene_conflicts.contains(s.project / "main.tscn"));
		EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
		EXPECT_TRUE(s.sync->scene_prompts.contains(s.project / "main.tscn"));
		// Still unsaved: it waits, without another dialog.
		EXPECT_THAT(s.retry(), IsEmpty());
		EXPECT_THAT(s.retry(), IsEmpty());
		// Discarded: once open_scene marks the scene clean, the retry does the reload. Saved: the
		// recorded save matches the file, so the pass reloads nothing. Either way scene_prompts
		// ends empty.
		if (ending == Ending::DISCARDED) {
			s.open_scene("res://main.tscn", false);
			EXPECT_THAT(s.retry(), ElementsAre(reload_scene_call("res://main.tscn")));
		} else {
			s.write("main.tscn", "saved by the editor");
			record_saved(s.sync.get(), "res://main.tscn");
			s.open_scene("res://main.tscn", false);
			EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
		}
		EXPECT_TRUE(s.sync->scene_prompts.empty());
		EXPECT_THAT(s.retry(), IsEmpty());
	}
}

// With auto-reload off, a changed script with unsaved edits and a changed shader with an open
// editor are only scanned; nothing is queued, so no retry picks them up later.
TEST(Reconcile, WithAutoReloadOffScriptsAndShadersAreLeftAlone) {
	PassScenario s;
	s.engine().set_editor_setting(AUTO_RELOAD_SETTING, standin::Value(false));
	const standin::ObjectId shader_editor =
			standin::make_editor_internal_node(s.engine(), "TextShaderEditor", "Shader");
	s.engine().add_to_tree(shader_editor, s.engine().base_control());
	s.engine().add_to_tree(s.engine().instantiate("CodeEdit"), shader_editor);
	s.world().unsaved_scripts = { "res://player.gd" };
	s.write("player.gd");
	s.write("water.gdshader");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_TRUE(s.sync->script_changes.empty());
	EXPECT_TRUE(s.sync->script_conflicts.empty());
	EXPECT_TRUE(s.sync->shader_changes.empty());
	EXPECT_THAT(s.retry(), IsEmpty());
}

// With a modal window open, the clean scene is still reloaded in the pass and the extension reload
// still requested, while the script reload and the dirty scene's dialog wait; after closing they
// come one per retry, scripts first.
TEST(Reconcile, AModalWindowHoldsScriptsAndTheDialogButNotScenesAndExtensions) {
	PassScenario s;
	s.write("addons/demo/demo.gdextension", "[libraries]\nlinux = \"res://addons/demo/bin/libdemo.so\"\n");
	s.pass();
	s.world().loaded_extensions = { "res://addons/demo/demo.gdextension" };
	s.sync->library_map = build_library_map();
	s.take_actions();
	s.open_scene("res://clean.tscn");
	s.open_scene("res://dirty.tscn", true);
	const standin::ObjectId window = open_modal_window(s.engine());
	s.write("clean.tscn");
	s.write("dirty.tscn");
	s.write("addons/demo/bin/libdemo.so");
	s.write("player.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, reload_scene_call("res://clean.tscn")));
	EXPECT_THAT(s.flush_deferred(), ElementsAre(reload_extension_call("res://addons/demo/demo.gdextension")));
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_THAT(s.retry(), IsEmpty());
	close_window(s.engine(), window);
	EXPECT_THAT(s.retry(), ElementsAre(RELOAD_SCRIPTS));
	EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
	EXPECT_TRUE(s.sync->scene_prompts.contains(s.project / "dirty.tscn"));
}

// A clashing script lands in script_conflicts after one request to the script editor; while it
// stands, another script's change gets only SCAN and retries stay empty, until clearing the
// unsaved set lets one retry reload.
TEST(Reconcile, ScriptsWhoseUnsavedEditsClashHoldFurtherReloads) {
	PassScenario s;
	s.world().unsaved_scripts = { "res://player.gd" };
	s.write("player.gd", "from outside");
	// The clash is noted and the script editor asked once; it shows the clash itself.
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	EXPECT_TRUE(s.sync->script_conflicts.contains(s.project / "player.gd"));
	s.write("enemy.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_THAT(s.retry(), IsEmpty());
	// The edits are discarded: one reload, then nothing more to do.
	s.world().unsaved_scripts.clear();
	EXPECT_THAT(s.retry(), ElementsAre(RELOAD_SCRIPTS));
	EXPECT_FALSE(s.sync->has_waiting_work());
	EXPECT_THAT(s.retry(), IsEmpty());
}

// The script reload is held, not dropped, while no script editor exists, and comes on the first
// retry once one does.
TEST(Reconcile, WithoutAScriptEditorScriptsWait) {
	PassScenario s;
	s.world().has_script_editor = false;
	s.write("player.gd");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	EXPECT_THAT(s.retry(), IsEmpty());
	s.world().has_script_editor = true;
	EXPECT_THAT(s.retry(), ElementsAre(RELOAD_SCRIPTS));
}

TEST(Reconcile, ShaderEditorsWithoutUnsavedEditsAreRefreshed) {
	PassScenario s;
	standin::Engine &engine = s.engine();
	// p_name prefixes the editor's refresh call in the recording; its CodeEdit sits one
	// VBoxContainer below it, and giving that CodeEdit text is how a case marks unsaved edits.
	auto add_shader_editor = [&](const char *p_name, bool p_code_edit, bool p_unsaved) {
		const standin::ObjectId editor = standin::make_editor_internal_node(engine, "TextShaderEditor", p_name);
		engine.add_to_tree(editor, engine.base_control());
		if (p_code_edit) {
			const standin::ObjectId holder = engine.instantiate("VBoxContainer");
			const standin::ObjectId code = engine.instantiate("CodeEdit");
			engine.add_to_tree(holder, editor);
			engine.add_to_tree(code, holder);
			if (p_unsaved) {
				engine.call(code, "set_text", { standin::Value("edited") });
			}
		}
	};
	// In tree order only Clean and AlsoClean are refreshed: Unsaved has edited text and NoCodeEdit
	// has no CodeEdit at all.
	add_shader_editor("Clean", true, false);
	add_shader_editor("Unsaved", true, true);
	add_shader_editor("NoCodeEdit", false, false);
	add_shader_editor("AlsoClean", true, false);
	// Whichever shader file changed, every clean shader editor looks again.
	s.write("effects/common.gdshaderinc");
	EXPECT_THAT(
			s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS, "Clean.notification(2016)", "AlsoClean.notification(2016)"));
	// The pass that did the refreshes empties shader_changes.
	EXPECT_TRUE(s.sync->shader_changes.empty());
	// A deleted shader file refreshes nothing.
	s.remove("effects/common.gdshaderinc");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
}

// Terminal holds focus when the dialog step starts; the hook moves focus in one of four ways, and
// focus goes back to Terminal only when another control took it, not when unchanged, dropped or
// freed.
TEST(Reconcile, FocusReturnsToWhereItWas) {
	enum class Reaction { TAKES_FOCUS, NONE, FREES_THE_CONTROL, DROPS_FOCUS };
	struct Case {
		const char *what;
		Reaction reaction;
		Actions retry;
	};
	const Case cases[] = {
		{ "the dialog takes focus: it comes back", Reaction::TAKES_FOCUS,
				{ DIALOG, "Dialog.grab_focus(false)", "Terminal.grab_focus(false)" } },
		{ "focus stays where it was", Reaction::NONE, { DIALOG } },
		{ "the control that had focus is freed", Reaction::FREES_THE_CONTROL, { DIALOG } },
		{ "nothing has focus at the end", Reaction::DROPS_FOCUS, { DIALOG } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PassScenario s;
		standin::Engine &engine = s.engine();
		auto focusable = [&](const char *p_name) {
			const standin::ObjectId control = engine.instantiate("LineEdit");
			engine.call(control, "set_name", { standin::Value(standin::StringName{ p_name }) });
			engine.call(control, "set_focus_mode", { standin::Value(int64_t(2)) });
			engine.add_to_tree(control, engine.base_control());
			return control;
		};
		const standin::ObjectId terminal = focusable("Terminal");
		const standin::ObjectId dialog = focusable("Dialog");
		engine.call(terminal, "grab_focus");
		// Drops the calls made while setting up focus, so the retry list shows only what the
		// dialog step did.
		s.take_actions();
		// Runs inside the check the dialog step makes; ids are copied in, while the engine is held
		// by reference and outlives the lambda.
		s.world().on_external_change_check = [&engine, reaction = c.reaction, terminal, dialog] {
			switch (reaction) {
				case Reaction::TAKES_FOCUS:
					engine.call(dialog, "grab_focus");
					break;
				case Reaction::FREES_THE_CONTROL:
					engine.free(terminal);
					break;
				case Reaction::DROPS_FOCUS:
					engine.call(terminal, "release_focus");
					break;
				case Reaction::NONE:
					break;
			}
		};
		// A project file change is what makes the retry raise the dialog, giving the hook its
		// turn.
		s.write("project.godot");
		EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
		EXPECT_EQ(s.retry(), c.retry);
	}
}

// The window holds the dialog while the scene is written and then deleted over two passes; after
// it closes, the first retry reloads scripts and the second still raises the dialog for the
// deleted scene.
TEST(Reconcile, ADeletedSceneWithUnsavedEditsStillGetsTheDialog) {
	PassScenario s;
	s.open_scene("res://main.tscn", true);
	const standin::ObjectId window = open_modal_window(s.engine());
	s.write("main.tscn");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	s.remove("main.tscn");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN));
	close_window(s.engine(), window);
	EXPECT_THAT(s.retry(), ElementsAre(RELOAD_SCRIPTS));
	// Its recorded time and its time now are both absent, hence equal.
	EXPECT_THAT(s.retry(), ElementsAre(DIALOG));
	EXPECT_TRUE(s.sync->scene_prompts.contains(s.project / "main.tscn"));
}

// A Panel as base control leaves no editor root node for the dialog; it becomes one warning logged
// by present_scene_dialog, project_changed is cleared anyway, and later retries add no second
// warning.
TEST(Reconcile, WithoutTheEditorsRootNodeTheDialogBecomesAWarning) {
	PassScenario s;
	standin::set_editor_base_control(s.engine(), s.engine().instantiate("Panel"));
	s.write("project.godot");
	EXPECT_THAT(s.pass(), ElementsAre(SCAN, RELOAD_SCRIPTS));
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_THAT(s.project.warnings(),
			ElementsAre("[corvane] EditorNode not found; refocus the editor to resolve external changes"));
	EXPECT_EQ(s.engine().log().back().function, "ExternalSync::present_scene_dialog");
	// Not owed again: no retry waits for it.
	EXPECT_FALSE(s.sync->project_changed);
	EXPECT_THAT(s.retry(), IsEmpty());
	EXPECT_EQ(s.project.warnings().size(), 1u);
}

// Counting kept.gd and new.gd: 2046 deleted paths make 2048 entries, which stay; 2047 make 2049,
// which prunes down to the two existing files; 3000 make 3002 and also end at 2.
TEST(Reconcile, SeenTimesArePrunedOfDeletedFilesFrom2049Entries) {
	struct Case {
		int deleted;
		size_t after;
	};
	// One existing file with an outdated record, the deleted files, and the new change.
	const Case cases[] = { { 2046, 2048 }, { 2047, 2 }, { 3000, 2 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.deleted);
		PassScenario s;
		s.write("kept.gd");
		s.pass();
		// An existing file survives pruning even though its recorded time is out of date.
		s.sync->seen_mtimes[s.project / "kept.gd"] = Mtime{ 1, 1 };
		for (int i = 0; i < c.deleted; ++i) {
			s.sync->seen_mtimes[s.project / ("gone/" + std::to_string(i) + ".gd")] = Mtime{ 2, 2 };
		}
		s.write("new.gd");
		s.pass();
		EXPECT_EQ(s.sync->seen_mtimes.size(), c.after);
		EXPECT_TRUE(s.sync->seen_mtimes.contains(s.project / "new.gd"));
		EXPECT_TRUE(s.sync->seen_mtimes.contains(s.project / "kept.gd"));
	}
}

} // namespace
} // namespace corvane::test
