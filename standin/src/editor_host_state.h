// The state behind the editor host's engine classes (editor_host_methods.cpp): the editor's
// own nodes made on first use, what plug-ins registered, and the parts a test took away.
// Owned by EngineImpl.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "standin/editor_host.h"

namespace standin {

class EngineImpl;

struct EditorHostState {
	EditorParts parts;
	// The editor's own nodes under its base control, made on first use (0: not yet).
	ObjectId bottom_panel = 0; // holds the bottom-panel items
	ObjectId bottom_buttons = 0; // holds their buttons
	ObjectId main_screen = 0;
	ObjectId palette = 0;
	std::array<ObjectId, 9> dock_slots{}; // one TabContainer per slot 0 to 8
	ObjectId closed_docks = 0; // a hidden holder for slot -1
	std::vector<BottomPanelItem> bottom_items;
	ObjectId shown_bottom_item = 0;
	std::vector<DockedControl> docked;
	std::vector<PaletteCommand> commands;
	std::vector<ObjectId> export_plugins; // each holds one reference of the editor's
	std::string main_screen_name = "2D";
	std::map<std::string, Value> initial_values;
	std::map<std::string, Dictionary> property_infos;
};

void register_editor_host_methods(EngineImpl &p_engine);

// Hands a key event nobody's `_gui_input` handled to the nodes that take shortcut input;
// true when one of them marked it handled (the root's Object::data flag p_handled_key).
bool deliver_shortcut_input(EngineImpl &p_engine, ObjectId p_event, const char *p_handled_key);

} // namespace standin
