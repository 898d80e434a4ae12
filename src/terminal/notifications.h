// What a Terminal does with the engine's notifications: entering the tree and a theme change
// have the next frame emit the current title again; focus changes of the control and of its
// window are recorded for the cursor and the focus report.
//
// Main thread only. Pure: works on the State (when there is one) and says what the node must
// run afterwards.
#pragma once

#include <cstdint>

namespace corvane {

struct State;

// Engine notification numbers a Terminal acts on.
inline constexpr int32_t NOTIFICATION_ENTER_TREE = 10;
inline constexpr int32_t NOTIFICATION_FOCUS_ENTER = 43;
inline constexpr int32_t NOTIFICATION_FOCUS_EXIT = 44;
inline constexpr int32_t NOTIFICATION_THEME_CHANGED = 45;
inline constexpr int32_t NOTIFICATION_WM_WINDOW_FOCUS_IN = 1004;
inline constexpr int32_t NOTIFICATION_WM_WINDOW_FOCUS_OUT = 1005;

enum class FollowUp {
	NOTHING,
	REFRESH_THEME,
	REPORT_FOCUS,
};

// Updates the State (null when the node has none) for the notification and names the step
// to run next. THEME_CHANGED asks for the theme refresh even without a State.
FollowUp apply_notification(State *p_state, int32_t p_what);

} // namespace corvane
