/*
 * Implements the Terminal node's entry points as thin steps over its State. `ready` gathers a
 * StartRequest from the properties and the engine and starts a State. `process` runs one frame and
 * turns its report into deferred signals. `draw` paints the background, `gui_input` hands events
 * to the dispatcher, and notifications are applied to the State with a follow-up step. Apart from
 * the theme refresh and the notification handling, every step stops early when no State exists, so
 * a failed start leaves an inert control.
 */
#include "terminal/terminal.h"

#include "godot/engine_classes.h"
#include "godot/input_events.h"
#include "godot/log.h"
#include "godot/object_calls.h"
#include "godot/scene_classes.h"
#include "terminal/editor_theme.h"
#include "terminal/focus_report.h"
#include "terminal/frame_loop.h"
#include "terminal/notifications.h"
#include "terminal/startup.h"
#include "terminal/state.h"
#include "terminal/terminal_input.h"
#include "terminal/theme_refresh.h"
#include "terminal/working_directory.h"

namespace corvane {

namespace {

// Names interned once for the signals `process` emits.
godot::InternedName exited_signal("exited");
godot::InternedName title_changed_signal("title_changed");
godot::InternedName bell_signal("bell");

} // namespace

Terminal::Terminal(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

Terminal::~Terminal() = default;

bool Terminal::is_exited() const {
	// A node without a State, never started or failed to start, also counts as exited.
	return !state || state->child_exited;
}

void Terminal::on_editor_settings_changed() {
	// Runs before the checks, so the theme is refreshed even for a node that is not running in the
	// editor.
	refresh_theme(*this);
	if (!run_in_editor || !godot::engine_is_editor_hint() || !state) {
		return;
	}
	// Passes true for the editor flag, since only a terminal running in the editor gets past the
	// check above.
	const bool ligatures_now = effective_ligatures(ligatures, true);
	if (ligatures_now != state->ligatures_on) {
		state->ligatures_on = ligatures_now;
		// Marks the frame for a repaint with the new shaping.
		state->dirty = true;
	}
}

StartRequest Terminal::start_request() {
	GDExtensionObjectPtr self = get_owner();
	const bool editor = godot::engine_is_editor_hint();
	StartRequest request;
	request.size = godot::control_get_size(self);
	request.parent = godot::canvas_item_get_canvas_item(self);
	// Outside the editor the cell size ignores any content scale.
	request.content_scale = editor ? godot::editor_scale() : 1.0f;
	request.font_pt = clamp_font_pt(font_size);
	request.ligatures_on = effective_ligatures(ligatures, run_in_editor);
	request.scrollback_limit = scrollback_limit_for(scrollback);
	// An empty shell property leaves `shell` unset, meaning the user's default shell.
	const std::string shell_text = shell.utf8();
	if (!shell_text.empty()) {
		request.shell = shell_text;
	}
	request.cwd = resolve_cwd(working_directory.utf8());
	request.login = login_shell;
	// The engine is asked only for a terminal that may follow the editor.
	const bool follow = run_in_editor && godot::engine_is_editor_hint();
	const int32_t mode = effective_color_scheme(color_scheme, run_in_editor);
	request.scheme = build_color_scheme(follow, mode);
	return request;
}

void Terminal::ready() {
	GDExtensionObjectPtr self = get_owner();
	// In the editor, only a node with run_in_editor starts; the others stay without a State and
	// ignore input.
	if (godot::engine_is_editor_hint() && !run_in_editor) {
		return;
	}
	godot::control_set_focus_mode(self, godot::FOCUS_ALL);
	godot::control_set_clip_contents(self, true);

	Result<std::unique_ptr<State>, std::string> started = start_state(start_request());
	if (started) {
		// The old terminal goes only once the new one is complete; its shell is killed.
		state.reset();
		state = std::move(*started);
	} else {
		// On failure any existing State stays in place and keeps running.
		CORVANE_LOG_ERROR("failed to start terminal: " + started.error());
	}

	if (run_in_editor && godot::engine_is_editor_hint()) {
		if (godot::RefHandle settings = godot::editor_settings()) {
			// Connected deferred, so the handler runs at idle time rather than inside the
			// settings' emit.
			godot::object_connect(settings.get(), "settings_changed",
					godot::Callable(self, godot::StringName("on_editor_settings_changed")), godot::CONNECT_DEFERRED);
		}
	}
	// Focus arrives as a notification before grab_focus returns; it finds the new State.
	godot::control_grab_focus(self, false);
	godot::canvas_item_queue_redraw(self);
}

void Terminal::process(double p_delta) {
	GDExtensionObjectPtr self = get_owner();
	FrameInput input;
	// The engine is queried before the State check; without a State the frame does nothing.
	input.size = godot::control_get_size(self);
	input.visible = godot::canvas_item_is_visible_in_tree(self);
	input.pointer = godot::canvas_item_get_local_mouse_position(self);
	input.delta = p_delta;
	if (!state) {
		return;
	}
	const FrameReport report = run_frame(*state, input);
	// Deferred, so that listeners (a host freeing this node on exit) run after the frame.
	if (report.exit_code) {
		const godot::Variant code(static_cast<int64_t>(*report.exit_code));
		godot::object_emit_signal_deferred(self, exited_signal, &code);
	}
	if (report.title) {
		const godot::Variant title{ godot::String(*report.title) };
		godot::object_emit_signal_deferred(self, title_changed_signal, &title);
	}
	if (report.bell) {
		godot::object_emit_signal_deferred(self, bell_signal, nullptr);
	}
	// The control's own item is redrawn only when a repaint changed the background colour, since
	// the grid itself is drawn on the two child items.
	if (report.repainted && report.background_changed) {
		godot::canvas_item_queue_redraw(self);
	}
}

void Terminal::draw() {
	GDExtensionObjectPtr self = get_owner();
	const godot::Vector2 size = godot::control_get_size(self);
	if (!state) {
		return;
	}
	// Fills the whole control with the scheme's background, beneath bg_item and text_item.
	godot::canvas_item_draw_rect(self, godot::Rect2{ { 0, 0 }, size }, state->background_color, true, -1.0, false);
}

void Terminal::gui_input(GDExtensionConstTypePtr p_event) {
	if (!state) {
		return;
	}
	// A null event object is ignored and left unaccepted.
	GDExtensionObjectPtr event = godot::ref_argument_object(p_event);
	// The event is accepted only when the dispatcher handled it, so unhandled events go on to the
	// rest of the GUI.
	if (event && dispatch_input_event(*this, event)) {
		godot::control_accept_event(get_owner());
	}
}

void Terminal::notification(int32_t p_what) {
	// The State may be null here. REPORT_FOCUS dereferences it, so that follow-up must only come
	// when a State exists.
	switch (apply_notification(state.get(), p_what)) {
		case FollowUp::NOTHING:
			break;
		case FollowUp::REFRESH_THEME:
			refresh_theme(*this);
			break;
		case FollowUp::REPORT_FOCUS:
			report_focus(*state);
			break;
	}
}

} // namespace corvane
