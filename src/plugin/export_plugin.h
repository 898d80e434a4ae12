// CorvaneExportPlugin: the export filter that keeps the add-on's editor-only files out of
// exported projects. Main thread only; the editor holds the reference-counted object.
#pragma once

#include "godot/class_db.h"

namespace corvane {

class CorvaneExportPlugin : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "CorvaneExportPlugin";
	explicit CorvaneExportPlugin(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// The export filter has nothing to do when it becomes ready.
	void _ready() {}
};

} // namespace corvane
