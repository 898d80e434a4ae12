// Any Variant as text, the engine's way (variant_stringify). Main thread only.
#pragma once

#include "godot/builtins.h"
#include "godot/variant.h"

namespace godot {

// The engine's own text form of a value ("14", "true", a String's text ...).
String variant_to_text(const Variant &p_value);

} // namespace godot
