// The library map from the loaded extensions' files, read through the stand-in's ConfigFile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_project.h"
#include "sync/library_map.h"

namespace corvane::test {
namespace {

using testing::ElementsAre;

// The values become std::string so the whole map can be compared with EXPECT_EQ and printed on
// failure.
std::map<std::string, std::string> entries(const LibraryMap &p_map) {
	std::map<std::string, std::string> out;
	for (const auto &[library, extension] : p_map) {
		out.emplace(library, extension.utf8());
	}
	return out;
}

TEST(LibraryMap, EveryPlatformOfEveryLoadedExtension) {
	EditorProject project;
	// Only [libraries] feeds the map; the library listed under [dependencies] does not appear.
	write_file(project / "addons/demo/demo.gdextension", R"([configuration]
entry_symbol = "demo_init"
compatibility_minimum = "4.7"

[libraries]
linux.debug.x86_64 = "res://addons/demo/bin/libdemo.linux.so"
macos.editor = "res://addons/demo/bin/libdemo.dylib"
windows.x86_64 = "bin/demo.dll"
web = 5

[dependencies]
linux.x86_64 = { "res://addons/demo/bin/libdep.so" : "" }
)");
	project.world().loaded_extensions = { "res://addons/demo/demo.gdextension" };
	const std::string ext = "res://addons/demo/demo.gdextension";
	EXPECT_EQ(entries(build_library_map()),
			(std::map<std::string, std::string>{
					{ project / "addons/demo/bin/libdemo.linux.so", ext },
					{ project / "addons/demo/bin/libdemo.dylib", ext },
					// Relative values are taken as written, without the extension's folder.
					{ "bin/demo.dll", ext },
					// A value that is not a String counts in its text form.
					{ "5", ext },
			}));
	// One query for the loaded list, then one ConfigFile.load per extension, in that order and
	// nothing more.
	EXPECT_THAT(project.take_calls(),
			ElementsAre("GDExtensionManager.get_loaded_extensions()", "ConfigFile.load(" + ext + ")"));
	EXPECT_TRUE(project.engine().errors().empty());
}

TEST(LibraryMap, TheLaterExtensionWinsASharedLibrary) {
	EditorProject project;
	// Both files name the same library, and first.gdextension also has one of its own.
	const std::string libraries = "[libraries]\nlinux.x86_64 = \"res://bin/shared.so\"\n";
	write_file(project / "first.gdextension", libraries + "macos = \"res://bin/first.dylib\"\n");
	write_file(project / "second.gdextension", libraries);
	// Both orders of the loaded list are run, so position in the list, not the file name, decides
	// the winner.
	for (const bool second_last : { true, false }) {
		SCOPED_TRACE(second_last ? "second is later" : "first is later");
		project.world().loaded_extensions = second_last ?
				std::vector<std::string>{ "res://first.gdextension", "res://second.gdextension" } :
				std::vector<std::string>{ "res://second.gdextension", "res://first.gdextension" };
		const LibraryMap map = build_library_map();
		// Two entries, because the shared library is kept only once.
		EXPECT_EQ(map.size(), 2u);
		EXPECT_EQ(map.at(project / "bin/shared.so").utf8(),
				second_last ? "res://second.gdextension" : "res://first.gdextension");
		EXPECT_EQ(map.at(project / "bin/first.dylib").utf8(), "res://first.gdextension");
	}
}

TEST(LibraryMap, FilesThatCannotBeReadOrLackTheSectionAddNothing) {
	EditorProject project;
	write_file(project / "good.gdextension", "[libraries]\nlinux = \"res://good.so\"\n");
	write_file(project / "no_section.gdextension", "[configuration]\nentry_symbol = \"x\"\n");
	write_file(project / "broken.gdextension", "[libraries]\nlinux = res://unquoted.so\n");
	// A missing file, a file with no [libraries] and a file with an unquoted value all add
	// nothing; the good file comes last, so it shows that the others do not stop the rest.
	project.world().loaded_extensions = { "res://missing.gdextension", "res://no_section.gdextension",
		"res://broken.gdextension", "res://good.gdextension" };
	EXPECT_EQ(entries(build_library_map()),
			(std::map<std::string, std::string>{ { project / "good.so", "res://good.gdextension" } }));
	// None of the failures is reported as an engine error or as a warning.
	EXPECT_TRUE(project.engine().errors().empty());
	EXPECT_TRUE(project.warnings().empty());
}

TEST(LibraryMap, NoExtensionsAndOutsideTheEditor) {
	{
		EditorProject project;
		EXPECT_TRUE(build_library_map().empty());
	}
	// The first project is destroyed at the end of its block, before this one is made.
	EditorProject running_game(false);
	write_file(running_game / "x.gdextension", "[libraries]\nlinux = \"res://x.so\"\n");
	running_game.world().loaded_extensions = { "res://x.gdextension" };
	// Without the editor, the map is still built from the loaded extensions.
	EXPECT_EQ(build_library_map().size(), 1u);
}

TEST(LibraryMap, TheAddOnsOwnExtensionIsMappedLikeAnyOther) {
	EditorProject project;
	write_file(project / "addons/corvane/corvane.gdextension",
			"[libraries]\nlinux.x86_64 = \"res://addons/corvane/bin/libcorvane.linux.x86_64.so\"\n");
	project.world().loaded_extensions = { "res://addons/corvane/corvane.gdextension" };
	// The add-on's own extension file gets no special treatment.
	EXPECT_EQ(entries(build_library_map()),
			(std::map<std::string, std::string>{ { project / "addons/corvane/bin/libcorvane.linux.x86_64.so",
					"res://addons/corvane/corvane.gdextension" } }));
}

} // namespace
} // namespace corvane::test
