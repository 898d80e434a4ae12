// The engine's side of a Terminal's input: the input event the engine hands to `_gui_input`
// is read into plain values and sent down the key road or the mouse road, and the InputHost
// the roads use answers through the engine (clipboard, editor settings and shortcuts, key
// names, focus, font size).
//
// Main thread only, inside the node's `_gui_input`. The event is borrowed for the call.
#pragma once

#include "gdextension_interface.h"

namespace corvane {

class Terminal;

// Handles the event for a node that has a State. True when the node should accept it.
bool dispatch_input_event(Terminal &p_terminal, GDExtensionObjectPtr p_event);

} // namespace corvane
