// References to engine objects that do not keep them alive: an object is named by its
// instance id and looked up again at each use, so that a freed object reads as absent
// instead of as a dangling pointer. Also the checks of what a Variant holds that the
// bodies of our methods make on arguments declared as Variant.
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

// The object's instance id; 0 for null.
uint64_t object_instance_id(GDExtensionObjectPtr p_object);
// The live object a Variant holds; null for a value of another type, a null object or an
// object that has been freed.
GDExtensionObjectPtr live_object_of(const Variant &p_value);
// Whether the object is of the class, or of a class derived from it (engine or ours).
bool object_is_class(GDExtensionObjectPtr p_object, const StringName &p_class);

} // namespace godot
