// The stand-in's engine classes behind the external-change sync: configuration files, the
// loaded extensions, resource paths, and the editor's scenes, scripts, windows and nodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine_impl.h"
#include "probe_fixture.h"
#include "standin/editor_world.h"
#include "standin/engine.h"
#include "world_state.h"

namespace standin {
namespace {

using test::ProbeProject;
using testing::ElementsAre;

// Tests that only handle paths keep the default directory. Tests that read files from disk pass a
// ProbeProject's directory.
EngineConfig quiet(bool p_editor, const std::filesystem::path &p_project = "/projects/demo") {
	EngineConfig c;
	c.echo_log = false;
	c.editor = p_editor;
	c.project_dir = p_project;
	return c;
}

// Looks the singleton up through the engine's implementation and returns its id, for use with
// Engine::call.
ObjectId singleton(Engine &p_e, const char *p_name) {
	// Any method call on a singleton reaches it by name through a node's Object.call.
	return p_e.get_impl().singleton(p_name)->id;
}

// The text covers ';' and '#' comments, bare and quoted keys, &"" and ^"" values, an inline
// dictionary with a trailing comma, a PackedStringArray constructor, an array spread over lines
// and a repeated key.
TEST(ConfigFileFormat, SectionsKeysAndValues) {
	const auto data = parse_config_file(R"(; a comment
[configuration]
entry_symbol = "demo_init"
reloadable = true
count=3
ratio = -1.5e2
empty = null

# another comment
[libraries]
linux.debug.x86_64 = "res://bin/lib\"q\".so"
"quoted key" = &"name"
path = ^"A/B"

[dependencies]
linux.x86_64 = { "res://bin/dep.so" : "", "n": [1, 2.5, "three",] }
list = PackedStringArray("a", "b")
later = [
  1,
  2
]
count = 4
)");
	ASSERT_TRUE(data.has_value());
	// Sections keep the order in which they first appear: configuration, libraries, dependencies.
	ASSERT_EQ(data->sections.size(), 3u);
	const auto &configuration = data->sections[0];
	EXPECT_EQ(configuration.first, "configuration");
	// Comment and blank lines add no entries, and "count=3" with no spaces still parses as a key.
	EXPECT_EQ(configuration.second.size(), 5u);
	EXPECT_EQ(configuration.second[0].second, Value("demo_init"));
	EXPECT_EQ(configuration.second[1].second, Value(true));
	EXPECT_EQ(configuration.second[2].second, Value(int64_t(3)));
	// -1.5e2 is read as the float -150.0, while 3 stays an int64.
	EXPECT_EQ(configuration.second[3].second, Value(-150.0));
	EXPECT_TRUE(configuration.second[4].second.is_nil());
	const auto &libraries = data->sections[1];
	EXPECT_EQ(libraries.second[0].first, "linux.debug.x86_64");
	// The \" escapes inside the quoted string become plain quotes in the value.
	EXPECT_EQ(libraries.second[0].second, Value("res://bin/lib\"q\".so"));
	EXPECT_EQ(libraries.second[1].first, "quoted key");
	EXPECT_EQ(libraries.second[1].second, Value(StringName{ "name" }));
	EXPECT_EQ(libraries.second[2].second, Value(NodePath{ "A/B" }));
	const auto &dependencies = data->sections[2].second;
	// Four keys, not five, because the second count merges into the first.
	ASSERT_EQ(dependencies.size(), 4u);
	const Dictionary &deps = dependencies[0].second.as<Dictionary>();
	ASSERT_EQ(deps.items.size(), 2u);
	EXPECT_EQ(deps.items[0].first, Value("res://bin/dep.so"));
	// The comma after "three" adds no element, so the array holds 3.
	EXPECT_EQ(deps.items[1].second.as<Array>().items.size(), 3u);
	EXPECT_EQ(dependencies[1].second, Value(PackedStringArray{ { "a", "b" } }));
	// The bracketed list over three lines reads as one array of two elements.
	EXPECT_EQ(dependencies[2].second.as<Array>().items.size(), 2u);
	// A key given twice keeps its first place and its last value.
	EXPECT_EQ(dependencies[3].first, "count");
}

// Each text has one fault: an unquoted value, an unclosed section header, a missing '=', an
// unterminated string, an unclosed array, or a constructor the parser rejects.
TEST(ConfigFileFormat, SyntaxErrors) {
	for (const char *text : {
				 "[libraries]\nlinux = res://unquoted.so\n",
				 "[libraries\nlinux = \"a\"\n",
				 "[libraries]\nno equals sign\n",
				 "[libraries]\nlinux = \"unterminated\n",
				 "[libraries]\nlinux = [1, 2\n",
				 "[libraries]\nlinux = Vector2(1, 2)\n",
		 }) {
		EXPECT_FALSE(parse_config_file(text).has_value()) << text;
	}
	// Empty text is a valid file with no sections.
	EXPECT_TRUE(parse_config_file("").has_value());
}

TEST(ConfigFileObject, LoadAndRead) {
	ProbeProject project;
	// A .gdextension file loads as a config file like any other. web = 5 gives an int value.
	std::ofstream(project.dir() / "demo.gdextension") << "[libraries]\nlinux = \"res://a.so\"\nweb = 5\n";
	std::ofstream(project.dir() / "broken.cfg") << "[libraries\n";
	Engine e(quiet(true, project.dir()));
	const ObjectId file = e.instantiate("ConfigFile");
	struct Case {
		const char *path;
		int64_t error;
	};
	for (const Case &c :
			{ Case{ "res://missing.cfg", 7 }, Case{ "res://broken.cfg", 43 }, Case{ "res://demo.gdextension", 0 } }) {
		EXPECT_EQ(e.call(file, "load", { Value(c.path) }), Value(c.error)) << c.path;
	}
	EXPECT_EQ(e.call(file, "has_section", { Value("libraries") }), Value(true));
	EXPECT_EQ(e.call(file, "has_section", { Value("configuration") }), Value(false));
	EXPECT_EQ(e.call(file, "get_section_keys", { Value("libraries") }), Value(PackedStringArray{ { "linux", "web" } }));
	EXPECT_EQ(e.call(file, "get_value", { Value("libraries"), Value("web") }), Value(int64_t(5)));
	// None of the lookups so far has logged anything.
	EXPECT_TRUE(e.log().empty());
	// A missing key gives the default; with no default the engine complains.
	EXPECT_EQ(e.call(file, "get_value", { Value("libraries"), Value("mac"), Value("none") }), Value("none"));
	EXPECT_TRUE(e.log().empty());
	EXPECT_TRUE(e.call(file, "get_value", { Value("libraries"), Value("mac") }).is_nil());
	// Only the get_value without a default has logged.
	EXPECT_EQ(e.log().size(), 1u);
	// The editor world records each load with its argument, failed loads included. The later
	// section and value lookups add no entries.
	EXPECT_THAT(editor_world(e).calls,
			ElementsAre("ConfigFile.load(res://missing.cfg)", "ConfigFile.load(res://broken.cfg)",
					"ConfigFile.load(res://demo.gdextension)"));
}

TEST(ProjectPaths, LocalizeIsTheInverseOfGlobalizeInsideTheProject) {
	Engine e(quiet(false, "/projects/demo"));
	const ObjectId settings = singleton(e, "ProjectSettings");
	struct Case {
		const char *path;
		const char *localized;
	};
	const Case cases[] = {
		{ "/projects/demo/a/b.tscn", "res://a/b.tscn" },
		{ "/projects/demo", "res://" },
		{ "/projects/demo/", "res://" },
		{ "/projects/demo//a/./b.gd", "res://a/b.gd" },
		{ "/projects/demonstration/a.gd", "/projects/demonstration/a.gd" },
		{ "/elsewhere/a.gd", "/elsewhere/a.gd" },
		{ "res://kept.gd", "res://kept.gd" },
		{ "relative/a.gd", "relative/a.gd" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(e.call(settings, "localize_path", { Value(c.path) }), Value(c.localized)) << c.path;
	}
	const Value global = e.call(settings, "globalize_path", { Value("res://a/b.tscn") });
	EXPECT_EQ(e.call(settings, "localize_path", { global }), Value("res://a/b.tscn"));
}

TEST(ExtensionManager, TheLoadedAddOnAndWhatTestsAdd) {
	ProbeProject project;
	Engine e(quiet(true, project.dir()));
	ASSERT_TRUE(e.load(project.file())) << e.load_error();
	EditorWorld &world = editor_world(e);
	EXPECT_THAT(world.loaded_extensions, ElementsAre("res://addons/probe/probe.gdextension"));
	// Tests may add to world.loaded_extensions directly, and the manager reads that list when it
	// is called.
	world.loaded_extensions.push_back("res://other.gdextension");
	const ObjectId manager = singleton(e, "GDExtensionManager");
	EXPECT_EQ(e.call(manager, "get_loaded_extensions"),
			Value(PackedStringArray{ { "res://addons/probe/probe.gdextension", "res://other.gdextension" } }));
	EXPECT_EQ(e.call(manager, "is_extension_loaded", { Value("res://other.gdextension") }), Value(true));
	EXPECT_EQ(e.call(manager, "is_extension_loaded", { Value("res://gone.gdextension") }), Value(false));
	// Reloading a listed extension gives 0, and an unlisted one a non-zero code. The unlisted call
	// is still recorded.
	EXPECT_EQ(e.call(manager, "reload_extension", { Value("res://other.gdextension") }), Value(int64_t(0)));
	EXPECT_EQ(e.call(manager, "reload_extension", { Value("res://gone.gdextension") }), Value(int64_t(3)));
	EXPECT_EQ(world.calls.back(), "GDExtensionManager.reload_extension(res://gone.gdextension)");
}

TEST(EditorWorldModel, TheEditorsRootNodeHoldsTheBaseControl) {
	Engine e(quiet(true));
	const ObjectId editor_node = editor_root_node(e);
	ASSERT_NE(editor_node, 0u);
	EXPECT_EQ(e.class_of(editor_node), "EditorNode");
	EXPECT_EQ(e.call(editor_node, "get_class"), Value("EditorNode"));
	EXPECT_TRUE(e.is_class(editor_node, "Node"));
	// In editor mode the tree runs root, then EditorNode, then the base control.
	EXPECT_EQ(e.parent_of(e.base_control()), editor_node);
	EXPECT_EQ(e.parent_of(editor_node), e.root());
	// Starting the editor plugins yields none in this engine.
	EXPECT_EQ(e.start_editor_plugins().size(), 0u);
	Engine game(quiet(false));
	// Without editor mode there is no EditorNode, and the helper gives the empty id 0.
	EXPECT_EQ(editor_root_node(game), 0u);
}

// EditorInterface and its helpers answer from the EditorWorld fields the test sets, and record
// every call.
TEST(EditorWorldModel, ScenesScriptsAndTheirReloads) {
	Engine e(quiet(true));
	EditorWorld &world = editor_world(e);
	world.open_scenes = { "res://a.tscn", "res://b.tscn" };
	world.unsaved_scenes = { "res://a.tscn" };
	world.unsaved_scripts = { "res://s.gd" };
	const ObjectId editor = singleton(e, "EditorInterface");
	EXPECT_EQ(e.call(editor, "get_open_scenes"), Value(PackedStringArray{ world.open_scenes }));
	EXPECT_EQ(e.call(editor, "get_unsaved_scenes"), Value(PackedStringArray{ { "res://a.tscn" } }));
	e.call(editor, "reload_scene_from_path", { Value("res://a.tscn") });
	// Reloading a scene drops it from the unsaved list.
	EXPECT_TRUE(world.unsaved_scenes.empty());

	const Value script_editor = e.call(editor, "get_script_editor");
	ASSERT_NE(script_editor.as_object(), 0u);
	EXPECT_EQ(e.call(script_editor.as_object(), "get_unsaved_files"), Value(PackedStringArray{ { "res://s.gd" } }));
	e.call(script_editor.as_object(), "reload_open_files");
	const Value file_system = e.call(editor, "get_resource_filesystem");
	e.call(file_system.as_object(), "scan_sources");
	// get_resource_filesystem returns the same object on each call.
	EXPECT_EQ(e.call(editor, "get_resource_filesystem"), file_system);
	// Calls are recorded in order as Class.method(args), with empty parentheses when there are no
	// arguments.
	EXPECT_THAT(world.calls,
			ElementsAre("EditorInterface.get_open_scenes()", "EditorInterface.get_unsaved_scenes()",
					"EditorInterface.reload_scene_from_path(res://a.tscn)", "EditorInterface.get_script_editor()",
					"ScriptEditor.get_unsaved_files()", "ScriptEditor.reload_open_files()",
					"EditorInterface.get_resource_filesystem()", "EditorFileSystem.scan_sources()",
					"EditorInterface.get_resource_filesystem()"));

	// With these flags off, both getters return a null object, id 0.
	world.has_script_editor = false;
	world.has_resource_filesystem = false;
	EXPECT_EQ(e.call(editor, "get_script_editor").as_object(), 0u);
	EXPECT_EQ(e.call(editor, "get_resource_filesystem").as_object(), 0u);
}

TEST(EditorWorldModel, FindChildrenByPatternAndClass) {
	Engine e(quiet(true));
	const ObjectId top = e.instantiate("Control");
	const ObjectId shader = make_editor_internal_node(e, "TextShaderEditor", "ShaderA");
	const ObjectId code = e.instantiate("CodeEdit");
	const ObjectId window = e.instantiate("AcceptDialog");
	e.add_to_tree(top, e.base_control());
	e.add_to_tree(shader, top);
	e.add_to_tree(code, shader);
	e.add_to_tree(window, top);
	// The fourth argument, owned, is false, so nodes match whether or not they have an owner. The
	// returned ids keep the list's order.
	auto found = [&](const char *p_pattern, const char *p_type, bool p_recursive) {
		std::vector<ObjectId> ids;
		const Value list =
				e.call(top, "find_children", { Value(p_pattern), Value(p_type), Value(p_recursive), Value(false) });
		for (const Value &v : list.as<Array>().items) {
			ids.push_back(v.as_object());
		}
		return ids;
	};
	// A recursive search goes depth first: shader, then its child code, then window. A
	// non-recursive search stops at top's direct children.
	EXPECT_EQ(found("*", "", true), (std::vector<ObjectId>{ shader, code, window }));
	EXPECT_EQ(found("*", "", false), (std::vector<ObjectId>{ shader, window }));
	// The type filter follows inheritance, so CodeEdit matches TextEdit and AcceptDialog matches
	// Window.
	EXPECT_EQ(found("*", "TextShaderEditor", true), (std::vector<ObjectId>{ shader }));
	EXPECT_EQ(found("*", "TextEdit", true), (std::vector<ObjectId>{ code }));
	EXPECT_EQ(found("*", "Window", true), (std::vector<ObjectId>{ window }));
	// Name patterns take ? and * and are case sensitive, so "shader*" misses "ShaderA".
	EXPECT_EQ(found("Shader?", "", true), (std::vector<ObjectId>{ shader }));
	EXPECT_EQ(found("shader*", "", true), (std::vector<ObjectId>{}));
	EXPECT_TRUE(e.is_class(shader, "Control"));
	// An unknown editor-internal class name gives id 0 and creates no node.
	EXPECT_EQ(make_editor_internal_node(e, "NoSuchEditorClass"), 0u);
}

TEST(EditorWorldModel, WindowsAndTextVersions) {
	Engine e(quiet(true));
	const ObjectId window = e.instantiate("Window");
	// A new Window starts visible and not exclusive.
	EXPECT_EQ(e.call(window, "is_exclusive"), Value(false));
	EXPECT_EQ(e.call(window, "is_visible"), Value(true));
	e.call(window, "set_exclusive", { Value(true) });
	e.call(window, "set_visible", { Value(false) });
	EXPECT_EQ(e.call(window, "is_exclusive"), Value(true));
	EXPECT_EQ(e.call(window, "is_visible"), Value(false));

	const ObjectId code = e.instantiate("CodeEdit");
	EXPECT_EQ(e.call(code, "get_version"), e.call(code, "get_saved_version"));
	e.call(code, "set_text", { Value("shader_type spatial;") });
	// Setting text moves the version away from the saved one. tag_saved_version brings the two
	// back in line.
	EXPECT_NE(e.call(code, "get_version"), e.call(code, "get_saved_version"));
	e.call(code, "tag_saved_version");
	EXPECT_EQ(e.call(code, "get_version"), e.call(code, "get_saved_version"));
}

TEST(EditorWorldModel, FocusOwnerThroughTheViewport) {
	Engine e(quiet(true));
	const ObjectId edit = e.instantiate("LineEdit");
	e.add_to_tree(edit, e.base_control());
	const ObjectId viewport = e.call(edit, "get_viewport").as_object();
	EXPECT_EQ(e.call(viewport, "gui_get_focus_owner").as_object(), 0u);
	// The edit gets a focus mode before grab_focus, after which its viewport reports it as the
	// focus owner.
	e.call(edit, "set_focus_mode", { Value(int64_t(2)) });
	e.call(edit, "grab_focus");
	EXPECT_EQ(e.call(viewport, "gui_get_focus_owner").as_object(), edit);
	// grab_focus is recorded with its default argument of false.
	EXPECT_EQ(editor_world(e).calls.back(), "LineEdit.grab_focus(false)");
}

} // namespace
} // namespace standin

namespace standin {
namespace {

// ClassDB.class_has_method lists what the configured engine has: Godot 4.6 lacks the 4.7
// editor additions, whose binds it does not hand out either.
TEST(ClassDbModel, ClassHasMethodAsTheConfiguredEngineListsIt) {
	// One row per query: the arguments, then the answer expected on a 4.7 engine and on a 4.6 one.
	struct Case {
		const char *cls;
		const char *method;
		bool no_inheritance;
		bool on_4_7;
		bool on_4_6;
	};
	const Case cases[] = {
		{ "Node", "add_child", false, true, true },
		{ "Control", "add_child", false, true, true }, // inherited
		{ "Control", "add_child", true, false, false }, // not declared by Control itself
		{ "Node", "_ready", false, false, false }, // a virtual is no method of the class
		{ "Node", "no_such_method", false, false, false },
		{ "NoSuchClass", "add_child", false, false, false },
		{ "EditorInterface", "get_unsaved_scenes", false, true, false },
		{ "ScriptEditor", "get_unsaved_files", false, true, false },
		{ "ScriptEditor", "reload_open_files", false, true, false },
		{ "ScriptEditor", "get_open_scripts", false, true, true },
		{ "Probe", "events", false, true, true }, // an extension's registered method
		{ "Probe", "get_name", false, true, true }, // the engine class it extends
		{ "Probe", "get_name", true, false, false },
	};
	// Each engine version runs in its own ProbeEngine, so the probe's classes are registered in
	// both.
	for (const bool newer : { true, false }) {
		EngineConfig cfg = test::ProbeEngine::quiet();
		cfg.editor = true;
		cfg.methods_added_in_4_7 = newer;
		test::ProbeEngine probe(cfg);
		Engine &e = probe.engine;
		const ObjectId classdb = e.get_impl().singleton("ClassDB")->id;
		for (const Case &c : cases) {
			// The trace names the class, method, declared-only flag and version, so a failure
			// shows which row and which engine it came from.
			SCOPED_TRACE(std::string(c.cls) + "." + c.method + (c.no_inheritance ? " declared" : "") +
					(newer ? " on 4.7" : " on 4.6"));
			const Value answer = e.call(classdb, "class_has_method",
					{ Value(StringName{ c.cls }), Value(StringName{ c.method }), Value(c.no_inheritance) });
			EXPECT_EQ(answer, Value(newer ? c.on_4_7 : c.on_4_6));
		}
		// The missing methods give no bind, as with any method the engine does not have.
		const rt::MethodBind *bind = e.get_impl().method_bind("EditorInterface", "get_unsaved_scenes", 1139954409);
		EXPECT_EQ(bind != nullptr, newer);
	}
}

} // namespace
} // namespace standin
