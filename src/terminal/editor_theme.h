// Colours and settings that a terminal takes from the editor: the editor theme's colours,
// the colour-scheme mode and the ligatures switch of the editor settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gdextension_interface.h"
#include "terminal/color_scheme.h"

namespace corvane {

inline constexpr std::string_view SETTING_COLOR_SCHEME = "corvane/terminal/color_scheme";
inline constexpr std::string_view SETTING_LIGATURES = "corvane/terminal/ligatures";

// A colour of the theme type "Editor" on the given control; none when the theme lacks it.
std::optional<Rgb8> editor_theme_color(GDExtensionObjectPtr p_control, std::string_view p_name);

// The colour-scheme mode in force: the property, unless the gate is set and the engine runs
// the editor, in which case the editor setting (Auto when missing or not an integer).
int32_t effective_color_scheme(int32_t p_property, bool p_gate);

// Whether ligatures are on: the same rule; a missing or non-boolean setting gives true.
bool effective_ligatures(bool p_property, bool p_gate);

// The scheme for a terminal, from the editor theme when following the editor, else from the
// built-in schemes and the display server's dark mode.
ColorScheme build_color_scheme(bool p_follow_editor, int32_t p_mode);

} // namespace corvane
