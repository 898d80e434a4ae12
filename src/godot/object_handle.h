// References to engine objects that do not keep them alive: an object is named by its
// instance id and looked up again at each use, so that a freed object reads as absent
// instead of as a dangling pointer. Also the check of what a Variant holds that the bodies
// of our methods make on arguments declared as Variant.
//
// Main thread only, like every engine access.
#pragma once

#include <cstdint>

#include "gdextension_interface.h"
#include "godot/variant.h"

namespace godot {

class ObjectHandle {
public:
	ObjectHandle() = default;
	static ObjectHandle of(GDExtensionObjectPtr p_object);

	// Whether an object was ever given (it may have been freed since).
	bool is_set() const { return id != 0; }
	// The object while it lives; null when unset or freed.
	GDExtensionObjectPtr get() const;
	uint64_t instance_id() const { return id; }

private:
	uint64_t id = 0;
};

// The live object a Variant holds; null for a value of another type, a null object or an
// object that has been freed.
GDExtensionObjectPtr live_object_of(const Variant &p_value);

} // namespace godot
