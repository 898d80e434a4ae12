// Object lookup for the storage layer: which pointers and ids are live objects of the
// current engine.
#pragma once

#include "objects.h"
#include "variant.h"

namespace standin::rt {

Object *live_object(const void *p_ptr); // ptr when it is a live object, else nullptr
Object *live_object_by_id(ObjectId p_id); // nullptr when no such live object
ObjectId slot_object_id(const VariantSlot *p_slot);

} // namespace standin::rt
