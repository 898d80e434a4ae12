// What the engine's class database knows of CorvaneExportPlugin.
#include "classes.h"
#include "plugin/class_registration.h"
#include "plugin/export_plugin.h"

namespace corvane {

const godot::ClassDef &export_plugin_class() {
	static const godot::ClassDef CLS = [] {
		godot::ClassDef c = internal_class<CorvaneExportPlugin>("EditorExportPlugin", godot::Level::EDITOR);
		// The engine counts references of this reference-counted base; the instance needs no hooks.
		c.reference_counted = true;
		return c;
	}();
	return CLS;
}

} // namespace corvane
