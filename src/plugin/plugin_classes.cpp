#include "plugin/plugin_classes.h"
#include "classes.h"

namespace corvane {

namespace {

template <typename T>
godot::VirtualDef ready_virtual() {
	return { "_ready", 3218959716,
		[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
			godot::run_virtual<T>(p_p, "ready", [](T &p_instance) { p_instance._ready(); });
		} };
}

template <typename T>
godot::ClassDef base_class(const char *p_base, godot::Level p_level) {
	godot::ClassDef cls{};
	cls.name = T::CLASS_NAME;
	cls.base = p_base;
	cls.level = p_level;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr p_owner) -> godot::Instance * { return new T(p_owner); };
	cls.virtuals = { ready_virtual<T>() };
	return cls;
}

} // namespace

const godot::ClassDef &terminal_tabs_class() {
	static const godot::ClassDef CLS = [] {
		godot::ClassDef c = base_class<TerminalTabs>("VBoxContainer", godot::Level::SCENE);
		c.notification = [](godot::Instance &p_instance, int32_t p_what) {
			static_cast<TerminalTabs &>(p_instance).notification(p_what);
		};
		return c;
	}();
	return CLS;
}

const godot::ClassDef &terminal_panel_class() {
	static const godot::ClassDef CLS = [] {
		godot::ClassDef c = base_class<TerminalPanel>("EditorPlugin", godot::Level::EDITOR);
		c.editor_plugin = true;
		return c;
	}();
	return CLS;
}

const godot::ClassDef &export_plugin_class() {
	static const godot::ClassDef CLS = [] {
		godot::ClassDef c = base_class<CorvaneExportPlugin>("EditorExportPlugin", godot::Level::EDITOR);
		// The engine counts references of this reference-counted base; the instance needs no hooks.
		c.reference_counted = true;
		return c;
	}();
	return CLS;
}

} // namespace corvane
