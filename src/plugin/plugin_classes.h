// The editor integration's classes: the tab strip of terminals, the editor plug-in and the
// export filter.
#pragma once

#include "godot/class_db.h"

namespace corvane {

class TerminalTabs : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalTabs";
	explicit TerminalTabs(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	void _ready() {}
	void notification(int32_t /*what*/) {}
};

class TerminalPanel : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalPanel";
	explicit TerminalPanel(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// The plug-in has nothing to do when it becomes ready.
	void _ready() {}
};

class CorvaneExportPlugin : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "CorvaneExportPlugin";
	explicit CorvaneExportPlugin(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// The export filter has nothing to do when it becomes ready.
	void _ready() {}
};

} // namespace corvane
