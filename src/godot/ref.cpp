#include "godot/ref.h"

#include "godot/builtins.h"
#include "godot/engine_method.h"
#include "godot/interface.h"

namespace godot {

namespace {

EngineMethod ref_counted_reference("RefCounted", "reference", 2240911060, Level::CORE);
EngineMethod ref_counted_unreference("RefCounted", "unreference", 2240911060, Level::CORE);
EngineMethod object_notification("Object", "notification", 4023243586, Level::CORE);

} // namespace

Ref Ref::adopt(GDExtensionObjectPtr p_object) {
	Ref ref;
	ref.object = p_object;
	return ref;
}

Ref::Ref(const Ref &p_other) : object(p_other.object) {
	if (object) {
		call_engine_bool(ref_counted_reference, object);
	}
}

Ref &Ref::operator=(const Ref &p_other) {
	if (this != &p_other) {
		Ref copy(p_other);
		*this = std::move(copy);
	}
	return *this;
}

Ref &Ref::operator=(Ref &&p_other) noexcept {
	if (this != &p_other) {
		reset();
		object = std::exchange(p_other.object, nullptr);
	}
	return *this;
}

void Ref::reset() {
	GDExtensionObjectPtr old = std::exchange(object, nullptr);
	// unreference answers true when that was the last reference: the object is then ours to free.
	if (old && call_engine_bool(ref_counted_unreference, old)) {
		gdi().object_destroy(old);
	}
}

Ref make_ref_counted(const char *p_class_name) {
	const StringName name(p_class_name);
	GDExtensionObjectPtr object = gdi().classdb_construct_object3(name.ptr());
	if (!object) {
		return Ref();
	}
	const int64_t what = 0; // NOTIFICATION_POSTINITIALIZE
	const GDExtensionBool reversed = 0;
	call_engine_void(object_notification, object, { &what, &reversed });
	return Ref::adopt(object);
}

} // namespace godot
