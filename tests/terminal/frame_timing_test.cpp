// The frame loop's clocks: autoscroll steps, the refit debounce, repaint pacing and the
// title poll.

#include "terminal/frame_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

TEST(AutoscrollSteps, LongFramesRunSeveralStepsAndCarryTheRest) {
	struct Case {
		double timer, delta;
		int steps;
		double rest;
	};
	const Case cases[] = {
		{ 0.0, 0.050, 3, 0.005 },
		{ 0.0, 0.010, 0, 0.010 },
		{ 0.010, 0.010, 1, 0.005 },
		{ 0.0, 0.015, 1, 0.0 },
		{ 0.0, 0.0, 0, 0.0 },
		{ 0.0, 1.0, 66, 0.010 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.timer << " + " << c.delta);
		double timer = c.timer;
		EXPECT_EQ(take_autoscroll_steps(timer, c.delta), c.steps);
		EXPECT_NEAR(timer, c.rest, 1e-9);
	}
}

// Frames of a control whose size is given per frame; returns the frames that applied a size.
std::vector<int> refits(const std::vector<godot::Vector2> &p_sizes, double p_delta, godot::Vector2 p_start) {
	godot::Vector2 applied = p_start;
	std::optional<godot::Vector2> pending;
	double timer = 0;
	std::vector<int> applied_at;
	for (size_t frame = 0; frame < p_sizes.size(); ++frame) {
		if (settle_size(p_sizes[frame], p_delta, applied, pending, timer)) {
			applied_at.push_back(static_cast<int>(frame));
			EXPECT_EQ(applied.x, p_sizes[frame].x);
			EXPECT_EQ(applied.y, p_sizes[frame].y);
			EXPECT_FALSE(pending.has_value());
		}
	}
	return applied_at;
}

TEST(SettleSize, ASecondOfDraggingRefitsOnceAfterTheSizeHeldForATenthOfASecond) {
	// 50 frames of 20 ms: the edge moves every frame for one second, then rests.
	std::vector<godot::Vector2> sizes;
	for (int frame = 0; frame < 50; ++frame) {
		sizes.push_back({ 400.0f + static_cast<float>(frame), 300.0f });
	}
	const godot::Vector2 rest = sizes.back();
	for (int frame = 0; frame < 20; ++frame) {
		sizes.push_back(rest);
	}
	// The last change is seen at frame 49; 0.1 s of 20 ms frames have passed at frame 54.
	EXPECT_EQ(refits(sizes, 0.020, { 400, 300 }), std::vector<int>{ 54 });
}

TEST(SettleSize, UnchangedAndReturningSizesNeverRefit) {
	const godot::Vector2 start{ 808, 408 };
	EXPECT_TRUE(refits(std::vector<godot::Vector2>(30, start), 0.016, start).empty());
	// Away for two frames and back: the pending size is dropped by the return.
	std::vector<godot::Vector2> sizes = { { 900, 408 }, { 900, 408 } };
	sizes.insert(sizes.end(), 30, start);
	EXPECT_TRUE(refits(sizes, 0.016, start).empty());
}

TEST(SettleSize, ALongFrameAfterTheChangeAppliesAtOnce) {
	godot::Vector2 applied{ 100, 100 };
	std::optional<godot::Vector2> pending;
	double timer = 0;
	EXPECT_FALSE(settle_size({ 200, 100 }, 5.0, applied, pending, timer)); // the change is only noted
	EXPECT_TRUE(settle_size({ 200, 100 }, 0.1, applied, pending, timer));
}

// Pace decisions of `frames` frames of equal length with a change in every frame.
int repaints_in(int p_frames, double p_delta) {
	double timer = FRAME_PERIOD;
	int repaints = 0;
	for (int frame = 0; frame < p_frames; ++frame) {
		if (pace_repaint(timer, true, true, p_delta) == Pace::REPAINT) {
			++repaints;
		}
	}
	return repaints;
}

TEST(PaceRepaint, AtMostSixtyRepaintsASecond) {
	EXPECT_EQ(repaints_in(30, 1.0 / 30.0), 30); // every frame at 30 fps
	EXPECT_EQ(repaints_in(60, 1.0 / 60.0), 60);
	const int at_240 = repaints_in(240, 1.0 / 240.0);
	EXPECT_LE(at_240, 61);
	EXPECT_GE(at_240, 59);
}

TEST(PaceRepaint, At240FramesASecondNoTwoRepaintsAreCloserThanFourFrames) {
	double timer = FRAME_PERIOD;
	int last = -100;
	for (int frame = 0; frame < 480; ++frame) {
		if (pace_repaint(timer, true, true, 1.0 / 240.0) == Pace::REPAINT) {
			EXPECT_GE(frame - last, 4) << frame;
			last = frame;
		}
	}
}

TEST(PaceRepaint, NothingChangedHiddenQuietSpellAndLateFrames) {
	double timer = FRAME_PERIOD;
	EXPECT_EQ(pace_repaint(timer, false, true, 0.001), Pace::IDLE);
	EXPECT_EQ(pace_repaint(timer, true, false, 0.5), Pace::LATER); // hidden
	// The timer grew while nothing painted: the first change paints in its own frame.
	EXPECT_EQ(pace_repaint(timer, true, true, 0.001), Pace::REPAINT);
	EXPECT_DOUBLE_EQ(timer, FRAME_PERIOD); // a late repaint earns at most one more
	EXPECT_EQ(pace_repaint(timer, true, true, 0.0), Pace::REPAINT);
	EXPECT_EQ(pace_repaint(timer, true, true, 0.0), Pace::LATER);
}

TEST(TitlePoll, TwicePerSecondAndAtOnceFromTheStartValue) {
	double timer = TITLE_POLL_PERIOD; // as start-up and the enter-tree notification set it
	EXPECT_TRUE(title_poll_due(timer, 0.0));
	EXPECT_EQ(timer, 0.0);
	// Frames of 1/8 s (exact in binary): every fourth frame polls.
	std::vector<int> polled;
	for (int frame = 1; frame <= 8; ++frame) {
		if (title_poll_due(timer, 0.125)) {
			polled.push_back(frame);
		}
	}
	EXPECT_EQ(polled, (std::vector<int>{ 4, 8 }));
}

} // namespace
} // namespace corvane
