// Modification times on real files, and the rules built on them.
#include <gtest/gtest.h>

#include <filesystem>

#include "sync/mtime.h"
#include "sync_test_support.h"

namespace corvane::test {
namespace {

TEST(Mtime, ReadsSecondsAndNanoseconds) {
	TempTree tree;
	const std::string file = tree / "a.gd";
	write_file(file);
	// An exact time is stamped, so the read can be compared down to the nanosecond.
	set_mtime(file, 1700000000, 123456789);
	EXPECT_EQ(file_mtime(file), (Mtime{ 1700000000, 123456789 }));
}

TEST(Mtime, AbsentWhenTheStatusCannotBeRead) {
	TempTree tree;
	write_file(tree / "a.gd");
	EXPECT_EQ(file_mtime(tree / "missing.gd"), std::nullopt);
	// A NUL byte would cut the path short at a file that exists.
	EXPECT_EQ(file_mtime(tree / std::string("a.gd\0x", 6)), std::nullopt);
	// A path that goes through a regular file as if it were a directory cannot be read either.
	EXPECT_EQ(file_mtime(tree / "a.gd/below"), std::nullopt);
}

TEST(Mtime, EqualityOfPresentAndAbsentTimes) {
	struct Case {
		const char *what;
		FileTime a;
		FileTime b;
		bool equal;
	};
	// FileTime is an optional Mtime: two absent values are equal, an absent one differs from any
	// time, and present ones must match in both fields.
	const Case cases[] = {
		{ "two absent times are equal", std::nullopt, std::nullopt, true },
		{ "absent and present differ", std::nullopt, Mtime{ 1, 0 }, false },
		{ "present and absent differ", Mtime{ 1, 0 }, std::nullopt, false },
		{ "the same time", Mtime{ 5, 7 }, Mtime{ 5, 7 }, true },
		{ "only the nanoseconds differ", Mtime{ 5, 7 }, Mtime{ 5, 8 }, false },
		{ "only the seconds differ", Mtime{ 5, 7 }, Mtime{ 6, 7 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.a == c.b, c.equal);
	}
}

TEST(Mtime, FilesWrittenWithinOneSecondDifferInNanoseconds) {
	TempTree tree;
	const std::string file = tree / "a.tscn";
	write_file(file);
	// Two times in the same second, 100 ns apart, must read back as different.
	set_mtime(file, 1700000000, 100);
	const FileTime first = file_mtime(file);
	set_mtime(file, 1700000000, 200);
	EXPECT_NE(first, file_mtime(file));
}

TEST(Mtime, PruneKeepsExistingFilesWhateverTheirRecordedTime) {
	TempTree tree;
	write_file(tree / "kept_current.gd");
	write_file(tree / "kept_outdated.gd");
	write_file(tree / "kept_absent.gd");
	MtimeMap seen;
	seen[tree / "kept_current.gd"] = file_mtime(tree / "kept_current.gd");
	seen[tree / "kept_outdated.gd"] = Mtime{ 1, 1 };
	seen[tree / "kept_absent.gd"] = std::nullopt;
	seen[tree / "deleted.gd"] = Mtime{ 2, 2 };
	seen[tree / "never_there.gd"] = std::nullopt;
	// prune_seen drops the entries whose file is gone, deleted.gd and never_there.gd here; for
	// files that exist the recorded time, stale or absent, plays no part, so five entries become
	// three.
	prune_seen(seen);
	EXPECT_EQ(seen.size(), 3u);
	EXPECT_TRUE(seen.contains(tree / "kept_current.gd"));
	EXPECT_TRUE(seen.contains(tree / "kept_outdated.gd"));
	EXPECT_TRUE(seen.contains(tree / "kept_absent.gd"));
}

TEST(Mtime, RetainUnsavedKeepsOnlyUnsavedPathsAndOnlySetsTheFlag) {
	struct Case {
		const char *what;
		PathSet set;
		PathSet unsaved;
		bool flag_before;
		PathSet kept;
		bool flag_after;
	};
	// retain_unsaved keeps only the paths also in unsaved and sets the flag when it removed any;
	// it never clears the flag. For example {a, b} with unsaved {b} keeps {b} and sets it.
	const Case cases[] = {
		{ "nothing to remove leaves a clear flag clear", { "/p/a.gd" }, { "/p/a.gd", "/p/b.gd" }, false, { "/p/a.gd" },
				false },
		{ "nothing to remove leaves a set flag set", { "/p/a.gd" }, { "/p/a.gd" }, true, { "/p/a.gd" }, true },
		{ "a removed path sets the flag", { "/p/a.gd", "/p/b.gd" }, { "/p/b.gd" }, false, { "/p/b.gd" }, true },
		{ "an empty unsaved set empties the set", { "/p/a.gd", "/p/b.gd" }, {}, false, {}, true },
		{ "an empty set stays empty", {}, {}, false, {}, false },
		{ "paths compare as paths", { "/p//a.gd" }, { "/p/a.gd" }, false, { "/p/a.gd" }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Each case works on a copy, so the table stays as written.
		PathSet set = c.set;
		bool flag = c.flag_before;
		retain_unsaved(set, c.unsaved, flag);
		EXPECT_TRUE(same_paths(set, c.kept));
		EXPECT_EQ(flag, c.flag_after);
	}
}

TEST(Mtime, UnsavedConflictNeedsUnsavedEditsAndTheHandledVersionOnDisk) {
	TempTree tree;
	const std::string script = tree / "a.gd";
	write_file(script);
	set_mtime(script, 1700000000, 5);
	const PathSet unsaved{ script };
	struct Case {
		const char *what;
		bool unsaved;
		std::optional<FileTime> seen; // none: no entry
		bool conflict;
	};
	// A conflict needs the path in the unsaved set and a recorded entry equal to the file's
	// current time, here 1700000000 s and 5 ns; an older entry, no entry, or an absent entry for a
	// present file gives none.
	const Case cases[] = {
		{ "unsaved and still the handled version", true, FileTime(Mtime{ 1700000000, 5 }), true },
		{ "unsaved but changed again since", true, FileTime(Mtime{ 1700000000, 4 }), false },
		{ "unsaved but never handled", true, std::nullopt, false },
		{ "unsaved, recorded absent, file present", true, FileTime(std::nullopt), false },
		{ "no unsaved edits", false, FileTime(Mtime{ 1700000000, 5 }), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MtimeMap seen;
		// An empty outer optional leaves the map without any entry for the script.
		if (c.seen) {
			seen[script] = *c.seen;
		}
		EXPECT_EQ(is_unsaved_conflict(c.unsaved ? unsaved : PathSet{}, seen, script), c.conflict);
	}
	// A deleted script recorded as deleted: both times absent, hence equal.
	MtimeMap seen{ { tree / "gone.gd", std::nullopt } };
	// gone.gd was never written, so its current time is absent and matches the absent entry.
	EXPECT_TRUE(is_unsaved_conflict(PathSet{ tree / "gone.gd" }, seen, tree / "gone.gd"));
}

} // namespace
} // namespace corvane::test
