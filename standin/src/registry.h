// Object lookup for the storage layer: which pointers and ids are live objects of the
// current engine.
#pragma once

#include "objects.h"
#include "variant.h"

namespace standin::rt {

Object *live_object(const void *ptr); // ptr when it is a live object, else nullptr
Object *live_object_by_id(ObjectId id); // nullptr when no such live object
ObjectId slot_object_id(const VariantSlot *slot);

} // namespace standin::rt
