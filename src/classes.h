// The table of the add-on's engine classes. Each class declares its registration data
// beside its own code; this list only gathers them.
#pragma once

#include <vector>

#include "godot/class_db.h"

namespace corvane {

const godot::ClassDef &terminal_class();
const godot::ClassDef &terminal_tabs_class();
const godot::ClassDef &sync_node_class();
const godot::ClassDef &terminal_panel_class();
const godot::ClassDef &export_plugin_class();

inline std::vector<const godot::ClassDef *> all_classes() {
	return { &terminal_class(), &terminal_tabs_class(), &sync_node_class(), &terminal_panel_class(),
		&export_plugin_class() };
}

} // namespace corvane
