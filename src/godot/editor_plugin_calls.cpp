#include "godot/editor_plugin_calls.h"

#include "godot/engine_classes.h"
#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

EngineMethod editor_plugin_add_control_to_bottom_panel_method(
		"EditorPlugin", "add_control_to_bottom_panel", 111032269, Level::EDITOR);
EngineMethod editor_plugin_remove_control_from_bottom_panel_method(
		"EditorPlugin", "remove_control_from_bottom_panel", 1496901182, Level::EDITOR);
EngineMethod editor_plugin_make_bottom_panel_item_visible_method(
		"EditorPlugin", "make_bottom_panel_item_visible", 1496901182, Level::EDITOR);
EngineMethod editor_plugin_hide_bottom_panel_method("EditorPlugin", "hide_bottom_panel", 3218959716, Level::EDITOR);
EngineMethod editor_plugin_add_control_to_dock_method("EditorPlugin", "add_control_to_dock", 2994930786, Level::EDITOR);
EngineMethod editor_plugin_remove_control_from_docks_method(
		"EditorPlugin", "remove_control_from_docks", 1496901182, Level::EDITOR);
EngineMethod editor_plugin_add_export_plugin_method("EditorPlugin", "add_export_plugin", 4095952207, Level::EDITOR);
EngineMethod editor_plugin_remove_export_plugin_method(
		"EditorPlugin", "remove_export_plugin", 4095952207, Level::EDITOR);
EngineMethod editor_interface_get_command_palette_method(
		"EditorInterface", "get_command_palette", 2471163807, Level::EDITOR);
EngineMethod editor_interface_get_editor_main_screen_method(
		"EditorInterface", "get_editor_main_screen", 1706218421, Level::EDITOR);
EngineMethod command_palette_add_command_method("EditorCommandPalette", "add_command", 864043298, Level::EDITOR);
EngineMethod command_palette_remove_command_method("EditorCommandPalette", "remove_command", 83702148, Level::EDITOR);
EngineMethod editor_settings_has_setting_method("EditorSettings", "has_setting", 3927539163, Level::EDITOR);
EngineMethod editor_settings_set_setting_method("EditorSettings", "set_setting", 402577236, Level::EDITOR);
EngineMethod editor_settings_erase_method("EditorSettings", "erase", 83702148, Level::EDITOR);
EngineMethod editor_settings_set_initial_value_method("EditorSettings", "set_initial_value", 1529169264, Level::EDITOR);
EngineMethod editor_settings_add_property_info_method("EditorSettings", "add_property_info", 4155329257, Level::EDITOR);
EngineMethod editor_settings_add_shortcut_method("EditorSettings", "add_shortcut", 4124020929, Level::EDITOR);
EngineMethod key_event_set_keycode_method("InputEventKey", "set_keycode", 888074362, Level::CORE);
EngineMethod key_event_set_ctrl_pressed_method("InputEventWithModifiers", "set_ctrl_pressed", 2586408642, Level::CORE);
EngineMethod key_event_set_meta_pressed_method("InputEventWithModifiers", "set_meta_pressed", 2586408642, Level::CORE);
EngineMethod shortcut_set_events_method("Shortcut", "set_events", 381264803, Level::CORE);
EngineMethod node_set_process_shortcut_input_method("Node", "set_process_shortcut_input", 2586408642, Level::SCENE);
EngineMethod node_queue_free_method("Node", "queue_free", 3218959716, Level::SCENE);
EngineMethod node_set_name_method("Node", "set_name", 3304788590, Level::SCENE);
EngineMethod node_get_window_method("Node", "get_window", 1757182445, Level::SCENE);
EngineMethod viewport_set_input_as_handled_method("Viewport", "set_input_as_handled", 3218959716, Level::SCENE);
EngineMethod window_set_title_method("Window", "set_title", 83702148, Level::SCENE);
EngineMethod tab_container_get_tab_idx_from_control_method(
		"TabContainer", "get_tab_idx_from_control", 2787397975, Level::SCENE);
EngineMethod tab_container_set_tab_title_method("TabContainer", "set_tab_title", 501894301, Level::SCENE);
EngineMethod export_plugin_skip_method("EditorExportPlugin", "skip", 3218959716, Level::EDITOR);

// A null Ref<Shortcut> argument: the engine reads the object pointer behind the argument.
const GDExtensionObjectPtr NO_SHORTCUT = nullptr;

} // namespace

void editor_plugin_add_control_to_bottom_panel(
		GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control, const String &p_title) {
	// The result is the panel's button for the control, which the editor owns.
	call_engine<GDExtensionObjectPtr>(
			editor_plugin_add_control_to_bottom_panel_method, p_plugin, { &p_control, p_title.ptr(), &NO_SHORTCUT });
}

void editor_plugin_remove_control_from_bottom_panel(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control) {
	call_engine_void(editor_plugin_remove_control_from_bottom_panel_method, p_plugin, { &p_control });
}

void editor_plugin_make_bottom_panel_item_visible(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_item) {
	call_engine_void(editor_plugin_make_bottom_panel_item_visible_method, p_plugin, { &p_item });
}

void editor_plugin_hide_bottom_panel(GDExtensionObjectPtr p_plugin) {
	call_engine_void(editor_plugin_hide_bottom_panel_method, p_plugin);
}

void editor_plugin_add_control_to_dock(GDExtensionObjectPtr p_plugin, int64_t p_slot, GDExtensionObjectPtr p_control) {
	call_engine_void(editor_plugin_add_control_to_dock_method, p_plugin, { &p_slot, &p_control, &NO_SHORTCUT });
}

void editor_plugin_remove_control_from_docks(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control) {
	call_engine_void(editor_plugin_remove_control_from_docks_method, p_plugin, { &p_control });
}

void editor_plugin_add_export_plugin(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_export_plugin) {
	call_engine_void(editor_plugin_add_export_plugin_method, p_plugin, { &p_export_plugin });
}

void editor_plugin_remove_export_plugin(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_export_plugin) {
	call_engine_void(editor_plugin_remove_export_plugin_method, p_plugin, { &p_export_plugin });
}

GDExtensionObjectPtr editor_get_command_palette() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? call_engine<GDExtensionObjectPtr>(editor_interface_get_command_palette_method, editor) : nullptr;
}

GDExtensionObjectPtr editor_get_main_screen() {
	GDExtensionObjectPtr editor = editor_interface();
	return editor ? call_engine<GDExtensionObjectPtr>(editor_interface_get_editor_main_screen_method, editor) : nullptr;
}

void command_palette_add_command(GDExtensionObjectPtr p_palette, const String &p_name, const String &p_key,
		const Callable &p_callable, const String &p_shortcut_text) {
	call_engine_void(command_palette_add_command_method, p_palette,
			{ p_name.ptr(), p_key.ptr(), p_callable.ptr(), p_shortcut_text.ptr() });
}

void command_palette_remove_command(GDExtensionObjectPtr p_palette, const String &p_key) {
	call_engine_void(command_palette_remove_command_method, p_palette, { p_key.ptr() });
}

bool editor_settings_has(GDExtensionObjectPtr p_settings, const String &p_name) {
	return call_engine_bool(editor_settings_has_setting_method, p_settings, { p_name.ptr() });
}

void editor_settings_set(GDExtensionObjectPtr p_settings, const String &p_name, const Variant &p_value) {
	call_engine_void(editor_settings_set_setting_method, p_settings, { p_name.ptr(), p_value.ptr() });
}

void editor_settings_erase(GDExtensionObjectPtr p_settings, const String &p_name) {
	call_engine_void(editor_settings_erase_method, p_settings, { p_name.ptr() });
}

void editor_settings_set_initial_value(
		GDExtensionObjectPtr p_settings, const String &p_name, const Variant &p_value, bool p_update_current) {
	const StringName name(p_name);
	const GDExtensionBool update = p_update_current ? 1 : 0;
	call_engine_void(editor_settings_set_initial_value_method, p_settings, { name.ptr(), p_value.ptr(), &update });
}

void editor_settings_add_property_info(GDExtensionObjectPtr p_settings, const Dictionary &p_info) {
	call_engine_void(editor_settings_add_property_info_method, p_settings, { p_info.ptr() });
}

void editor_settings_add_shortcut(
		GDExtensionObjectPtr p_settings, const String &p_name, GDExtensionObjectPtr p_shortcut) {
	call_engine_void(editor_settings_add_shortcut_method, p_settings, { p_name.ptr(), &p_shortcut });
}

void key_event_set_keycode(GDExtensionObjectPtr p_event, int64_t p_keycode) {
	call_engine_void(key_event_set_keycode_method, p_event, { &p_keycode });
}

void key_event_set_ctrl_pressed(GDExtensionObjectPtr p_event, bool p_pressed) {
	const GDExtensionBool pressed = p_pressed ? 1 : 0;
	call_engine_void(key_event_set_ctrl_pressed_method, p_event, { &pressed });
}

void key_event_set_meta_pressed(GDExtensionObjectPtr p_event, bool p_pressed) {
	const GDExtensionBool pressed = p_pressed ? 1 : 0;
	call_engine_void(key_event_set_meta_pressed_method, p_event, { &pressed });
}

void shortcut_set_events(GDExtensionObjectPtr p_shortcut, const Array &p_events) {
	call_engine_void(shortcut_set_events_method, p_shortcut, { p_events.ptr() });
}

void node_set_process_shortcut_input(GDExtensionObjectPtr p_node, bool p_enable) {
	const GDExtensionBool enable = p_enable ? 1 : 0;
	call_engine_void(node_set_process_shortcut_input_method, p_node, { &enable });
}

void node_queue_free(GDExtensionObjectPtr p_node) {
	call_engine_void(node_queue_free_method, p_node);
}

void node_set_name(GDExtensionObjectPtr p_node, const String &p_name) {
	const StringName name(p_name);
	call_engine_void(node_set_name_method, p_node, { name.ptr() });
}

GDExtensionObjectPtr node_get_window(GDExtensionObjectPtr p_node) {
	return call_engine<GDExtensionObjectPtr>(node_get_window_method, p_node);
}

void viewport_set_input_as_handled(GDExtensionObjectPtr p_viewport) {
	call_engine_void(viewport_set_input_as_handled_method, p_viewport);
}

void window_set_title(GDExtensionObjectPtr p_window, const String &p_title) {
	call_engine_void(window_set_title_method, p_window, { p_title.ptr() });
}

int64_t tab_container_get_tab_idx_from_control(GDExtensionObjectPtr p_container, GDExtensionObjectPtr p_control) {
	return call_engine<int64_t>(tab_container_get_tab_idx_from_control_method, p_container, { &p_control });
}

void tab_container_set_tab_title(GDExtensionObjectPtr p_container, int64_t p_tab, const String &p_title) {
	call_engine_void(tab_container_set_tab_title_method, p_container, { &p_tab, p_title.ptr() });
}

void export_plugin_skip(GDExtensionObjectPtr p_export_plugin) {
	call_engine_void(export_plugin_skip_method, p_export_plugin);
}

void dictionary_set(Dictionary &p_dictionary, const Variant &p_key, const Variant &p_value) {
	// The engine gives the slot of the key, adding a Nil entry for a new key.
	GDExtensionVariantPtr slot = gdi().dictionary_operator_index(p_dictionary.ptr(), p_key.ptr());
	if (slot) {
		gdi().variant_destroy(slot);
		gdi().variant_new_copy(slot, p_value.ptr());
	}
}

} // namespace godot
