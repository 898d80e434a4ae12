// The editor UI's engine classes: the settings of containers, controls, buttons and labels,
// the TabBar with its tabs and signals, theme icons, and visibility changes that reach a
// whole subtree. Everything here runs on the engine's one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "standin/value.h"

namespace standin {

class EngineImpl;

namespace rt {
struct Object;
}

struct TabRecord {
	std::string title;
	ObjectId icon = 0;
	Value metadata;
};

// What a control keeps beyond the fields every object has: plain properties by their
// property name, and a TabBar's tabs. Owned by its object (rt::Object::gui).
struct GuiState {
	std::map<std::string, Value> properties;
	std::vector<TabRecord> tabs;
	int64_t current_tab = -1;
	int64_t previous_tab = -1;
};

void register_gui_methods(EngineImpl &p_engine);

// After a node's own visible flag changed: NOTIFICATION_VISIBILITY_CHANGED, then the
// "visibility_changed" signal (and "hidden" when it no longer shows), for the node and for
// every descendant whose visibility in the tree changes with it.
void visibility_changed(EngineImpl &p_engine, rt::Object *p_node);

// What a TabBar does when the user drags tab p_from to p_to: the press selects the tab, the
// drop moves it and reports "active_tab_rearranged". False when the bar does not allow
// dragging or an index is out of range (nothing happens then).
bool drag_tab(EngineImpl &p_engine, rt::Object *p_tab_bar, int64_t p_from, int64_t p_to);

} // namespace standin
