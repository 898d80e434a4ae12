// A shared, owning reference to a reference-counted engine object (a Font, a TextServer ...):
// copies take a reference of the engine's count, and the last one to go gives the object back
// to the engine. Main thread only; release every Ref before the binding shuts down.
#pragma once

#include <utility>

#include "gdextension_interface.h"

namespace godot {

class Ref {
public:
	Ref() = default;
	// Takes over one reference that the engine already counted for the caller: a method result
	// of a Ref<T> type, or a reference-counted object just built with classdb_construct_object3.
	static Ref adopt(GDExtensionObjectPtr p_object);

	Ref(const Ref &p_other);
	Ref(Ref &&p_other) noexcept : object(std::exchange(p_other.object, nullptr)) {}
	Ref &operator=(const Ref &p_other);
	Ref &operator=(Ref &&p_other) noexcept;
	~Ref() { reset(); }

	GDExtensionObjectPtr get() const { return object; }
	explicit operator bool() const { return object != nullptr; }
	bool operator==(const Ref &p_other) const { return object == p_other.object; }

	void reset();

private:
	GDExtensionObjectPtr object = nullptr;
};

// A new object of an engine class that derives from RefCounted, initialised as the engine
// asks (POSTINITIALIZE sent); empty when the engine made none.
Ref make_ref_counted(const char *p_class_name);

} // namespace godot
