#include "godot/object_handle.h"

#include "godot/interface.h"
#include "godot/object_calls.h"

namespace godot {

ObjectHandle ObjectHandle::of(GDExtensionObjectPtr p_object) {
	ObjectHandle handle;
	handle.id = object_instance_id(p_object);
	return handle;
}

GDExtensionObjectPtr ObjectHandle::get() const {
	return object_from_instance_id(id);
}

GDExtensionObjectPtr live_object_of(const Variant &p_value) {
	// The id survives the object, so the lookup by id tells a freed object from a live one
	// without touching the object itself.
	const GDObjectInstanceID id = gdi().variant_get_object_instance_id(p_value.ptr());
	return object_from_instance_id(id);
}

} // namespace godot
