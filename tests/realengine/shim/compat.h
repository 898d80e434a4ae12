// The 4.7 extension interface on a 4.6 engine, for the real-engine tests: the functions a
// 4.6 engine does not answer (class registration 6, object construction 3, Variant type by
// name) built from the ones it has, and the engine's version reported as 4.7; every other
// name passes through to the engine untouched. For a test, the add-on's internal classes
// named in CORVANE_REALENGINE_EXPOSE are registered as exposed.
//
// Thread rule: the engine calls all of this on its main thread; the only per-thread state is
// the note of an instance being created, which the create callback sets and clears itself.
// Ownership: the shim owns the class records it registers in place of the add-on's creation
// records and the engine names it makes; release_compat() frees both after the add-on's last
// de-initialisation, before the add-on is closed.
#pragma once

#include <string>

#include "gdextension_interface.h"

namespace realengine {

// Looks up the engine functions the translations are built on. False, naming the missing
// ones in r_missing, when the engine lacks any of them.
bool bind_engine(GDExtensionInterfaceGetProcAddress p_engine, std::string *r_missing);

// The interface lookup handed to the add-on.
GDExtensionInterfaceFunctionPtr lookup_for_addon(const char *p_name);

// Holds the shim to the 4.7 reference contract in this engine: an object from
// classdb_construct_object3 comes with one reference that the caller owns, and the engine's
// own references add to it; an instance of a reference-counted class that the engine makes
// through a 4.7 create callback lives exactly as long as the engine's references. Checks
// the second with a class of its own, registered and unregistered with the library handle.
// Reports a mismatch on the engine's error output and returns false.
bool check_reference_contract(GDExtensionClassLibraryPtr p_library);

// One error line on the engine's error output, prefixed with the shim's name.
void report_error(const std::string &p_message);

// Whether the shim prints a line for every level and virtual lookup it forwards
// (CORVANE_REALENGINE_TRACE set in the environment).
bool tracing();

void release_compat();

} // namespace realengine
