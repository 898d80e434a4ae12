// The engine calls that build and drive a piece of editor UI: making and freeing engine
// nodes, the node tree, containers and controls, TabBar, Button and Label, theme icons and
// deferred calls. Each goes through the engine's method bind of ("Class", "method", hash).
//
// Main thread only, like every engine call. Objects are borrowed unless a function says it
// makes one; a Ref result carries the one reference the engine counted for the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "godot/builtins.h"
#include "godot/ref.h"
#include "godot/variant.h"

namespace godot {

// Control.SizeFlags
inline constexpr int64_t SIZE_EXPAND_FILL = 3;
// HorizontalAlignment
inline constexpr int64_t HORIZONTAL_ALIGNMENT_CENTER = 1;
// TabBar.CloseButtonDisplayPolicy
inline constexpr int64_t CLOSE_BUTTON_SHOW_ALWAYS = 2;

// A new object of an engine class that is not reference-counted (a node), post-initialised
// as the engine asks; null when the engine made none. The caller owns it until it adds it
// to the tree or frees it.
GDExtensionObjectPtr make_engine_object(const char *p_class_name);
// Frees an object at once (what GDScript's free does), with everything a node owns.
void object_free(GDExtensionObjectPtr p_object);
// Object.call_deferred of a method without arguments: it runs at the end of the frame.
void object_call_deferred(GDExtensionObjectPtr p_object, std::string_view p_method);

// Node; children are added with readable-name forcing off and no internal mode, and
// indexes and counts leave internal children out.
void node_add_child(GDExtensionObjectPtr p_parent, GDExtensionObjectPtr p_child);
void node_remove_child(GDExtensionObjectPtr p_parent, GDExtensionObjectPtr p_child);
int64_t node_get_child_count(GDExtensionObjectPtr p_node);
GDExtensionObjectPtr node_get_child(GDExtensionObjectPtr p_node, int64_t p_index);
int64_t node_get_index(GDExtensionObjectPtr p_node);
void node_move_child(GDExtensionObjectPtr p_node, GDExtensionObjectPtr p_child, int64_t p_to);

// CanvasItem
void canvas_item_set_visible(GDExtensionObjectPtr p_item, bool p_visible);
void canvas_item_set_modulate(GDExtensionObjectPtr p_item, const Color &p_color);

// Control
void control_set_v_size_flags(GDExtensionObjectPtr p_control, int64_t p_flags);
void control_set_h_size_flags(GDExtensionObjectPtr p_control, int64_t p_flags);
void control_set_custom_minimum_size(GDExtensionObjectPtr p_control, const Vector2 &p_size);
void control_set_tooltip_text(GDExtensionObjectPtr p_control, const String &p_text);
void control_set_theme_type_variation(GDExtensionObjectPtr p_control, const StringName &p_type);
Ref control_get_theme_icon(GDExtensionObjectPtr p_control, const StringName &p_name, const StringName &p_theme_type);

// TabBar
void tab_bar_set_clip_tabs(GDExtensionObjectPtr p_bar, bool p_clip);
void tab_bar_set_max_tab_width(GDExtensionObjectPtr p_bar, int64_t p_width);
void tab_bar_set_tab_close_display_policy(GDExtensionObjectPtr p_bar, int64_t p_policy);
void tab_bar_set_drag_to_rearrange_enabled(GDExtensionObjectPtr p_bar, bool p_enabled);
// A tab with the title and no icon.
void tab_bar_add_tab(GDExtensionObjectPtr p_bar, const String &p_title);
void tab_bar_remove_tab(GDExtensionObjectPtr p_bar, int64_t p_tab);
int64_t tab_bar_get_tab_count(GDExtensionObjectPtr p_bar);
int64_t tab_bar_get_current_tab(GDExtensionObjectPtr p_bar);
void tab_bar_set_current_tab(GDExtensionObjectPtr p_bar, int64_t p_tab);
void tab_bar_set_tab_title(GDExtensionObjectPtr p_bar, int64_t p_tab, const String &p_title);
void tab_bar_set_tab_metadata(GDExtensionObjectPtr p_bar, int64_t p_tab, const Variant &p_metadata);
Variant tab_bar_get_tab_metadata(GDExtensionObjectPtr p_bar, int64_t p_tab);

// Button and Label
void button_set_text(GDExtensionObjectPtr p_button, const String &p_text);
void button_set_flat(GDExtensionObjectPtr p_button, bool p_flat);
void button_set_button_icon(GDExtensionObjectPtr p_button, GDExtensionObjectPtr p_texture);
void label_set_text(GDExtensionObjectPtr p_label, const String &p_text);
void label_set_horizontal_alignment(GDExtensionObjectPtr p_label, int64_t p_alignment);

} // namespace godot
