// Matching the editor's shortcuts: whether the shortcut the editor settings hold under a
// name matches an input event. Used by the Terminal's key handling and by the editor
// plug-in's toggle.
//
// Main thread only; call it only in the editor (after Engine.is_editor_hint).
#pragma once

#include <string_view>

#include "gdextension_interface.h"

namespace corvane {

// False without editor settings or without a shortcut of that name.
bool shortcut_matches(std::string_view p_name, GDExtensionObjectPtr p_event);

} // namespace corvane
