// The sync state as `_ready` builds it, against the stand-in engine: the roots, the watch of a
// real project directory, the warnings, and an overflow of the kernel's event queue, with the
// pass that follows it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>

#include "editor_project.h"
#include "sync/external_sync.h"

namespace corvane::test {
namespace {

constexpr const char *WATCH_ERROR_WARNING = "[corvane] file watcher error; some edits may sync late";

// Frames with no time passing, until the pending set holds the path; the debounce never
// runs out meanwhile.
bool wait_pending(ExternalSync &r_sync, const std::string &p_path, std::chrono::milliseconds p_timeout = 5000ms) {
	const auto deadline = std::chrono::steady_clock::now() + p_timeout;
	while (std::chrono::steady_clock::now() < deadline) {
		r_sync.poll(0.0);
		if (r_sync.pending.contains(p_path)) {
			return true;
		}
		std::this_thread::sleep_for(2ms);
	}
	return false;
}

TEST(SyncState, RootsFromTheEngineAndTheWatchOnTheCanonicalOne) {
	EditorProject project(ProjectOptions{ .editor = true, .below = {}, .through_link = true });
	auto sync = start_external_sync();
	ASSERT_NE(sync, nullptr);
	EXPECT_EQ(sync->root, project.dir());
	EXPECT_EQ(sync->canonical_root, project.real_dir());
	EXPECT_NE(sync->root, sync->canonical_root);
	// The watch reports the canonical path; the sync spells it under the root.
	write_file(project.real_dir() + "/scenes/a.tscn");
	EXPECT_TRUE(wait_pending(*sync, project / "scenes/a.tscn"));
	for (const std::string &path : sync->pending) {
		EXPECT_TRUE(path.starts_with(project.dir() + "/")) << path;
	}
	EXPECT_EQ(sync->debounce, DEBOUNCE_SECONDS);
}

TEST(SyncState, NoWatchOfAMissingProjectDirectory) {
	EditorProject project(ProjectOptions{ .editor = true, .below = "gone", .through_link = false });
	std::filesystem::remove(project.dir());
	EXPECT_EQ(start_external_sync(), nullptr);
}

TEST(SyncState, AProjectInsideARepositoryDirectoryReconcilesNothing) {
	for (const char *below : { ".git/proj", "work/.godot/proj" }) {
		SCOPED_TRACE(below);
		EditorProject project(ProjectOptions{ .editor = true, .below = below, .through_link = false });
		// Count what the watcher delivers before the sync drops it.
		auto [sender, receiver] = make_channel<WatchItem>();
		auto delivered = std::make_shared<std::atomic<int>>(0);
		auto watcher = FileWatcher::start(project.dir(), [sender = sender, delivered](WatchItem p_item) {
			sender.send(std::move(p_item));
			delivered->fetch_add(1);
		});
		ASSERT_TRUE(watcher.has_value());
		ExternalSync sync(std::move(*watcher), std::move(receiver), project.dir(), project.dir());
		write_file(project / "main.gd");
		write_file(project / "scenes/a.tscn");
		const auto deadline = std::chrono::steady_clock::now() + 5s;
		while (delivered->load() < 3 && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(2ms);
		}
		ASSERT_GE(delivered->load(), 3);
		for (int frame = 0; frame < 60; ++frame) {
			sync.poll(0.05);
		}
		EXPECT_TRUE(sync.pending.empty());
		EXPECT_TRUE(sync.seen_mtimes.empty());
		EXPECT_TRUE(project.world().calls.empty());
	}
}

TEST(SyncState, AWatcherThatOnlyReportsErrorsWarnsOnce) {
	EditorProject project;
	auto [sender, receiver] = make_channel<WatchItem>();
	ExternalSync sync(nullptr, std::move(receiver), project.dir(), project.dir());
	for (int frame = 0; frame < 20; ++frame) {
		sender.send(WatchError{ "lost events" });
		sender.send(WatchError{ "no more watches" });
		sync.poll(0.016);
	}
	EXPECT_EQ(project.warnings(), std::vector<std::string>{ WATCH_ERROR_WARNING });
	const standin::LogLine &line = project.engine().log().back();
	EXPECT_EQ(line.function, "drain");
	EXPECT_FALSE(line.editor_notify);
}

// Holds the watcher's thread inside the sink, as a main thread that never drains would if
// the channel were bounded: meanwhile the kernel's queue fills up and overflows.
class Gate {
public:
	void pass() {
		std::unique_lock lock(mutex);
		entered = true;
		entered_cv.notify_all();
		open_cv.wait(lock, [this] { return open; });
	}
	void wait_until_entered() {
		std::unique_lock lock(mutex);
		entered_cv.wait(lock, [this] { return entered; });
	}
	void release() {
		std::lock_guard lock(mutex);
		open = true;
		open_cv.notify_all();
	}

private:
	std::mutex mutex;
	std::condition_variable entered_cv;
	std::condition_variable open_cv;
	bool entered = false;
	bool open = false;
};

// The project's watcher, whose thread passes the gate before it hands each item on.
struct HeldWatcher {
	std::unique_ptr<FileWatcher> watcher; // null when it could not start
	Receiver<WatchItem> receiver;
};

HeldWatcher start_held_watcher(const EditorProject &p_project, const std::shared_ptr<Gate> &p_gate) {
	auto [sender, receiver] = make_channel<WatchItem>();
	auto watcher = FileWatcher::start(p_project.dir(), [sender = sender, p_gate](WatchItem p_item) {
		p_gate->pass();
		sender.send(std::move(p_item));
	});
	return { watcher ? std::move(*watcher) : nullptr, std::move(receiver) };
}

// Far more events than the kernel queues (16384 by default).
void create_burst(const EditorProject &p_project, int p_files) {
	for (int i = 0; i < p_files; ++i) {
		const std::string path = p_project / ("burst/f" + std::to_string(i));
		::close(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
	}
}

TEST(SyncState, AnOverflowWarnsOnceAndLosesNoLaterChange) {
	EditorProject project;
	write_file(project / "burst/keep");
	auto gate = std::make_shared<Gate>();
	HeldWatcher held = start_held_watcher(project, gate);
	ASSERT_TRUE(held.watcher);
	ExternalSync sync(std::move(held.watcher), std::move(held.receiver), project.dir(), project.dir());

	write_file(project / "first.gd");
	gate->wait_until_entered();
	create_burst(project, 100000); // while the thread is held
	// Made while events are being lost: its creation is never seen as an event.
	write_file(project / "made_during/a.gd");
	gate->release();

	// The lost events leave an error; the walk after it finds the new directory's contents.
	ASSERT_TRUE(wait_pending(sync, project / "made_during/a.gd", 20s));
	EXPECT_EQ(project.warnings(), std::vector<std::string>{ WATCH_ERROR_WARNING });
	EXPECT_TRUE(sync.pending.contains(project / "first.gd"));

	// Later changes arrive, in the new directory and elsewhere, with no second warning.
	write_file(project / "made_during/b.gd");
	write_file(project / "later.gd");
	EXPECT_TRUE(wait_pending(sync, project / "made_during/b.gd"));
	EXPECT_TRUE(wait_pending(sync, project / "later.gd"));
	EXPECT_EQ(project.warnings().size(), 1u);
}

TEST(SyncState, WhatChangedWhileAnOverflowLostItsEventsIsHandledByTheNextPass) {
	EditorProject project;
	write_file(project / "burst/keep");
	write_file(project / "main.tscn", "[gd_scene format=3]\n");
	write_file(project / "untouched.tscn", "[gd_scene format=3]\n");
	write_file(project / "player.gd", "extends Node\n");
	write_file(project / "project.godot", "config_version=5\n");
	// Older than the watcher's slack by the time of the overflow: only later changes count.
	std::this_thread::sleep_for(std::chrono::seconds(WATCH_OVERFLOW_SLACK_SECONDS) + 500ms);
	project.world().open_scenes = { "res://main.tscn", "res://untouched.tscn" };

	auto gate = std::make_shared<Gate>();
	HeldWatcher held = start_held_watcher(project, gate);
	ASSERT_TRUE(held.watcher);
	ExternalSync sync(std::move(held.watcher), std::move(held.receiver), project.dir(), project.dir());

	write_file(project / "first.gd");
	gate->wait_until_entered();
	create_burst(project, 100000);
	// Changed while events are lost: an open scene, an open script, the project file.
	write_file(project / "main.tscn", "[gd_scene format=3]\n[node name=\"Changed\" type=\"Node\"]\n");
	write_file(project / "player.gd", "extends Node2D\n");
	write_file(project / "project.godot", "config_version=5\n[application]\n");
	gate->release();

	ASSERT_TRUE(wait_pending(sync, project / "main.tscn", 20s));
	// Once a file written now is pending, the walk after the overflow has reported everything.
	write_file(project / "after_the_walk.txt");
	ASSERT_TRUE(wait_pending(sync, project / "after_the_walk.txt", 20s));
	EXPECT_TRUE(sync.pending.contains(project / "player.gd"));
	EXPECT_TRUE(sync.pending.contains(project / "project.godot"));
	EXPECT_TRUE(sync.pending.contains(project / "burst/f99999"));
	EXPECT_FALSE(sync.pending.contains(project / "untouched.tscn"));
	EXPECT_EQ(project.warnings(), std::vector<std::string>{ WATCH_ERROR_WARNING });

	project.take_calls();
	sync.poll(DEBOUNCE_SECONDS);
	const std::vector<std::string> calls = project.take_calls();
	const auto called = [&](const std::string &p_call) { return std::ranges::count(calls, p_call); };
	EXPECT_EQ(called("EditorInterface.reload_scene_from_path(res://main.tscn)"), 1);
	EXPECT_EQ(called("EditorInterface.reload_scene_from_path(res://untouched.tscn)"), 0);
	EXPECT_EQ(called("ScriptEditor.reload_open_files()"), 1);
	EXPECT_TRUE(sync.project_changed);
	// The editor's own dialog for the project file comes with the retry after the script reload.
	sync.poll(RETRY_SECONDS);
	EXPECT_THAT(project.take_calls(), ::testing::Contains("EditorNode.notification(2016)"));
	EXPECT_FALSE(sync.project_changed);
}

} // namespace
} // namespace corvane::test
