// The recursive watcher on real directory trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sync/file_watcher.h"
#include "sync_test_support.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// Waits for a marker file written after the interesting steps: the kernel queues one
// watcher's events in order, so once the marker arrived everything before it has too.
void settle(Collected &r_seen, const TempTree &p_tree, const std::string &p_name = "marker") {
	// ASSERT inside this void helper ends only the helper; the calling test carries on after a
	// failed wait.
	write_file(p_tree / p_name);
	ASSERT_TRUE(r_seen.wait_for_path(p_tree / p_name));
}

bool saw_anything_below(const Collected &p_seen, const std::string &p_dir) {
	for (const WatchEvent &event : p_seen.event_list()) {
		for (const std::string &path : event.paths) {
			// A slash is appended, so p_dir itself and a sibling such as p_dir2 do not count; only
			// paths below it do.
			if (path.starts_with(p_dir + "/")) {
				return true;
			}
		}
	}
	return false;
}

TEST(FileWatcher, StartFailsWithoutADirectory) {
	TempTree tree;
	write_file(tree / "file");
	Collected seen;
	// Three roots that are not a usable directory: one that does not exist, a regular file, and a
	// six-byte string built with its length so the NUL byte inside is kept.
	for (const std::string &root : { tree / "missing", tree / "file", std::string("/no\0pe", 6) }) {
		SCOPED_TRACE(root);
		auto started = FileWatcher::start(root, seen.sink());
		EXPECT_FALSE(started.has_value());
	}
}

// The whole tree is watched once the watcher has started: changes made at once, in
// directories a walk on another thread would reach last, are not lost.
TEST(FileWatcher, ChangesRightAfterTheStartAreSeenAllOverALargeTree) {
	TempTree tree;
	// 3000 directories, each with a subdirectory x; every 250th of them, 12 in all (0, 250, up to
	// 2750), is used below.
	constexpr int DIRECTORIES = 3000;
	for (int i = 0; i < DIRECTORIES; ++i) {
		make_dirs(tree / ("d" + std::to_string(i) + "/x"));
	}
	std::vector<std::string> written;
	for (int i = 0; i < DIRECTORIES; i += 250) {
		// old.gd exists before the start and is rewritten after it; new.gd is only recorded here
		// and is created after the start, so both MODIFY and CREATE are checked.
		write_file(tree / ("d" + std::to_string(i) + "/x/old.gd"));
		written.push_back(tree / ("d" + std::to_string(i) + "/x/new.gd"));
	}
	Collected seen;
	// The writes below follow the start with no wait in between.
	auto watcher = start_watcher(tree.path(), seen.sink());
	ASSERT_NE(watcher, nullptr);
	for (int i = 0; i < DIRECTORIES; i += 250) {
		write_file(tree / ("d" + std::to_string(i) + "/x/old.gd"), "changed");
	}
	for (const std::string &path : written) {
		write_file(path);
	}
	settle(seen, tree);
	for (int i = 0; i < DIRECTORIES; i += 250) {
		EXPECT_TRUE(seen.saw(WatchKind::MODIFY, tree / ("d" + std::to_string(i) + "/x/old.gd"))) << i;
	}
	for (const std::string &path : written) {
		EXPECT_TRUE(seen.saw(WatchKind::CREATE, path)) << path;
	}
	// No errors may be reported alongside the events, even on a tree this size.
	EXPECT_EQ(seen.error_count(), 0u);
}

TEST(FileWatcher, KindsOfEventsOnFiles) {
	TempTree tree;
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	write_file(tree / "a.gd", "one");
	// The rename is expected as a REMOVE of the old name and a CREATE of the new one, each event
	// carrying a single path.
	fs::rename(tree / "a.gd", tree / "b.gd");
	{
		std::ifstream read(tree / "b.gd"); // only read: no event
		std::string text;
		read >> text;
	}
	fs::remove(tree / "b.gd");
	settle(seen, tree);
	EXPECT_TRUE(seen.saw(WatchKind::CREATE, tree / "a.gd"));
	EXPECT_TRUE(seen.saw(WatchKind::MODIFY, tree / "a.gd"));
	EXPECT_TRUE(seen.saw(WatchKind::REMOVE, tree / "a.gd"));
	EXPECT_TRUE(seen.saw(WatchKind::CREATE, tree / "b.gd"));
	EXPECT_TRUE(seen.saw(WatchKind::REMOVE, tree / "b.gd"));
	// Reading the file must not produce an ACCESS event, and no event may bundle two paths.
	for (const WatchEvent &event : seen.event_list()) {
		EXPECT_NE(event.kind, WatchKind::ACCESS);
		EXPECT_EQ(event.paths.size(), 1u);
	}
	EXPECT_EQ(seen.error_count(), 0u);
}

TEST(FileWatcher, WritesDeepInATreeThatExistedBeforeTheStart) {
	TempTree tree;
	for (int i = 0; i < 30; ++i) {
		// These 30 trees, three levels deep, exist before the start, so the watcher must already
		// have watched them for the writes to be seen.
		make_dirs(tree / ("d" + std::to_string(i) + "/e/f"));
	}
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	for (int i = 0; i < 30; ++i) {
		write_file(tree / ("d" + std::to_string(i) + "/e/f/x.gd"));
	}
	settle(seen, tree);
	for (int i = 0; i < 30; ++i) {
		EXPECT_TRUE(seen.saw(tree / ("d" + std::to_string(i) + "/e/f/x.gd"))) << i;
	}
}

TEST(FileWatcher, ADirectoryCreatedAndFilledAtOnceIsReportedWhole) {
	TempTree tree;
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	// What an unpacked archive or a checkout does: directories and files in one go, faster
	// than the watcher can add a watch to each new directory.
	std::vector<std::string> files;
	for (int a = 0; a < 8; ++a) {
		for (int b = 0; b < 8; ++b) {
			const std::string dir = "pkg/a" + std::to_string(a) + "/b" + std::to_string(b);
			for (int f = 0; f < 4; ++f) {
				files.push_back(dir + "/f" + std::to_string(f) + ".gd");
				// write_file is called on paths whose directories do not exist yet, so each call
				// also makes them: 8 × 8 directories and 256 files in all.
				write_file(tree / files.back());
			}
		}
	}
	// Every one of the 256 paths must be reported, with any kind of event.
	ASSERT_TRUE(seen.wait_for([&](const Collected &p_c) {
		for (const std::string &f : files) {
			if (!p_c.saw(tree / f)) {
				return false;
			}
		}
		return true;
	})) << "some of the "
		<< files.size() << " files were not reported";
	// The new directories are watched: later writes in them are seen too.
	write_file(tree / "pkg/a7/b7/late.gd");
	EXPECT_TRUE(seen.wait_for_path(tree / "pkg/a7/b7/late.gd"));
}

TEST(FileWatcher, RenameOutOfAndIntoTheTree) {
	TempTree tree;
	TempTree outside;
	write_file(tree / "leaving/a.gd");
	write_file(outside / "arriving/x.gd");
	write_file(outside / "arriving/deep/y.gd");
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());

	fs::rename(tree / "leaving", outside / "left");
	// Moving the directory out shows up in the tree only as a removal of leaving.
	ASSERT_TRUE(seen.wait_for_path(tree / "leaving"));
	EXPECT_TRUE(seen.saw(WatchKind::REMOVE, tree / "leaving"));
	// The directory is gone from the tree: what happens in it now is not the project's.
	write_file(outside / "left/after.gd");
	settle(seen, tree, "marker1");
	// The watch must not follow the moved directory: nothing under outside may be reported.
	EXPECT_FALSE(saw_anything_below(seen, outside.path()));
	EXPECT_FALSE(seen.saw(tree / "leaving/after.gd"));

	// A filled directory moved in must have its files reported, including one two levels down,
	// although they were never created inside the tree.
	fs::rename(outside / "arriving", tree / "arrived");
	ASSERT_TRUE(seen.wait_for([&](const Collected &p_c) {
		return p_c.saw(WatchKind::CREATE, tree / "arrived") && p_c.saw(tree / "arrived/x.gd") &&
				p_c.saw(tree / "arrived/deep/y.gd");
	}));
	// The arrived tree must now be watched down to deep.
	write_file(tree / "arrived/deep/z.gd");
	EXPECT_TRUE(seen.wait_for_path(tree / "arrived/deep/z.gd"));
}

TEST(FileWatcher, RenameWithinTheTreeFollowsTheNewName) {
	TempTree tree;
	write_file(tree / "old/sub/a.gd");
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	// The rename and the write follow each other at once; the write must be reported under the new
	// name and never under the old one.
	fs::rename(tree / "old", tree / "new");
	write_file(tree / "new/sub/b.gd");
	ASSERT_TRUE(seen.wait_for_path(tree / "new/sub/b.gd"));
	EXPECT_TRUE(seen.saw(WatchKind::REMOVE, tree / "old"));
	EXPECT_TRUE(seen.saw(WatchKind::CREATE, tree / "new"));
	EXPECT_FALSE(seen.saw(tree / "old/sub/b.gd"));
}

TEST(FileWatcher, ADeletedDirectoryMadeAgainIsWatchedAgain) {
	TempTree tree;
	write_file(tree / "d/a.gd");
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	fs::remove_all(tree / "d");
	ASSERT_TRUE(seen.wait_for([&](const Collected &p_c) { return p_c.saw(WatchKind::REMOVE, tree / "d"); }));
	// Removing d reports both the directory and the file that was in it.
	EXPECT_TRUE(seen.saw(WatchKind::REMOVE, tree / "d/a.gd"));
	write_file(tree / "d/b.gd");
	// b.gd shows that the new d was seen; c.gd, written after, shows it is watched again and not
	// only reported once.
	ASSERT_TRUE(seen.wait_for_path(tree / "d/b.gd"));
	write_file(tree / "d/c.gd");
	EXPECT_TRUE(seen.wait_for_path(tree / "d/c.gd"));
}

TEST(FileWatcher, RepositoryCacheAndLinkedDirectoriesAreNotDescended) {
	TempTree tree;
	TempTree outside;
	make_dirs(tree / ".git/objects");
	make_dirs(tree / "sub/.godot/imported");
	make_dirs(outside / "linked");
	fs::create_directory_symlink(outside / "linked", tree / "link");
	Collected seen;
	auto watcher = start_watcher(tree.path(), seen.sink());
	// Writes below .git and .godot, at the root or deeper, and through the link must all go
	// unreported.
	write_file(tree / ".git/objects/ab");
	write_file(tree / "sub/.godot/imported/x.ctex");
	write_file(outside / "linked/through_link.gd");
	// This .godot is made after the start, so it must be skipped as it appears, not only during
	// the startup walk.
	make_dirs(tree / "later/.godot");
	write_file(tree / "later/.godot/cache");
	settle(seen, tree);
	EXPECT_FALSE(saw_anything_below(seen, tree / ".git"));
	EXPECT_FALSE(saw_anything_below(seen, tree / "sub/.godot"));
	EXPECT_FALSE(saw_anything_below(seen, tree / "link"));
	EXPECT_FALSE(saw_anything_below(seen, tree / "later/.godot"));
	// The directory itself is a change in its parent, like any other name.
	EXPECT_TRUE(seen.saw(WatchKind::CREATE, tree / "later/.godot"));
}

TEST(FileWatcher, TheRootItselfGoingAwayIsReported) {
	TempTree holder;
	make_dirs(holder / "proj");
	Collected seen;
	auto watcher = start_watcher(holder / "proj", seen.sink());
	// fs::remove fails on a directory that is not empty, so proj is left empty here.
	fs::remove(holder / "proj");
	EXPECT_TRUE(seen.wait_for([&](const Collected &p_c) { return p_c.saw(WatchKind::REMOVE, holder / "proj"); }));
}

TEST(FileWatcher, DroppingEndsTheThread) {
	TempTree tree;
	for (int i = 0; i < 200; ++i) {
		make_dirs(tree / ("d" + std::to_string(i)));
	}
	const size_t before = thread_count();
	Collected seen;
	std::unique_ptr<FileWatcher> watcher = start_watcher(tree.path(), seen.sink());
	ASSERT_NE(watcher, nullptr);
	// Starting adds exactly one thread to the process.
	EXPECT_EQ(thread_count(), before + 1);
	// The name is set by the thread itself, first thing.
	EXPECT_TRUE(wait_until([] { return thread_names().count(WATCHER_THREAD_NAME) == 1; }));
	watcher.reset();
	// The count is checked straight after reset with no wait, so dropping the watcher must have
	// ended its thread by then.
	EXPECT_EQ(thread_count(), before);
	EXPECT_EQ(thread_names().count(WATCHER_THREAD_NAME), 0u);
}

} // namespace
} // namespace corvane::test
