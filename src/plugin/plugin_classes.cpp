#include "plugin/plugin_classes.h"
#include "classes.h"

namespace corvane {

namespace {

template <typename T>
godot::VirtualDef ready_virtual() {
	return { "_ready", 3218959716,
		[](GDExtensionClassInstancePtr p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
			godot::run_virtual<T>(p, "ready", [](T &instance) { instance._ready(); });
		} };
}

template <typename T>
godot::ClassDef base_class(const char *base, godot::Level level) {
	godot::ClassDef cls{};
	cls.name = T::CLASS_NAME;
	cls.base = base;
	cls.level = level;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr owner) -> godot::Instance * { return new T(owner); };
	cls.virtuals = { ready_virtual<T>() };
	return cls;
}

} // namespace

const godot::ClassDef &terminal_tabs_class() {
	static const godot::ClassDef cls = [] {
		godot::ClassDef c = base_class<TerminalTabs>("VBoxContainer", godot::Level::Scene);
		c.notification = [](godot::Instance &instance, int32_t what) {
			static_cast<TerminalTabs &>(instance)._notification(what);
		};
		return c;
	}();
	return cls;
}

const godot::ClassDef &terminal_panel_class() {
	static const godot::ClassDef cls = [] {
		godot::ClassDef c = base_class<TerminalPanel>("EditorPlugin", godot::Level::Editor);
		c.editor_plugin = true;
		return c;
	}();
	return cls;
}

const godot::ClassDef &export_plugin_class() {
	static const godot::ClassDef cls = [] {
		godot::ClassDef c = base_class<CorvaneExportPlugin>("EditorExportPlugin", godot::Level::Editor);
		// The engine counts references of this reference-counted base; the instance needs no hooks.
		c.reference_counted = true;
		return c;
	}();
	return cls;
}

} // namespace corvane
