// What a Terminal does with each notification, with and without a State.

#include "terminal/notifications.h"
#include "terminal/state.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ApplyNotification, EachNumberWithAState) {
	struct Case {
		int32_t what;
		FollowUp follow_up;
		bool title_reset;
		bool has_focus;
		bool window_focused;
		bool dirty;
	};
	const Case cases[] = {
		{ NOTIFICATION_ENTER_TREE, FollowUp::NOTHING, true, true, false, false },
		{ NOTIFICATION_THEME_CHANGED, FollowUp::REFRESH_THEME, true, true, false, false },
		{ NOTIFICATION_FOCUS_ENTER, FollowUp::REPORT_FOCUS, false, true, false, true },
		{ NOTIFICATION_FOCUS_EXIT, FollowUp::REPORT_FOCUS, false, false, false, true },
		{ NOTIFICATION_WM_WINDOW_FOCUS_IN, FollowUp::REPORT_FOCUS, false, true, true, true },
		{ NOTIFICATION_WM_WINDOW_FOCUS_OUT, FollowUp::REPORT_FOCUS, false, true, false, true },
		{ 11, FollowUp::NOTHING, false, true, false, false }, // EXIT_TREE
		{ 30, FollowUp::NOTHING, false, true, false, false }, // DRAW
		{ 2016, FollowUp::NOTHING, false, true, false, false }, // APPLICATION_FOCUS_IN
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		State state;
		state.last_title = "vim";
		state.title_timer = 0.2;
		state.has_focus = true;
		state.window_focused = false;
		state.dirty = false;
		EXPECT_EQ(apply_notification(&state, c.what), c.follow_up);
		EXPECT_EQ(state.last_title.empty(), c.title_reset);
		EXPECT_EQ(state.title_timer, c.title_reset ? 0.5 : 0.2);
		EXPECT_EQ(state.has_focus, c.has_focus);
		EXPECT_EQ(state.window_focused, c.window_focused);
		EXPECT_EQ(state.dirty, c.dirty);
	}
}

TEST(ApplyNotification, WithoutAStateOnlyTheThemeChangeHasAFollowUp) {
	for (int32_t what : { NOTIFICATION_ENTER_TREE, NOTIFICATION_FOCUS_ENTER, NOTIFICATION_FOCUS_EXIT,
				 NOTIFICATION_WM_WINDOW_FOCUS_IN, NOTIFICATION_WM_WINDOW_FOCUS_OUT, 0, 13 }) {
		EXPECT_EQ(apply_notification(nullptr, what), FollowUp::NOTHING) << what;
	}
	EXPECT_EQ(apply_notification(nullptr, NOTIFICATION_THEME_CHANGED), FollowUp::REFRESH_THEME);
}

} // namespace
} // namespace corvane
