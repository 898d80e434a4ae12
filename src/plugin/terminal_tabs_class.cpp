// What the engine's class database knows of TerminalTabs: its seven methods, reached by name
// from signal connections and deferred calls, its `_ready` and its notification handler.
#include "classes.h"
#include "plugin/class_registration.h"
#include "plugin/terminal_tabs.h"

namespace corvane {

namespace {

using godot::Value;

// Unchecked downcast used by every callback below; it assumes the instance it receives belongs to
// this class.
TerminalTabs &tabs(godot::Instance &p_instance) {
	return static_cast<TerminalTabs &>(p_instance);
}

godot::ClassDef make_terminal_tabs_class() {
	godot::ClassDef c = internal_class<TerminalTabs>("VBoxContainer", godot::Level::SCENE);
	// Notifications are forwarded unchanged to _notification, which alone decides which ones
	// matter.
	c.notification = [](godot::Instance &p_instance, int32_t p_what) { tabs(p_instance)._notification(p_what); };
	c.methods = {
		normal_method("add_terminal", {}, [](godot::Instance &p_i, std::span<Value>) { tabs(p_i).add_terminal(); }),
		normal_method("deferred_autocreate", {},
				[](godot::Instance &p_i, std::span<Value>) { tabs(p_i).deferred_autocreate(); }),
		normal_method("on_tab_changed", { int32_arg("tab") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					// Integer arguments are read as the int64_t alternative of Value, whatever
					// width the declaration names; std::get throws if the Value holds another
					// alternative.
					tabs(p_i).on_tab_changed(std::get<int64_t>(p_a[0]));
				}),
		normal_method("on_tab_close", { int32_arg("tab") },
				[](godot::Instance &p_i, std::span<Value> p_a) { tabs(p_i).on_tab_close(std::get<int64_t>(p_a[0])); }),
		normal_method("on_title_changed", { string_arg("title"), variant_arg("terminal") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					// The terminal arrives as an untyped Variant, so the handler learns which
					// terminal's title changed.
					tabs(p_i).on_title_changed(std::get<godot::String>(p_a[0]), std::get<godot::Variant>(p_a[1]));
				}),
		normal_method("on_exited", { int64_arg("code"), variant_arg("terminal") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					tabs(p_i).on_exited(std::get<int64_t>(p_a[0]), std::get<godot::Variant>(p_a[1]));
				}),
		normal_method("on_tab_rearranged", { int32_arg("to") },
				[](godot::Instance &p_i, std::span<Value> p_a) {
					tabs(p_i).on_tab_rearranged(std::get<int64_t>(p_a[0]));
				}),
	};
	return c;
}

} // namespace

const godot::ClassDef &terminal_tabs_class() {
	// Built once, on the first call, through a function-local static whose initialisation is
	// thread-safe, and then shared by reference for the rest of the program.
	static const godot::ClassDef CLS = make_terminal_tabs_class();
	return CLS;
}

} // namespace corvane
