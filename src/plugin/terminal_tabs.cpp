#include "plugin/terminal_tabs.h"

#include "godot/gui_classes.h"
#include "godot/object_calls.h"
#include "godot/scene_classes.h"
#include "plugin/editor_terminal.h"
#include "terminal/terminal.h"

namespace corvane {

namespace {

constexpr int32_t NOTIFICATION_VISIBILITY_CHANGED = 31;
constexpr int64_t CONNECT_IMMEDIATE = 0;
constexpr int64_t MAX_TAB_WIDTH = 200;
// The empty state's notice is dimmed.
constexpr godot::Color NOTICE_MODULATE = { 1.0f, 1.0f, 1.0f, 0.6f };

void connect_to(GDExtensionObjectPtr p_source, std::string_view p_signal, GDExtensionObjectPtr p_target,
		std::string_view p_method, int64_t p_flags) {
	godot::object_connect(p_source, p_signal, godot::Callable(p_target, godot::StringName(p_method)), p_flags);
}

} // namespace

void TerminalTabs::_ready() {
	if (tab_bar.is_set()) {
		return;
	}
	GDExtensionObjectPtr self = get_owner();
	GDExtensionObjectPtr bar = nullptr;
	godot::node_add_child(self, build_header(&bar));
	GDExtensionObjectPtr area = nullptr;
	GDExtensionObjectPtr empty = nullptr;
	godot::node_add_child(self, build_body(&area, &empty));
	// Stored last: notifications that adding the children sends find the strip unbuilt.
	tab_bar = godot::ObjectHandle::of(bar);
	terminal_area = godot::ObjectHandle::of(area);
	empty_state = godot::ObjectHandle::of(empty);
}

GDExtensionObjectPtr TerminalTabs::build_header(GDExtensionObjectPtr *r_tab_bar) {
	GDExtensionObjectPtr self = get_owner();
	GDExtensionObjectPtr header = godot::make_engine_object("HBoxContainer");
	GDExtensionObjectPtr bar = godot::make_engine_object("TabBar");
	godot::tab_bar_set_clip_tabs(bar, false);
	godot::tab_bar_set_max_tab_width(bar, MAX_TAB_WIDTH);
	godot::tab_bar_set_tab_close_display_policy(bar, godot::CLOSE_BUTTON_SHOW_ALWAYS);
	godot::tab_bar_set_drag_to_rearrange_enabled(bar, true);
	godot::control_set_theme_type_variation(bar, godot::StringName("TabContainer"));
	// Reports that could arrive while a method of the strip runs are deferred; a close
	// button press comes from input handling, outside any of them.
	connect_to(bar, "tab_changed", self, "on_tab_changed", godot::CONNECT_DEFERRED);
	connect_to(bar, "tab_close_pressed", self, "on_tab_close", CONNECT_IMMEDIATE);
	connect_to(bar, "active_tab_rearranged", self, "on_tab_rearranged", godot::CONNECT_DEFERRED);
	godot::node_add_child(header, bar);

	GDExtensionObjectPtr new_tab = godot::make_engine_object("Button");
	godot::control_set_tooltip_text(new_tab, godot::String("New terminal"));
	godot::button_set_flat(new_tab, true);
	if (const godot::Ref icon = editor_icon("Add")) {
		godot::button_set_button_icon(new_tab, icon.get());
	} else {
		godot::button_set_text(new_tab, godot::String("+"));
	}
	connect_to(new_tab, "pressed", self, "add_terminal", CONNECT_IMMEDIATE);
	godot::node_add_child(header, new_tab);
	*r_tab_bar = bar;
	return header;
}

GDExtensionObjectPtr TerminalTabs::build_body(
		GDExtensionObjectPtr *r_terminal_area, GDExtensionObjectPtr *r_empty_state) {
	GDExtensionObjectPtr self = get_owner();
	// The terminal area and the empty state share the body's whole area.
	GDExtensionObjectPtr body = godot::make_engine_object("PanelContainer");
	godot::control_set_v_size_flags(body, godot::SIZE_EXPAND_FILL);
	GDExtensionObjectPtr area = godot::make_engine_object("MarginContainer");
	godot::node_add_child(body, area);

	GDExtensionObjectPtr empty = godot::make_engine_object("CenterContainer");
	GDExtensionObjectPtr column = godot::make_engine_object("VBoxContainer");
	GDExtensionObjectPtr notice = godot::make_engine_object("Label");
	godot::label_set_text(notice, godot::String("No open terminals"));
	godot::label_set_horizontal_alignment(notice, godot::HORIZONTAL_ALIGNMENT_CENTER);
	godot::canvas_item_set_modulate(notice, NOTICE_MODULATE);
	godot::node_add_child(column, notice);
	GDExtensionObjectPtr open = godot::make_engine_object("Button");
	godot::button_set_text(open, godot::String("New Terminal"));
	if (const godot::Ref icon = editor_icon("Add")) {
		godot::button_set_button_icon(open, icon.get());
	}
	connect_to(open, "pressed", self, "add_terminal", CONNECT_IMMEDIATE);
	godot::node_add_child(column, open);
	godot::node_add_child(empty, column);
	godot::node_add_child(body, empty);
	*r_terminal_area = area;
	*r_empty_state = empty;
	return body;
}

void TerminalTabs::_notification(int32_t p_what) {
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED && wants_first_terminal()) {
		godot::object_call_deferred(get_owner(), "deferred_autocreate");
	}
}

bool TerminalTabs::wants_first_terminal() const {
	GDExtensionObjectPtr bar = tab_bar.get();
	return bar && godot::tab_bar_get_tab_count(bar) == 0 && godot::canvas_item_is_visible_in_tree(get_owner());
}

void TerminalTabs::deferred_autocreate() {
	// Checked again: the strip may have gained a tab, or been hidden, since the call was queued.
	if (wants_first_terminal()) {
		add_terminal();
	}
}

void TerminalTabs::add_terminal() {
	GDExtensionObjectPtr area = terminal_area.get();
	GDExtensionObjectPtr bar = tab_bar.get();
	if (!area || !bar) {
		return;
	}
	GDExtensionObjectPtr terminal = make_editor_terminal(get_owner());
	if (!terminal) {
		return;
	}
	// The terminal starts its shell in its own _ready, as it enters the tree here.
	godot::node_add_child(area, terminal);
	godot::tab_bar_add_tab(bar, godot::String(default_title()));
	const int64_t index = godot::tab_bar_get_tab_count(bar) - 1;
	godot::tab_bar_set_tab_metadata(
			bar, index, godot::Variant(static_cast<int64_t>(godot::object_instance_id(terminal))));
	godot::tab_bar_set_current_tab(bar, index);
	// Shown at once; the tab bar's own report of the change follows, deferred.
	on_tab_changed(index);
	apply_empty_state();
}

void TerminalTabs::on_tab_changed(int64_t p_tab) {
	GDExtensionObjectPtr area = terminal_area.get();
	if (!area) {
		return;
	}
	const int64_t count = godot::node_get_child_count(area);
	for (int64_t i = 0; i < count; ++i) {
		GDExtensionObjectPtr child = godot::node_get_child(area, i);
		if (!godot::object_is_class(child, "Control")) {
			continue;
		}
		godot::canvas_item_set_visible(child, i == p_tab);
		if (i == p_tab) {
			godot::object_call_deferred(child, "grab_focus");
		}
	}
}

void TerminalTabs::on_tab_close(int64_t p_tab) {
	GDExtensionObjectPtr area = terminal_area.get();
	GDExtensionObjectPtr bar = tab_bar.get();
	if (!area || !bar || p_tab < 0 || p_tab >= godot::tab_bar_get_tab_count(bar)) {
		return;
	}
	if (p_tab < godot::node_get_child_count(area)) {
		GDExtensionObjectPtr terminal = godot::node_get_child(area, p_tab);
		godot::node_remove_child(area, terminal);
		// At once, not queued: freeing the terminal ends its shell.
		godot::object_free(terminal);
	}
	// Which terminal shows next follows from the tab bar's own report of its new current tab.
	godot::tab_bar_remove_tab(bar, p_tab);
	apply_empty_state();
}

GDExtensionObjectPtr TerminalTabs::own_terminal(const godot::Variant &p_terminal) const {
	GDExtensionObjectPtr terminal = godot::live_object_of(p_terminal);
	if (!godot::object_is_class(terminal, Terminal::CLASS_NAME)) {
		return nullptr;
	}
	// A terminal elsewhere has a child index that names another terminal's tab here.
	GDExtensionObjectPtr area = terminal_area.get();
	return area && godot::node_get_parent(terminal) == area ? terminal : nullptr;
}

void TerminalTabs::on_exited(int64_t /*code*/, const godot::Variant &p_terminal) {
	if (GDExtensionObjectPtr terminal = own_terminal(p_terminal)) {
		on_tab_close(godot::node_get_index(terminal));
	}
}

void TerminalTabs::on_title_changed(const godot::String &p_title, const godot::Variant &p_terminal) {
	GDExtensionObjectPtr terminal = own_terminal(p_terminal);
	if (!terminal || p_title.utf8().empty()) {
		return;
	}
	GDExtensionObjectPtr bar = tab_bar.get();
	const int64_t index = godot::node_get_index(terminal);
	if (bar && index >= 0 && index < godot::tab_bar_get_tab_count(bar)) {
		godot::tab_bar_set_tab_title(bar, index, p_title);
	}
}

void TerminalTabs::on_tab_rearranged(int64_t /*to*/) {
	GDExtensionObjectPtr area = terminal_area.get();
	GDExtensionObjectPtr bar = tab_bar.get();
	if (!area || !bar) {
		return;
	}
	// Child i becomes the terminal named by tab i; children before i are settled already.
	const int64_t tabs = godot::tab_bar_get_tab_count(bar);
	for (int64_t i = 0; i < tabs; ++i) {
		const godot::Variant metadata = godot::tab_bar_get_tab_metadata(bar, i);
		if (metadata.type() != GDEXTENSION_VARIANT_TYPE_INT) {
			continue;
		}
		const auto wanted = static_cast<uint64_t>(metadata.as_int());
		const int64_t children = godot::node_get_child_count(area);
		for (int64_t j = i; j < children; ++j) {
			GDExtensionObjectPtr child = godot::node_get_child(area, j);
			if (!child || godot::object_instance_id(child) != wanted) {
				continue;
			}
			if (j > i) {
				godot::node_move_child(area, child, i);
			}
			break;
		}
	}
	on_tab_changed(godot::tab_bar_get_current_tab(bar));
}

void TerminalTabs::apply_empty_state() {
	GDExtensionObjectPtr empty = empty_state.get();
	if (!empty) {
		return;
	}
	GDExtensionObjectPtr bar = tab_bar.get();
	godot::canvas_item_set_visible(empty, !bar || godot::tab_bar_get_tab_count(bar) == 0);
}

} // namespace corvane
