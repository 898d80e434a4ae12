// What the engine's class database knows of TerminalPanel: an editor plug-in class with eight
// methods reached by name and the eight virtual methods the editor asks of it.
#include "classes.h"
#include "godot/interface.h"
#include "plugin/class_registration.h"
#include "plugin/terminal_panel.h"

namespace corvane {

namespace {

using godot::Value;

TerminalPanel &panel(godot::Instance &p_instance) {
	return static_cast<TerminalPanel &>(p_instance);
}

std::vector<godot::VirtualDef> panel_virtuals() {
	return {
		ready_virtual<TerminalPanel>(),
		{ "_enter_tree", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<TerminalPanel>(p_p, "enter_tree", [](TerminalPanel &p_t) { p_t._enter_tree(); });
				} },
		{ "_exit_tree", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<TerminalPanel>(p_p, "exit_tree", [](TerminalPanel &p_t) { p_t._exit_tree(); });
				} },
		{ "_shortcut_input", 3754044979,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					GDExtensionObjectPtr event = *static_cast<const GDExtensionObjectPtr *>(p_args[0]);
					godot::run_virtual<TerminalPanel>(
							p_p, "shortcut_input", [event](TerminalPanel &p_t) { p_t._shortcut_input(event); });
				} },
		{ "_has_main_screen", 36873697,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<TerminalPanel>(p_p, "has_main_screen", [r_ret](TerminalPanel &p_t) {
						*static_cast<GDExtensionBool *>(r_ret) = p_t._has_main_screen() ? 1 : 0;
					});
				} },
		{ "_get_plugin_name", 201670096,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<TerminalPanel>(p_p, "get_plugin_name", [r_ret](TerminalPanel &p_t) {
						*static_cast<godot::String *>(r_ret) = p_t._get_plugin_name();
					});
				} },
		{ "_get_plugin_icon", 3635182373,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<TerminalPanel>(p_p, "get_plugin_icon", [r_ret](TerminalPanel &p_t) {
						// The result slot is the engine's Ref, which takes its own reference.
						const godot::Ref icon = p_t._get_plugin_icon();
						if (icon) {
							godot::gdi().ref_set_object(r_ret, icon.get());
						}
					});
				} },
		{ "_make_visible", 2586408642,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					const bool visible = *static_cast<const GDExtensionBool *>(p_args[0]) != 0;
					godot::run_virtual<TerminalPanel>(
							p_p, "make_visible", [visible](TerminalPanel &p_t) { p_t._make_visible(visible); });
				} },
	};
}

godot::ClassDef make_terminal_panel_class() {
	godot::ClassDef c = internal_class<TerminalPanel>("EditorPlugin", godot::Level::EDITOR);
	c.editor_plugin = true;
	c.virtuals = panel_virtuals();
	c.methods = {
		normal_method("cmd_new_dock_terminal", {},
				[](godot::Instance &p_i, std::span<Value>) { panel(p_i).cmd_new_dock_terminal(); }),
		normal_method("cmd_new_panel_terminal", {},
				[](godot::Instance &p_i, std::span<Value>) { panel(p_i).cmd_new_panel_terminal(); }),
		normal_method("cmd_new_main_terminal", {},
				[](godot::Instance &p_i, std::span<Value>) { panel(p_i).cmd_new_main_terminal(); }),
		normal_method("on_exited", { int64_arg("code"), variant_arg("terminal") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					panel(p_i).on_exited(std::get<int64_t>(p_a[0]), std::get<godot::Variant>(p_a[1]));
				}),
		normal_method("on_scene_saved", { string_arg("path") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					panel(p_i).on_scene_saved(std::get<godot::String>(p_a[0]));
				}),
		normal_method("on_editor_settings_changed", {},
				[](godot::Instance &p_i, std::span<Value>) { panel(p_i).on_editor_settings_changed(); }),
		normal_method("on_focus_changed", { variant_arg("control") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					panel(p_i).on_focus_changed(std::get<godot::Variant>(p_a[0]));
				}),
		normal_method("on_title_changed", { string_arg("title"), variant_arg("terminal") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					panel(p_i).on_title_changed(std::get<godot::String>(p_a[0]), std::get<godot::Variant>(p_a[1]));
				}),
	};
	return c;
}

} // namespace

const godot::ClassDef &terminal_panel_class() {
	static const godot::ClassDef CLS = make_terminal_panel_class();
	return CLS;
}

} // namespace corvane
