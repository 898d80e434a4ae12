// The export filter in the stand-in editor with the real add-on: which files of an export it
// leaves out for each kind of extension file, read afresh for every file, and the export
// virtuals it answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_session.h"

namespace corvane_test {
namespace {

using standin::ObjectId;
using standin::Value;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The path below the project root that tests overwrite or delete to change what the filter reads.
constexpr const char *EXTENSION_FILE = "addons/corvane/corvane.gdextension";

// Files of an export: the add-on's own, and others whose paths come close.
const std::vector<std::string> ADDON_FILES = {
	"res://addons/corvane/corvane.gdextension",
	"res://addons/corvane/bin/libcorvane.linux.x86_64.so",
	"res://addons/corvane/bin/libghostty-vt.so.0",
};
// Paths that must pass through the filter: each comes close to the add-on folder without being
// below it.
const std::vector<std::string> OTHER_FILES = {
	"res://main.tscn",
	"res://addons/corvane", // the folder's own path, without its "/"
	"res://addons/corvane_extra/tool.gd", // a sibling whose name begins with the same word
	"res://addons/Corvane/x.gd", // another case
	"res://other/addons/corvane/x.gd",
};

// The ordered ElementsAreArray check below compares against ADDON_FILES, so the add-on files go
// first and in the same order.
std::vector<std::string> all_files() {
	std::vector<std::string> files = ADDON_FILES;
	files.insert(files.end(), OTHER_FILES.begin(), OTHER_FILES.end());
	return files;
}

// The header every case shares: the entry symbol and compatibility minimum, followed by the
// caller's text, normally a libraries section.
std::string extension_file(const std::string &p_libraries) {
	return "[configuration]\n\nentry_symbol = \"corvane_library_init\"\ncompatibility_minimum = \"4.7\"\n\n" +
			p_libraries;
}

// A list's add-on files are skipped only when the extension file names no library outside the
// editor tag. For example, editor plus macos.debug keeps them, editor_extra or editorial keeps
// them, while editor..x counts as editor. Missing, unparseable or keyless files also skip them.
TEST(ExportFilter, AddOnFilesStayOutUnlessALibraryIsNotForTheEditor) {
	struct Case {
		const char *what;
		std::optional<std::string> file; // nothing: no extension file at all
		bool skipped;
	};
	const Case cases[] = {
		{ "editor-only libraries",
				extension_file("[libraries]\n\nmacos.editor = \"res://addons/corvane/bin/libcorvane.dylib\"\n"
							   "windows.editor.x86_64 = \"res://addons/corvane/bin/corvane.dll\"\n"),
				true },
		{ "a debug library besides",
				extension_file(
						"[libraries]\n\nmacos.editor = \"res://a.dylib\"\nwindows.editor.x86_64 = \"res://b.dll\"\n"
						"macos.debug = \"res://c.dylib\"\n"),
				false },
		{ "the extension file as the build writes it (linux.x86_64)", ScratchProject::built_extension_file(), false },
		{ "editor_extra is not the editor tag", extension_file("[libraries]\nmacos.editor_extra = \"res://a\"\n"),
				false },
		{ "editorial is not the editor tag", extension_file("[libraries]\neditorial = \"res://a\"\n"), false },
		{ "editor alone", extension_file("[libraries]\neditor = \"res://a\"\n"), true },
		{ "editor beside an empty part", extension_file("[libraries]\neditor..x = \"res://a\"\n"), true },
		{ "a section without keys", extension_file("[libraries]\n\n[dependencies]\n"), true },
		{ "no libraries section", extension_file(""), true },
		{ "a file that does not parse", std::string("[libraries\nlinux = \n"), true },
		{ "no extension file", std::nullopt, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A fresh session per case, so each starts from its own scratch project and a clean log.
		EditorSession session;
		session.start();
		if (c.file) {
			// This is written after start, so the filter must read the file at export time rather
			// than when the plug-in starts.
			session.project().write(EXTENSION_FILE, *c.file);
		} else {
			session.project().remove(EXTENSION_FILE);
		}
		const std::vector<std::string> skipped = standin::export_files(session.engine(), all_files());
		if (c.skipped) {
			EXPECT_THAT(skipped, ElementsAreArray(ADDON_FILES));
		} else {
			EXPECT_THAT(skipped, IsEmpty());
		}
		EXPECT_THAT(session.errors(), IsEmpty());
		// Even a missing or unparseable extension file must leave both the error list and the
		// engine log empty.
		EXPECT_THAT(session.engine().log(), IsEmpty());
	}
}

TEST(ExportFilter, TheExtensionFileIsReadAfreshForEveryFile) {
	EditorSession session;
	session.start();
	session.project().write(EXTENSION_FILE, extension_file("[libraries]\nmacos.editor = \"res://a\"\n"));
	// There are three rewrites of the same file: editor-only skips, adding a debug library keeps,
	// and going back to editor-only skips again. This shows no result is cached between calls.
	EXPECT_THAT(standin::export_files(session.engine(), { ADDON_FILES[0] }), ElementsAre(ADDON_FILES[0]));
	session.project().write(
			EXTENSION_FILE, extension_file("[libraries]\nmacos.editor = \"res://a\"\nmacos.debug = \"res://b\"\n"));
	EXPECT_THAT(standin::export_files(session.engine(), { ADDON_FILES[0] }), IsEmpty());
	session.project().write(EXTENSION_FILE, extension_file("[libraries]\nmacos.editor = \"res://a\"\n"));
	EXPECT_THAT(standin::export_files(session.engine(), { ADDON_FILES[1] }), ElementsAre(ADDON_FILES[1]));
}

TEST(ExportFilter, NameHashAndCustomisationVirtuals) {
	EditorSession session;
	standin::Engine &engine = session.engine();
	session.start();
	// at(0) rather than [0]: with no export plug-in, the test fails on an exception instead of
	// reading past the end.
	const ObjectId filter = standin::export_plugins(engine).at(0);
	// Asked twice, the name must come back the same each time.
	for (int i = 0; i < 2; ++i) {
		Value name;
		ASSERT_TRUE(engine.call_virtual(filter, "_get_name", {}, &name));
		EXPECT_EQ(name, Value(std::string("!corvane")));
	}
	Value hash;
	ASSERT_TRUE(engine.call_virtual(filter, "_get_customization_configuration_hash", {}, &hash));
	EXPECT_EQ(hash, Value(int64_t(0)));
	const ObjectId scene = engine.instantiate("Node");
	Value customised;
	ASSERT_TRUE(engine.call_virtual(filter, "_customize_scene",
			{ Value(standin::ObjectRef{ scene }), Value(std::string("res://main.tscn")) }, &customised));
	// An empty object reference is the expected answer for both customise calls, meaning no
	// replacement.
	EXPECT_EQ(customised, Value(standin::ObjectRef{}));
	const ObjectId resource = engine.instantiate("Resource");
	ASSERT_TRUE(engine.call_virtual(filter, "_customize_resource",
			{ Value(standin::ObjectRef{ resource }), Value(std::string("res://a.tres")) }, &customised));
	EXPECT_EQ(customised, Value(standin::ObjectRef{}));
	engine.free(scene);

	// The two that would ask for customisation, and any other name, get no answer.
	for (const char *name : { "_begin_customize_scenes", "_begin_customize_resources", "_export_begin",
				 "_supports_platform", "_process" }) {
		// call_virtual returning false means the filter gave no answer for that name.
		EXPECT_FALSE(engine.call_virtual(filter, name, {}, nullptr)) << name;
	}
	EXPECT_THAT(session.errors(), IsEmpty());
}

} // namespace
} // namespace corvane_test
