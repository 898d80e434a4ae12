// Which delivered paths reach the pending set, and how they are spelled there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sync/path_rule.h"
#include "sync/sync_paths.h"

namespace corvane::test {
namespace {

// path is what the watcher delivered, canonical_root the resolved root it reports under, root the
// spelling the pending set uses, and expected the result.
struct RuleCase {
	const char *what;
	std::string path;
	std::string canonical_root;
	std::string root;
	std::optional<std::string> expected; // none: dropped
};

TEST(PathRule, FilterAndRerootTable) {
	const std::string real = "/real/proj";
	const std::string link = "/link/proj";
	// Dropped: a file name whose extension is exactly uid or import (compared byte for byte, and
	// not a name that merely starts with a dot) and anything at or below a .git or .godot
	// component, even when the project itself lies below one. Kept paths under the canonical root
	// are rewritten onto root, others pass unchanged.
	const RuleCase cases[] = {
		// Side files of resources.
		{ "a .uid file", "/real/proj/a.uid", real, link, std::nullopt },
		{ "an .import file", "/real/proj/scene.tscn.import", real, link, std::nullopt },
		{ "a file named .uid has no extension", "/real/proj/.uid", real, link, "/link/proj/.uid" },
		{ "a file named .import has no extension", "/real/proj/.import", real, link, "/link/proj/.import" },
		{ "the extension is compared byte for byte", "/real/proj/a.UID", real, link, "/link/proj/a.UID" },
		{ "only the whole extension counts", "/real/proj/a.importer", real, link, "/link/proj/a.importer" },
		{ "a trailing separator keeps the file name", "/real/proj/a.uid/", real, link, std::nullopt },
		{ "a name ending in a dot has an empty extension", "/real/proj/uid.", real, link, "/link/proj/uid." },
		{ "a path ending in .. has no file name", "/real/proj/x.uid/..", real, link, "/link/proj/x.uid/.." },
		// The engine's cache and the repository.
		{ "below .godot", "/real/proj/.godot/imported/a.ctex", real, link, std::nullopt },
		{ "below .git", "/real/proj/.git/objects/ab/cd", real, link, std::nullopt },
		{ "the .godot directory itself", "/real/proj/.godot", real, link, std::nullopt },
		{ "the .git directory itself", "/real/proj/.git", real, link, std::nullopt },
		{ "a directory named x.git", "/real/proj/x.git/a.gd", real, link, "/link/proj/x.git/a.gd" },
		{ "a file named .gitignore", "/real/proj/.gitignore", real, link, "/link/proj/.gitignore" },
		{ "a .git component that is not valid UTF-8 around it", "/real/proj/\xff.git/a", real, link,
				"/link/proj/\xff.git/a" },
		// A project that itself lies inside such a directory reconciles nothing.
		{ "project inside .git", "/home/.git/proj/main.gd", "/home/.git/proj", "/home/.git/proj", std::nullopt },
		{ "project inside .godot", "/home/.godot/proj/a.tscn", "/home/.godot/proj", "/home/.godot/proj", std::nullopt },
		// Re-rooting from the canonical root.
		{ "under the canonical root", "/real/proj/scenes/a.tscn", real, link, "/link/proj/scenes/a.tscn" },
		{ "the project directory itself", "/real/proj", real, link, "/link/proj/" },
		{ "not under the canonical root", "/elsewhere/a.gd", real, link, "/elsewhere/a.gd" },
		{ "a prefix by characters only is not under it", "/real/project/a.gd", real, link, "/real/project/a.gd" },
		{ "doubled separators and . components", "/real//proj/./sub//a.gd", real, link, "/link/proj/sub//a.gd" },
		{ "same root and canonical root", "/p/a.gd", "/p", "/p", "/p/a.gd" },
	};
	for (const RuleCase &c : cases) {
		SCOPED_TRACE(c.what);
		const std::optional<std::string> got = accepted_path(c.path, c.canonical_root, c.root);
		// ASSERT ends the test on a kept-versus-dropped mismatch before *c.expected is read.
		ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? *got : "dropped");
		if (got) {
			// paths_equal rather than ==, so the result may be spelled differently from the
			// expected value, for instance with a doubled separator.
			EXPECT_TRUE(paths_equal(*got, *c.expected)) << *got;
		}
	}
}

TEST(PathRule, ProjectDirectoryEventEndsInASeparator) {
	// The project directory maps to root with a trailing separator, whether or not either input
	// has one.
	EXPECT_EQ(reroot_path("/real/proj", "/real/proj", "/link/proj"), "/link/proj/");
	EXPECT_EQ(reroot_path("/real/proj/", "/real/proj", "/link/proj/"), "/link/proj/");
}

TEST(SyncPaths, ComponentsCompareAsPaths) {
	struct Case {
		const char *a;
		const char *b;
		bool equal;
	};
	// Doubled separators, . components and a trailing separator make no difference; .. is not
	// resolved, and absolute and relative paths stay different.
	const Case cases[] = {
		{ "/p/a", "/p//a", true },
		{ "/p/a", "/p/./a", true },
		{ "/p/a", "/p/a/", true },
		{ "/p/a", "/p/a/.", true },
		{ "/p/a", "/p/b", false },
		{ "/p/a", "/p/a/b", false },
		{ "/p/a", "p/a", false },
		{ "/p/../a", "/a", false },
		{ "./a", "a", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(paths_equal(c.a, c.b), c.equal);
		if (c.equal) {
			// Equal paths must hash alike, or PathSet could hold two keys for one path.
			EXPECT_EQ(PathHash{}(c.a), PathHash{}(c.b));
		}
	}
	// Three spellings of one path collapse into a single element.
	PathSet set{ "/p//a", "/p/./a", "/p/a/" };
	EXPECT_EQ(set.size(), 1u);
	EXPECT_TRUE(set.contains("/p/a"));
}

TEST(SyncPaths, FileNameAndExtension) {
	struct Case {
		const char *path;
		std::optional<std::string_view> name;
		std::optional<std::string_view> extension;
	};
	// A name that starts with its only dot has no extension, while a trailing dot gives an empty
	// one; a trailing separator is skipped, and "/", ".." and "" have no file name.
	const Case cases[] = {
		{ "/p/a.tscn", "a.tscn", "tscn" },
		{ "/p/a.tscn.import", "a.tscn.import", "import" },
		{ "/p/.gitignore", ".gitignore", std::nullopt },
		{ "/p/..x", "..x", "x" },
		{ "/p/a.", "a.", "" },
		{ "/p/noext", "noext", std::nullopt },
		{ "/p/dir/", "dir", std::nullopt },
		{ "/", std::nullopt, std::nullopt },
		{ "/p/..", std::nullopt, std::nullopt },
		{ "", std::nullopt, std::nullopt },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(path_file_name(c.path), c.name);
		EXPECT_EQ(path_extension(c.path), c.extension);
	}
}

TEST(SyncPaths, BelowComparesComponents) {
	// path_below gives the rest of the path below the base, "" for the base itself, and nullopt
	// otherwise; it compares whole components, so /a/bc is not below /a/b.
	EXPECT_EQ(path_below("/a/b/c", "/a/b"), "c");
	EXPECT_EQ(path_below("/a/b", "/a/b"), "");
	EXPECT_EQ(path_below("/a/b//c/d", "/a//b/"), "c/d");
	EXPECT_EQ(path_below("/a/bc", "/a/b"), std::nullopt);
	EXPECT_EQ(path_below("/a", "/a/b"), std::nullopt);
	// path_join puts exactly one separator between its parts; an empty second part leaves a
	// trailing separator.
	EXPECT_EQ(path_join("/a", "b"), "/a/b");
	EXPECT_EQ(path_join("/a/", "b"), "/a/b");
	EXPECT_EQ(path_join("/a", ""), "/a/");
}

} // namespace
} // namespace corvane::test
