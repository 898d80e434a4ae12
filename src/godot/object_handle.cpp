#include "godot/object_handle.h"

#include "godot/interface.h"

namespace godot {

ObjectHandle ObjectHandle::of(GDExtensionObjectPtr p_object) {
	ObjectHandle handle;
	handle.id = object_instance_id(p_object);
	return handle;
}

GDExtensionObjectPtr ObjectHandle::get() const {
	return id ? gdi().object_get_instance_from_id(id) : nullptr;
}

uint64_t object_instance_id(GDExtensionObjectPtr p_object) {
	return p_object ? gdi().object_get_instance_id(p_object) : 0;
}

GDExtensionObjectPtr live_object_of(const Variant &p_value) {
	// The id survives the object, so the lookup by id tells a freed object from a live one
	// without touching the object itself.
	const GDObjectInstanceID id = gdi().variant_get_object_instance_id(p_value.ptr());
	return id ? gdi().object_get_instance_from_id(id) : nullptr;
}

bool object_is_class(GDExtensionObjectPtr p_object, const StringName &p_class) {
	if (!p_object) {
		return false;
	}
	void *tag = gdi().classdb_get_class_tag(p_class.ptr());
	return tag && gdi().object_cast_to(p_object, tag) != nullptr;
}

} // namespace godot
