// The editor integration's classes: the tab strip of terminals, the editor plug-in and the
// export filter.
#pragma once

#include "godot/class_db.h"

namespace corvane {

class TerminalTabs : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalTabs";
	explicit TerminalTabs(GDExtensionObjectPtr owner) : godot::Instance(owner) {}

	void _ready() {}
	void _notification(int32_t /*what*/) {}
};

class TerminalPanel : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalPanel";
	explicit TerminalPanel(GDExtensionObjectPtr owner) : godot::Instance(owner) {}

	// The plug-in has nothing to do when it becomes ready.
	void _ready() {}
};

class CorvaneExportPlugin : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "CorvaneExportPlugin";
	explicit CorvaneExportPlugin(GDExtensionObjectPtr owner) : godot::Instance(owner) {}

	// The export filter has nothing to do when it becomes ready.
	void _ready() {}
};

} // namespace corvane
