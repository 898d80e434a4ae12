// Callables the add-on builds beyond a plain method of an object (builtins.h): the same
// with arguments bound after the caller's own. Main thread only.
#pragma once

#include "godot/builtins.h"

namespace godot {

// Callable.bindv: the callable with the array's values appended to every call's arguments.
Callable callable_bindv(const Callable &p_callable, const Array &p_arguments);

} // namespace godot
