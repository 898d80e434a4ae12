// The node's frame step without an engine: draining the channel into the pending set, the
// debounce and the retry timer. The test holds the channel's sending end in place of a watcher.
#include <gtest/gtest.h>

#include <memory>

#include "sync/external_sync.h"

namespace corvane::test {
namespace {

constexpr double FRAME = 0.016;

struct PollFixture {
	std::unique_ptr<WatchSender> sender;
	std::unique_ptr<ExternalSync> sync;

	PollFixture() {
		auto [s, r] = make_channel<WatchItem>();
		sender = std::make_unique<WatchSender>(std::move(s));
		sync = std::make_unique<ExternalSync>(nullptr, std::move(r), "/link/proj", "/real/proj");
	}

	void send(WatchKind p_kind, std::vector<std::string> p_paths) const {
		sender->send(WatchEvent{ p_kind, std::move(p_paths) });
	}
	void send_path(const std::string &p_path) const { send(WatchKind::MODIFY, { p_path }); }

	// One frame: drain, then the decision; the paths of the pass that runs, if one does.
	std::optional<PathSet> frame(double p_delta = FRAME) const {
		sync->drain();
		return sync->due_pass(p_delta);
	}

	// Frames until a pass comes; how many frames that took, or -1 within the limit.
	int frames_until_pass(PathSet *r_paths = nullptr, int p_limit = 200) const {
		for (int i = 1; i <= p_limit; ++i) {
			if (auto paths = frame()) {
				if (r_paths) {
					*r_paths = std::move(*paths);
				}
				return i;
			}
		}
		return -1;
	}
};

TEST(Poll, TenEventsForOneFileGiveOneEntryAndOnePass) {
	PollFixture f;
	for (int i = 0; i < 10; ++i) {
		f.send_path("/real/proj/main.gd");
		EXPECT_FALSE(f.frame().has_value());
	}
	EXPECT_EQ(f.sync->pending.size(), 1u);
	PathSet passed;
	// 0.2 s after the last event, at 0.016 s per frame: twelve frames later.
	EXPECT_EQ(f.frames_until_pass(&passed), 12);
	EXPECT_EQ(passed, PathSet{ "/link/proj/main.gd" });
	EXPECT_TRUE(f.sync->pending.empty());
	EXPECT_EQ(f.frames_until_pass(), -1);
}

TEST(Poll, TheCountdownStartsInTheFrameThatSetIt) {
	PollFixture f;
	f.send_path("/real/proj/a.gd");
	auto passed = f.frame(0.25);
	ASSERT_TRUE(passed.has_value());
	EXPECT_EQ(*passed, PathSet{ "/link/proj/a.gd" });
}

TEST(Poll, PathsArrivingCloserThanTheDebounceKeepPostponingThePass) {
	PollFixture f;
	for (int i = 0; i < 8; ++i) {
		f.send_path("/real/proj/f" + std::to_string(i) + ".gd");
		EXPECT_FALSE(f.frame(0.15).has_value()) << i;
	}
	auto passed = f.frame(0.1);
	ASSERT_TRUE(passed.has_value());
	EXPECT_EQ(passed->size(), 8u);
}

TEST(Poll, NothingThatCarriesNoPathTouchesTheDebounce) {
	PollFixture f;
	f.send_path("/real/proj/a.gd");
	EXPECT_FALSE(f.frame(0.05).has_value());
	const double debounce = f.sync->debounce;
	struct Case {
		const char *what;
		WatchItem item;
	};
	const Case cases[] = {
		{ "an event without paths", WatchEvent{ WatchKind::CREATE, {} } },
		{ "an access event", WatchEvent{ WatchKind::ACCESS, { "/real/proj/b.gd" } } },
		{ "an error", WatchError{ "lost" } },
		{ "an ignored path", WatchEvent{ WatchKind::MODIFY, { "/real/proj/.godot/x", "/real/proj/a.uid" } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		f.sender->send(c.item);
		f.sync->drain();
		EXPECT_EQ(f.sync->debounce, debounce);
		EXPECT_EQ(f.sync->pending, PathSet{ "/link/proj/a.gd" });
	}
	EXPECT_TRUE(f.sync->watch_error_reported);
}

TEST(Poll, EveryPathOfAnEventIsTakenInOrder) {
	PollFixture f;
	f.send(WatchKind::ANY, { "/real/proj/a.gd", "/real/proj/a.uid", "/elsewhere/b.gd", "/real/proj" });
	f.sync->drain();
	EXPECT_EQ(f.sync->pending, (PathSet{ "/link/proj/a.gd", "/elsewhere/b.gd", "/link/proj/" }));
}

TEST(Poll, AClosedChannelEndsTheDrain) {
	PollFixture f;
	f.send_path("/real/proj/a.gd");
	f.sender.reset();
	EXPECT_FALSE(f.frame().has_value());
	EXPECT_EQ(f.sync->pending.size(), 1u);
	EXPECT_EQ(f.frames_until_pass(), 12);
}

TEST(Poll, RetriesComeEveryHalfSecondWhileWorkWaits) {
	PollFixture f;
	f.sync->script_changes.insert("/link/proj/a.gd");
	// The timer starts at zero: the first frame that finds nothing pending retries.
	auto first = f.frame();
	ASSERT_TRUE(first.has_value());
	EXPECT_TRUE(first->empty());
	EXPECT_EQ(f.sync->retry_timer, RETRY_SECONDS);
	// 0.5 s at 0.016 s per frame: the thirty-second frame after.
	EXPECT_EQ(f.frames_until_pass(), 32);
}

TEST(Poll, WhatCountsAsWaitingWork) {
	struct Case {
		const char *what;
		void (*set)(ExternalSync &);
		bool retries;
	};
	const Case cases[] = {
		{ "script changes", [](ExternalSync &p_s) { p_s.script_changes.insert("/p/a.gd"); }, true },
		{ "script conflicts", [](ExternalSync &p_s) { p_s.script_conflicts.insert("/p/a.gd"); }, true },
		{ "scene conflicts", [](ExternalSync &p_s) { p_s.scene_conflicts.insert("/p/a.tscn"); }, true },
		{ "scene prompts", [](ExternalSync &p_s) { p_s.scene_prompts.insert("/p/a.tscn"); }, true },
		{ "the project file", [](ExternalSync &p_s) { p_s.project_changed = true; }, true },
		{ "only shader changes", [](ExternalSync &p_s) { p_s.shader_changes.insert("/p/a.gdshader"); }, false },
		{ "nothing", [](ExternalSync &) {}, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PollFixture f;
		c.set(*f.sync);
		EXPECT_EQ(f.frames_until_pass(nullptr, 100) != -1, c.retries);
	}
}

TEST(Poll, PendingPathsHoldTheRetryBack) {
	PollFixture f;
	f.sync->scene_prompts.insert("/link/proj/a.tscn");
	f.sync->retry_timer = 0.3;
	f.send_path("/real/proj/b.gd");
	// The pass that the debounce starts comes first; the retry timer is left alone meanwhile.
	PathSet passed;
	EXPECT_EQ(f.frames_until_pass(&passed), 13);
	EXPECT_EQ(passed, PathSet{ "/link/proj/b.gd" });
	EXPECT_EQ(f.sync->retry_timer, 0.3);
}

TEST(Poll, TheRetryTimerKeepsWhatIsLeftWhenNothingWaits) {
	PollFixture f;
	f.sync->script_changes.insert("/link/proj/a.gd");
	ASSERT_TRUE(f.frame().has_value());
	for (int i = 0; i < 10; ++i) {
		EXPECT_FALSE(f.frame(0.01).has_value());
	}
	f.sync->script_changes.clear();
	EXPECT_FALSE(f.frame(0.2).has_value());
	EXPECT_NEAR(f.sync->retry_timer, 0.4, 1e-9);
	// Work waits again: counting resumes from 0.4.
	f.sync->scene_conflicts.insert("/link/proj/b.tscn");
	EXPECT_FALSE(f.frame(0.3).has_value());
	EXPECT_TRUE(f.frame(0.15).has_value());
}

} // namespace
} // namespace corvane::test
