// The library map: which loaded extension lists a library file, so that a changed library
// can be reloaded through its extension file. Built from the "libraries" section of every
// loaded extension's .gdextension file. Main thread only (it asks the engine).
#pragma once

#include "godot/builtins.h"
#include "sync/sync_paths.h"

namespace corvane {

// Library file (a file-system path) to the extension file that lists it, as the engine
// lists its loaded extensions.
using LibraryMap = PathMap<godot::String>;

// Every value of every loaded extension's "libraries" section, whatever its feature tags,
// taken as written (a relative value is not joined to the extension's folder) and globalized.
// A library listed twice maps to the extension that comes later in the engine's list.
// Files that cannot be read or lack the section add nothing; nothing is printed.
LibraryMap build_library_map();

} // namespace corvane
