#include "terminal/notifications.h"

#include "terminal/state.h"

namespace corvane {

namespace {

// The next frame polls the title at once and emits it again, even when it did not change.
void reemit_title(State *p_state) {
	if (p_state) {
		p_state->last_title.clear();
		p_state->title_timer = TITLE_TIMER_START;
	}
}

} // namespace

FollowUp apply_notification(State *p_state, int32_t p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			reemit_title(p_state);
			return FollowUp::NOTHING;
		case NOTIFICATION_THEME_CHANGED:
			reemit_title(p_state);
			return FollowUp::REFRESH_THEME;
		case NOTIFICATION_FOCUS_ENTER:
		case NOTIFICATION_FOCUS_EXIT:
			if (!p_state) {
				return FollowUp::NOTHING;
			}
			p_state->has_focus = p_what == NOTIFICATION_FOCUS_ENTER;
			p_state->dirty = true;
			return FollowUp::REPORT_FOCUS;
		case NOTIFICATION_WM_WINDOW_FOCUS_IN:
		case NOTIFICATION_WM_WINDOW_FOCUS_OUT:
			if (!p_state) {
				return FollowUp::NOTHING;
			}
			p_state->window_focused = p_what == NOTIFICATION_WM_WINDOW_FOCUS_IN;
			p_state->dirty = true;
			return FollowUp::REPORT_FOCUS;
		default:
			return FollowUp::NOTHING;
	}
}

} // namespace corvane
