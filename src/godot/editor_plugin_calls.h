// The engine calls an editor plug-in makes: its own EditorPlugin methods (bottom panel, docks,
// export plug-ins), the command palette, the main screen, the editor settings it registers
// (defaults, revert values, property infos, shortcuts), the key events and shortcuts it
// builds, and the focus, window and tab-container calls behind its focus memory and titles.
// Each goes through the engine's method bind of ("Class", "method", hash).
//
// Main thread only, like every engine call. Objects are borrowed; a Ref result carries the
// one reference the engine counted for the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "godot/builtins.h"
#include "godot/ref.h"
#include "godot/variant.h"

namespace godot {

// Object.ConnectFlags: no flag, the connection runs at once.
inline constexpr int64_t CONNECT_IMMEDIATE = 0;

// EditorPlugin
void editor_plugin_add_control_to_bottom_panel(
		GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control, const String &p_title);
void editor_plugin_remove_control_from_bottom_panel(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control);
void editor_plugin_make_bottom_panel_item_visible(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_item);
void editor_plugin_hide_bottom_panel(GDExtensionObjectPtr p_plugin);
// A control in a dock slot, without a shortcut.
void editor_plugin_add_control_to_dock(GDExtensionObjectPtr p_plugin, int64_t p_slot, GDExtensionObjectPtr p_control);
void editor_plugin_remove_control_from_docks(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_control);
void editor_plugin_add_export_plugin(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_export_plugin);
void editor_plugin_remove_export_plugin(GDExtensionObjectPtr p_plugin, GDExtensionObjectPtr p_export_plugin);

// EditorInterface (null outside the editor)
GDExtensionObjectPtr editor_get_command_palette();
GDExtensionObjectPtr editor_get_main_screen();

// EditorCommandPalette
void command_palette_add_command(GDExtensionObjectPtr p_palette, const String &p_name, const String &p_key,
		const Callable &p_callable, const String &p_shortcut_text);
void command_palette_remove_command(GDExtensionObjectPtr p_palette, const String &p_key);

// EditorSettings (editor_settings_get is in engine_classes.h)
bool editor_settings_has(GDExtensionObjectPtr p_settings, const String &p_name);
void editor_settings_set(GDExtensionObjectPtr p_settings, const String &p_name, const Variant &p_value);
void editor_settings_erase(GDExtensionObjectPtr p_settings, const String &p_name);
void editor_settings_set_initial_value(
		GDExtensionObjectPtr p_settings, const String &p_name, const Variant &p_value, bool p_update_current);
void editor_settings_add_property_info(GDExtensionObjectPtr p_settings, const Dictionary &p_info);
void editor_settings_add_shortcut(
		GDExtensionObjectPtr p_settings, const String &p_name, GDExtensionObjectPtr p_shortcut);

// InputEventKey (with the modifiers of InputEventWithModifiers) and Shortcut
void key_event_set_keycode(GDExtensionObjectPtr p_event, int64_t p_keycode);
void key_event_set_ctrl_pressed(GDExtensionObjectPtr p_event, bool p_pressed);
void key_event_set_meta_pressed(GDExtensionObjectPtr p_event, bool p_pressed);
void shortcut_set_events(GDExtensionObjectPtr p_shortcut, const Array &p_events);

// Node, Viewport, Window, TabContainer
void node_set_process_shortcut_input(GDExtensionObjectPtr p_node, bool p_enable);
void node_queue_free(GDExtensionObjectPtr p_node);
void node_set_name(GDExtensionObjectPtr p_node, const String &p_name);
GDExtensionObjectPtr node_get_window(GDExtensionObjectPtr p_node);
void viewport_set_input_as_handled(GDExtensionObjectPtr p_viewport);
void window_set_title(GDExtensionObjectPtr p_window, const String &p_title);
int64_t tab_container_get_tab_idx_from_control(GDExtensionObjectPtr p_container, GDExtensionObjectPtr p_control);
void tab_container_set_tab_title(GDExtensionObjectPtr p_container, int64_t p_tab, const String &p_title);

// EditorExportPlugin: leaves the file being exported out of the export.
void export_plugin_skip(GDExtensionObjectPtr p_export_plugin);

// Dictionary: sets the value under the key, adding the key at the end when it is new.
void dictionary_set(Dictionary &p_dictionary, const Variant &p_key, const Variant &p_value);

} // namespace godot
