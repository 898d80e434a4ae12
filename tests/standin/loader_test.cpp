// Loading a library through its .gdextension file and running the levels.
#include <gtest/gtest.h>

#include <algorithm>

#include "probe_fixture.h"
#include "standin/gdextension_file.h"

namespace standin {
namespace {

using test::ProbeProject;

EngineConfig config(const ProbeProject &p_p, bool p_editor = false) {
	EngineConfig c;
	c.echo_log = false;
	c.editor = p_editor;
	c.project_dir = p_p.dir();
	return c;
}

std::vector<std::string> level_events(const Engine &p_e) {
	std::vector<std::string> out;
	for (const std::string &t : p_e.trace()) {
		if (t.starts_with("initialize ") || t.starts_with("deinitialize ")) {
			out.push_back(t);
		}
	}
	return out;
}

TEST(GdextensionFile, LibraryChosenByFeatureTags) {
	const char *text = "[configuration]\nentry_symbol = \"x_init\"\n\n[libraries]\n"
					   "macos.debug = \"res://mac.dylib\"\n"
					   "linux.x86_64.editor = \"res://editor.so\"\n"
					   "linux.x86_64 = \"res://game.so\"\n";
	auto f = parse_gdextension(text);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get("configuration", "entry_symbol"), "x_init");
	EngineConfig exported, project, editor;
	exported.editor_build = false;
	editor.editor = true;
	EXPECT_EQ(f->library_for(platform_features(exported)), "res://game.so");
	// An editor build has the "editor" feature when it runs a project too; first match in file order.
	EXPECT_EQ(f->library_for(platform_features(project)), "res://editor.so");
	EXPECT_EQ(f->library_for(platform_features(editor)), "res://editor.so");
	EXPECT_FALSE(f->library_for({ "macos" }).has_value());
}

TEST(GdextensionFile, MalformedTextIsRejected) {
	for (const char *bad : { "", "entry_symbol = \"x\"\n", "[configuration\nentry_symbol = \"x\"\n",
				 "[configuration]\njust text\n" }) {
		EXPECT_FALSE(parse_gdextension(bad).has_value()) << bad;
	}
	auto f = parse_gdextension("; comment\n[configuration]\n  entry_symbol=\"a\"  \n");
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get("configuration", "entry_symbol"), "a");
	EXPECT_FALSE(f->get("libraries", "linux.x86_64").has_value());
}

// With init_from_core off, the engine starts at the library's own minimum level instead of at
// Core, so only Scene is initialised here.
TEST(Loader, ReloadStartsAtTheMinimumAndDeinitialisesDownToCore) {
	ProbeProject p;
	EngineConfig c = config(p);
	c.init_from_core = false; // as a hot reload does
	c.editor_build = false;
	Engine e(c);
	ASSERT_TRUE(e.load(p.file())) << e.load_error();
	// minimum_level reports what the entry function wrote into its initialization struct, which is
	// Scene for the default probe entry.
	EXPECT_EQ(e.minimum_level(), GDEXTENSION_INITIALIZATION_SCENE);
	e.initialize();
	e.initialize(); // idempotent
	EXPECT_EQ(level_events(e), (std::vector<std::string>{ "initialize 2" }));
	ASSERT_NE(e.find_class("Probe"), nullptr);
	// Deinitialising goes all the way down to Core even though only Scene was initialised. A
	// second call adds no events, and the class registered at Scene is gone afterwards.
	e.deinitialize();
	e.deinitialize();
	EXPECT_EQ(level_events(e),
			(std::vector<std::string>{ "initialize 2", "deinitialize 2", "deinitialize 1", "deinitialize 0" }));
	EXPECT_EQ(e.find_class("Probe"), nullptr);
}

// Unless init_from_core is set to false, initialize begins at Core whatever the library's minimum
// is. The last level depends on the build: Scene for an export template, and Editor whenever
// editor_build is set, even when the engine is not in editor mode.
TEST(Loader, FirstLoadInitialisesFromCoreUpToTheBuildsLastLevel) {
	struct Case {
		bool editor;
		bool editor_build;
		std::vector<std::string> levels;
	};
	const std::vector<std::string> up_to_scene{ "initialize 0", "initialize 1", "initialize 2" };
	const std::vector<std::string> up_to_editor{ "initialize 0", "initialize 1", "initialize 2", "initialize 3" };
	for (const Case &k : { Case{ false, false, up_to_scene }, Case{ false, true, up_to_editor },
				 Case{ true, true, up_to_editor } }) {
		SCOPED_TRACE(k.editor ? "editor" : k.editor_build ? "project run by an editor build" : "export template");
		ProbeProject p; // its minimum level is Scene
		EngineConfig c = config(p, k.editor);
		c.editor_build = k.editor_build;
		Engine e(c);
		ASSERT_TRUE(e.load(p.file()));
		e.initialize();
		EXPECT_EQ(level_events(e), k.levels);
	}
}

// The probe_init_core entry asks for a Core minimum, so even a reload, which would otherwise start
// at the minimum, begins at Core.
TEST(Loader, CoreMinimumGetsCoreFirstOnAReloadToo) {
	ProbeProject p("probe_init_core");
	EngineConfig c = config(p);
	c.init_from_core = false;
	c.editor_build = false;
	Engine e(c);
	ASSERT_TRUE(e.load(p.file()));
	e.initialize();
	EXPECT_EQ(level_events(e), (std::vector<std::string>{ "initialize 0", "initialize 1", "initialize 2" }));
}

// Editor mode initialises up to level 3, where the probe registers ProbePlugin and adds it as an
// editor plugin. The plugin gets an instance only when start_editor_plugins runs, and that call
// creates it and puts it in the tree.
TEST(Loader, EditorModeAddsTheEditorLevelAndPlugins) {
	ProbeProject p;
	Engine e(config(p, true));
	ASSERT_TRUE(e.load(p.file()));
	e.initialize();
	EXPECT_EQ(level_events(e),
			(std::vector<std::string>{ "initialize 0", "initialize 1", "initialize 2", "initialize 3" }));
	EXPECT_EQ(e.editor_plugins(), std::vector<std::string>{ "ProbePlugin" });
	// An id of 0 means no instance has been made for the plugin yet.
	EXPECT_EQ(e.editor_plugin_instance("ProbePlugin"), 0u);
	auto started = e.start_editor_plugins();
	ASSERT_EQ(started.size(), 1u);
	EXPECT_EQ(e.class_of(started[0]), "ProbePlugin");
	EXPECT_TRUE(e.is_inside_tree(started[0]));
	EXPECT_EQ(e.start_editor_plugins(), started); // once
	e.deinitialize();
	EXPECT_FALSE(e.is_alive(started[0]));
	EXPECT_TRUE(e.editor_plugins().empty());
	// In teardown, the Editor level is deinitialised first, then the probe removes its plugin and
	// unregisters the plugin's class, and only after that is Scene deinitialised.
	auto &t = e.trace();
	auto at = [&](const std::string &p_s) { return std::find(t.begin(), t.end(), p_s) - t.begin(); };
	EXPECT_LT(at("deinitialize 3"), at("editor_remove_plugin ProbePlugin"));
	EXPECT_LT(at("editor_remove_plugin ProbePlugin"), at("unregister_class ProbePlugin"));
	EXPECT_LT(at("unregister_class ProbePlugin"), at("deinitialize 2"));
}

TEST(Loader, RefusalsAndFailures) {
	{
		// The probe_init_fail entry returns false, so the load fails and a later initialize does
		// nothing.
		ProbeProject p("probe_init_fail");
		Engine e(config(p));
		EXPECT_FALSE(e.load(p.file()));
		EXPECT_NE(e.load_error().find("returned an error"), std::string::npos);
		e.initialize();
		EXPECT_FALSE(e.is_initialized());
	}
	{
		// When the entry symbol is missing from the library, the load fails and the error names
		// the symbol.
		ProbeProject p("no_such_symbol");
		Engine e(config(p));
		EXPECT_FALSE(e.load(p.file()));
		EXPECT_NE(e.load_error().find("no_such_symbol"), std::string::npos);
	}
	{
		// Only a macos library is listed, so no key matches this platform's features and the error
		// says there is no library.
		ProbeProject p("probe_init", "", "macos = \"res://addons/probe/bin/libprobe.dylib\"\n");
		Engine e(config(p));
		EXPECT_FALSE(e.load(p.file()));
		EXPECT_NE(e.load_error().find("no library"), std::string::npos);
	}
	{
		ProbeProject p;
		EngineConfig c = config(p);
		c.minor = 6; // older than compatibility_minimum 4.7
		Engine e(c);
		EXPECT_FALSE(e.load(p.file()));
		EXPECT_NE(e.load_error().find("4.7"), std::string::npos);
		EXPECT_EQ(std::count(e.trace().begin(), e.trace().end(), "entry probe_init"), 0); // never opened
	}
	{
		ProbeProject p;
		EngineConfig c = config(p);
		c.minor = 6;
		c.honor_compatibility_minimum = false; // the entry function decides
		Engine e(c);
		EXPECT_TRUE(e.load(p.file())) << e.load_error();
	}
}

TEST(Loader, ResPathsResolveAgainstTheProjectFoundAboveAddons) {
	ProbeProject p;
	EngineConfig c;
	c.echo_log = false; // no project_dir: found from the add-on's place
	Engine e(c);
	ASSERT_TRUE(e.load(p.file())) << e.load_error();
	// Both paths are made canonical so that a relative or differently spelled project path still
	// compares equal.
	EXPECT_EQ(std::filesystem::canonical(e.config().project_dir), std::filesystem::canonical(p.dir()));
}

TEST(Loader, RegistrationIsTracedInOrder) {
	ProbeProject p;
	Engine e(config(p));
	ASSERT_TRUE(e.load(p.file()));
	e.initialize();
	auto &t = e.trace();
	auto at = [&](const std::string &p_s) { return std::find(t.begin(), t.end(), p_s) - t.begin(); };
	// at returns t.size() when an entry is absent, so this assertion checks that the class was
	// registered at all. The later check on Probe::broken uses the same value to show that entry
	// never appears.
	ASSERT_LT(at("register_class Probe"), (long)t.size());
	EXPECT_LT(at("initialize 2"), at("register_class Probe"));
	EXPECT_LT(at("register_class Probe"), at("register_method Probe::get_value"));
	// Properties are registered after the accessor methods they name.
	EXPECT_LT(at("register_method Probe::set_value"), at("register_property Probe::value"));
	EXPECT_EQ(at("register_property Probe::broken"), (long)t.size()); // refused: no such setter
	EXPECT_FALSE(e.log().empty());
}

} // namespace
} // namespace standin
