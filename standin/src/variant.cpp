/*
 * Bridges Value to an engine-style raw layout, where a VariantSlot is a type tag plus a 16-byte
 * inline data area. The type_* functions give each type's raw storage its size, default, copy and
 * destroy rules. The slot_* functions add the Variant rules on top: OBJECT slots hold a pointer
 * plus an id, and the five large types are malloc'd with only a pointer kept inline.
 * value_to_type, type_to_value, value_to_slot and slot_to_value translate between Value and these
 * layouts, while can_convert, convert, default_value and booleanize work on Values. Arrays and
 * dictionaries are refcounted heap objects shared by copies, and packed arrays are deep-copied
 * vectors.
 */
#include "variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "callable.h"
#include "objects.h"
#include "registry.h"
#include "text.h"

namespace standin::rt {

using VT = VariantType;

// slot_copy zeroes this slot before filling it, so no prior state is needed.
VariantSlot::VariantSlot(const VariantSlot &p_o) {
	slot_copy(this, &p_o);
}
// Copies into a temporary first, so copying a value nested inside this slot's own array still
// works after slot_destroy frees that array. The old payload is then destroyed and tmp's bytes
// taken raw. Resetting tmp to nil stops its destructor from freeing what this slot now owns.
VariantSlot &VariantSlot::operator=(const VariantSlot &p_o) {
	if (this != &p_o) {
		VariantSlot tmp(p_o);
		slot_destroy(this);
		std::memcpy(static_cast<void *>(this), &tmp, sizeof tmp); // take tmp's payload
		slot_init_nil(&tmp);
	}
	return *this;
}
VariantSlot::~VariantSlot() {
	slot_destroy(this);
}

// Wraps one string payload, so vectors of StringCell copy and destroy their strings through
// string_copy and string_destroy.
StringCell::StringCell(const StringCell &p_o) {
	string_copy(&p, &p_o.p);
}
// The self-check matters, because destroying first would otherwise free the source before it is
// copied.
StringCell &StringCell::operator=(const StringCell &p_o) {
	if (this != &p_o) {
		string_destroy(&p);
		string_copy(&p, &p_o.p);
	}
	return *this;
}
StringCell::~StringCell() {
	string_destroy(&p);
}

// Searches linearly, comparing keys as Values, so a key must match in both tag and value: an int
// key 1 does not find a float key 1.0. Returns the value slot, or nullptr on a miss.
VariantSlot *DictData::find(const VariantSlot &p_key) {
	for (auto &[k, v] : items) {
		if (slot_equal(k, p_key)) {
			return v.get();
		}
	}
	return nullptr;
}

// The byte size of each type's raw storage sets how much memcpy copies and how much heap_store
// allocates. NIL takes no bytes, and the packed containers fall to the default of 16: a vector
// pointer plus an unused field.
size_t type_size(VT p_t) {
	switch (p_t) {
		case VT::NIL:
			return 0;
		case VT::BOOL:
			return 1;
		case VT::INT:
		case VT::FLOAT:
		case VT::STRING:
		case VT::VECTOR2:
		case VT::VECTOR2I:
		case VT::STRING_NAME:
		case VT::NODE_PATH:
		case VT::RID:
		case VT::OBJECT:
		case VT::DICTIONARY:
		case VT::ARRAY:
			return 8;
		case VT::VECTOR3:
		case VT::VECTOR3I:
			return 12;
		case VT::RECT2:
		case VT::RECT2I:
		case VT::VECTOR4:
		case VT::VECTOR4I:
		case VT::PLANE:
		case VT::QUATERNION:
		case VT::COLOR:
		case VT::CALLABLE:
		case VT::SIGNAL:
			return 16;
		case VT::TRANSFORM2_D:
		case VT::AABB:
			return 24;
		case VT::BASIS:
			return 36;
		case VT::TRANSFORM3_D:
			return 48;
		case VT::PROJECTION:
			return 64;
		default:
			return 16; // packed arrays
	}
}

// True for every tag numbered below MAX.
bool type_supported(VT p_t) {
	return static_cast<uint32_t>(p_t) < static_cast<uint32_t>(VT::MAX);
}

// Types larger than a Variant's 16 bytes live on the heap, the Variant holding a pointer.
static bool heap_in_variant(VT p_t) {
	// These five are exactly the types whose size here exceeds 16: Transform2D and AABB take 24,
	// Basis 36, Transform3D 48 and Projection 64.
	return p_t == VT::TRANSFORM2_D || p_t == VT::AABB || p_t == VT::BASIS || p_t == VT::TRANSFORM3_D ||
			p_t == VT::PROJECTION;
}

// Plain types without a field-wise Value: carried as Opaque bytes.
static bool opaque_pod(VT p_t) {
	// Includes every heap type, so all of them come back from type_to_value as Opaque byte copies.
	return p_t == VT::VECTOR3I || p_t == VT::VECTOR4 || p_t == VT::VECTOR4I || p_t == VT::PLANE ||
			p_t == VT::QUATERNION || heap_in_variant(p_t);
}

// Deep-copies the element vector, so two slots never share one; a null vector, which stands for an
// empty array, stays null.
template <class T>
static void packed_copy(void *p_dst, const void *p_src) {
	auto *s = static_cast<const PackedStorage<T> *>(p_src);
	auto *d = static_cast<PackedStorage<T> *>(p_dst);
	d->vec = s->vec ? new std::vector<T>(*s->vec) : nullptr;
	d->unused = 0;
}
// Nulls the pointer after deleting it, so destroying a second time does nothing.
template <class T>
static void packed_destroy(void *p_p) {
	auto *s = static_cast<PackedStorage<T> *>(p_p);
	delete s->vec;
	s->vec = nullptr;
}

// clang-format off
#define STANDIN_PACKED_TYPES(X) \
	X(VT::PACKED_BYTE_ARRAY, uint8_t) \
	X(VT::PACKED_INT32_ARRAY, int32_t) \
	X(VT::PACKED_INT64_ARRAY, int64_t) \
	X(VT::PACKED_FLOAT32_ARRAY, float) \
	X(VT::PACKED_FLOAT64_ARRAY, double) \
	X(VT::PACKED_STRING_ARRAY, StringCell) \
	X(VT::PACKED_VECTOR2_ARRAY, Vector2) \
	X(VT::PACKED_VECTOR3_ARRAY, Vector3) \
	X(VT::PACKED_COLOR_ARRAY, Color) \
	X(VT::PACKED_VECTOR4_ARRAY, Color)
// clang-format on

void type_init_default(VT p_t, void *p_p) {
	// Zeroes the storage first, at least one byte so NIL is covered, which leaves any type without
	// a case below all-zero; the cases then write the non-zero defaults.
	std::memset(p_p, 0, type_size(p_t) ? type_size(p_t) : 1);
	switch (p_t) {
		case VT::CALLABLE:
			// Placement-new builds an empty shared_ptr, so a later explicit ~shared_ptr call acts
			// on a constructed object.
			new (p_p) std::shared_ptr<CallableData>();
			break;
		// Arrays and dictionaries always get a fresh heap object, never a null pointer.
		case VT::ARRAY:
			*static_cast<ArrayData **>(p_p) = new ArrayData();
			break;
		case VT::DICTIONARY:
			*static_cast<DictData **>(p_p) = new DictData();
			break;
		case VT::COLOR: {
			// The default colour is opaque black.
			Color c{ 0, 0, 0, 1 };
			std::memcpy(p_p, &c, sizeof c);
			break;
		}
		case VT::QUATERNION: {
			float q[4] = { 0, 0, 0, 1 };
			std::memcpy(p_p, q, sizeof q);
			break;
		}
		case VT::TRANSFORM2_D: {
			// An identity 2D transform written as six floats.
			float m[6] = { 1, 0, 0, 1, 0, 0 };
			std::memcpy(p_p, m, sizeof m);
			break;
		}
		// TRANSFORM3_D shares the Basis default: its first nine floats become the identity, and
		// the remaining three of its 48 bytes stay zero from the memset.
		case VT::BASIS:
		case VT::TRANSFORM3_D: {
			float m[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
			std::memcpy(p_p, m, sizeof m);
			break;
		}
		// A 4x4 identity matrix fills all 64 bytes.
		case VT::PROJECTION: {
			float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
			std::memcpy(p_p, m, sizeof m);
			break;
		}
		default:
			break;
	}
}

// Reads the pointer stored at the start of a slot's data with memcpy, so the data area needs no
// pointer alignment.
static void *heap_ptr(const void *p_slot_data) {
	void *h;
	std::memcpy(&h, p_slot_data, sizeof h);
	return h;
}
// Allocates exactly type_size bytes, copies the raw value in and keeps only the pointer in the
// slot; slot_destroy releases the block with free.
static void heap_store(void *p_slot_data, VT p_t, const void *p_storage) {
	void *h = std::malloc(type_size(p_t));
	std::memcpy(h, p_storage, type_size(p_t));
	std::memcpy(p_slot_data, &h, sizeof h);
}

// Writes into uninitialised destination storage and never destroys what dst held before, so
// callers must release it first.
void type_copy(VT p_t, void *dst, const void *src) {
	switch (p_t) {
		case VT::STRING:
			string_copy(dst, src);
			return;
		case VT::STRING_NAME:
			name_copy(dst, src);
			return;
		case VT::SIGNAL:
			std::memcpy(dst, src, 8); // the object's id
			// The signal's name starts right after the 8-byte id.
			name_copy(static_cast<char *>(dst) + 8, static_cast<const char *>(src) + 8);
			return;
		case VT::NODE_PATH:
			node_path_copy(dst, src);
			return;
		case VT::CALLABLE:
			// Placement copy-construction increments the shared reference count of the
			// CallableData.
			new (dst) std::shared_ptr<CallableData>(*static_cast<const std::shared_ptr<CallableData> *>(src));
			return;
		// Copies share one ArrayData: only refs is incremented, so a change made through one copy
		// is seen by all of them.
		case VT::ARRAY: {
			ArrayData *a = *static_cast<ArrayData *const *>(src);
			if (a) {
				++a->refs;
			}
			*static_cast<ArrayData **>(dst) = a;
			return;
		}
		case VT::DICTIONARY: {
			DictData *d = *static_cast<DictData *const *>(src);
			if (d) {
				++d->refs;
			}
			*static_cast<DictData **>(dst) = d;
			return;
		}
#define X(tag, T)                                                                                                      \
	case tag:                                                                                                          \
		packed_copy<T>(dst, src);                                                                                      \
		return;
			// Expands to one case for each packed type listed in STANDIN_PACKED_TYPES.
			STANDIN_PACKED_TYPES(X)
#undef X
		default:
			// Every other type is plain bytes and copies type_size bytes.
			std::memcpy(dst, src, type_size(p_t));
			return;
	}
}

// Releases what type_copy or value_to_type acquired; plain byte types need nothing.
void type_destroy(VT p_t, void *p) {
	switch (p_t) {
		case VT::STRING:
			string_destroy(p);
			return;
		case VT::STRING_NAME:
			name_destroy(p);
			return;
		case VT::SIGNAL:
			name_destroy(static_cast<char *>(p) + 8);
			return;
		case VT::NODE_PATH:
			node_path_destroy(p);
			return;
		case VT::CALLABLE:
			// Zeroes the shared_ptr's bytes after its destructor, so the 16 bytes look like an
			// empty callable again.
			static_cast<std::shared_ptr<CallableData> *>(p)->~shared_ptr();
			std::memset(p, 0, 16);
			return;
		case VT::ARRAY: {
			ArrayData *&a = *static_cast<ArrayData **>(p);
			// Frees the shared ArrayData only when its last reference goes; the slot's pointer is
			// cleared either way.
			if (a && --a->refs == 0) {
				delete a;
			}
			a = nullptr;
			return;
		}
		case VT::DICTIONARY: {
			DictData *&d = *static_cast<DictData **>(p);
			if (d && --d->refs == 0) {
				delete d;
			}
			d = nullptr;
			return;
		}
#define X(tag, T)                                                                                                      \
	case tag:                                                                                                          \
		packed_destroy<T>(p);                                                                                          \
		return;
			STANDIN_PACKED_TYPES(X)
#undef X
		default:
			return;
	}
}

static VariantSlot *as_slot(void *p_p) {
	return static_cast<VariantSlot *>(p_p);
}
static const VariantSlot *as_slot(const void *p_p) {
	return static_cast<const VariantSlot *>(p_p);
}

// Zeroing the slot gives it tag 0 with no payload, the same state slot_destroy leaves behind.
void slot_init_nil(void *p_slot) {
	std::memset(p_slot, 0, sizeof(VariantSlot));
}

// Zeroes the destination first, so it must not hold a live payload, or that payload leaks.
void slot_copy(void *p_dst, const void *p_src) {
	const VariantSlot *s = as_slot(p_src);
	std::memset(p_dst, 0, sizeof(VariantSlot));
	VariantSlot *d = as_slot(p_dst);
	d->type = s->type;
	// OBJECT slots copy the pointer and id bytes only, and no count is touched.
	if (s->vtype() == VT::OBJECT) {
		std::memcpy(d->data, s->data, 16);
	} else if (heap_in_variant(s->vtype())) {
		// Each heap type gets its own fresh block, so two slots never share one.
		heap_store(d->data, s->vtype(), heap_ptr(s->data));
	} else {
		type_copy(s->vtype(), d->data, s->data);
	}
}

// Heap blocks are freed, OBJECT payloads own nothing, and all other types go through type_destroy.
// The slot ends zeroed, so destroying it twice is harmless.
void slot_destroy(void *p_slot) {
	VariantSlot *s = as_slot(p_slot);
	if (heap_in_variant(s->vtype())) {
		std::free(heap_ptr(s->data));
	} else if (s->vtype() != VT::OBJECT) {
		type_destroy(s->vtype(), s->data);
	}
	std::memset(p_slot, 0, sizeof(VariantSlot));
}

// Builds a slot from raw storage of type p_t, reading OBJECT storage as a raw object pointer.
void slot_from_type(void *p_slot, VT p_t, const void *p_storage) {
	std::memset(p_slot, 0, sizeof(VariantSlot));
	VariantSlot *s = as_slot(p_slot);
	s->type = static_cast<uint32_t>(p_t);
	if (p_t == VT::OBJECT) {
		// The raw pointer is checked with live_object, and a pointer it does not accept becomes
		// null with id 0.
		Object *o = live_object(*static_cast<void *const *>(p_storage));
		ObjectId id = o ? o->id : 0;
		std::memcpy(s->data, &o, 8);
		std::memcpy(s->data + 8, &id, 8);
		if (!o) {
			s->type = static_cast<uint32_t>(VT::OBJECT);
		}
		return;
	}
	if (heap_in_variant(p_t)) {
		heap_store(s->data, p_t, p_storage);
	} else if (p_t != VT::NIL) {
		type_copy(p_t, s->data, p_storage);
	}
}

// Fills raw storage of type p_t from a slot: a matching tag copies directly, and any other tag
// goes through a Value.
void type_from_slot(VT p_t, void *p_storage, const void *p_slot) {
	const VariantSlot *s = as_slot(p_slot);
	if (s->vtype() == p_t) {
		if (p_t == VT::OBJECT) {
			// The pointer written here comes from a lookup by the stored id, not from the pointer
			// kept in the slot.
			Object *o = live_object_by_id(slot_object_id(s));
			std::memcpy(p_storage, &o, 8);
		} else if (heap_in_variant(p_t)) {
			// Copies the value out of the heap block, so the storage receives the bytes, not the
			// pointer.
			std::memcpy(p_storage, heap_ptr(s->data), type_size(p_t));
		} else {
			type_copy(p_t, p_storage, s->data);
		}
		return;
	}
	// On a mismatch the slot is converted with convert, and p_t's default is written when that
	// fails. So a String slot read as INT gives atoll of its text, while a Callable slot read as
	// INT gives 0.
	Value v = slot_to_value(p_slot);
	std::optional<Value> c = convert(v, p_t);
	value_to_type(c ? *c : default_value(p_t), p_t, p_storage);
}

// --- Value <-> storage ---------------------------------------------------------------

template <class T, class Store>
static void write_packed(void *p_p, const std::vector<Store> &p_items) {
	// An empty item list stores a null vector, the same form packed_copy and read_packed treat as
	// empty. Elements reach type T through the vector's range constructor.
	auto *s = static_cast<PackedStorage<T> *>(p_p);
	s->unused = 0;
	s->vec = p_items.empty() ? nullptr : new std::vector<T>(p_items.begin(), p_items.end());
}

// Writes p_v into uninitialised raw storage of type p_t. A Value with a different tag gets p_t's
// default instead, and no conversion is tried here.
void value_to_type(const Value &p_v, VT p_t, void *p_p) {
	if (p_v.type() != p_t) {
		type_init_default(p_t, p_p);
		return;
	}
	if (p_v.is<Opaque>()) {
		const auto &bytes = p_v.as<Opaque>().bytes;
		// These two packed types have no field-wise Value, so their bytes are rebuilt into a
		// vector of 12-byte Vector3 or 16-byte Color elements.
		if (p_t == VT::PACKED_VECTOR3_ARRAY || p_t == VT::PACKED_VECTOR4_ARRAY) {
			auto *s = static_cast<PackedStorage<unsigned char> *>(p_p);
			s->unused = 0;
			s->vec = nullptr;
			if (!bytes.empty()) {
				// Stored as a vector of the element type; build it through bytes of that size.
				size_t n = p_t == VT::PACKED_VECTOR3_ARRAY ? 12 : 16;
				if (p_t == VT::PACKED_VECTOR3_ARRAY) {
					// Bytes short of a whole element are dropped: 30 bytes give 2 Vector3
					// elements.
					auto *vec = new std::vector<Vector3>(bytes.size() / n);
					std::memcpy(vec->data(), bytes.data(), vec->size() * n);
					static_cast<PackedStorage<Vector3> *>(p_p)->vec = vec;
				} else {
					auto *vec = new std::vector<Color>(bytes.size() / n);
					std::memcpy(vec->data(), bytes.data(), vec->size() * n);
					static_cast<PackedStorage<Color> *>(p_p)->vec = vec;
				}
			}
			return;
		}
		// Other Opaque types take the default first and then as many bytes as both sides hold, so
		// an 8-byte Opaque written to a 16-byte Plane keeps the default in its last 8 bytes.
		type_init_default(p_t, p_p);
		std::memcpy(p_p, bytes.data(), std::min(bytes.size(), type_size(p_t)));
		return;
	}
	switch (p_t) {
		case VT::NIL:
			return;
		case VT::BOOL:
			*static_cast<uint8_t *>(p_p) = p_v.as<bool>() ? 1 : 0;
			return;
		case VT::INT: {
			int64_t i = p_v.as<int64_t>();
			std::memcpy(p_p, &i, 8);
			return;
		}
		case VT::FLOAT: {
			double d = p_v.as<double>();
			std::memcpy(p_p, &d, 8);
			return;
		}
		case VT::STRING:
			// The string is stored as UTF-32 converted from the UTF-8 text.
			string_init(p_p, utf8_to_utf32(p_v.as<std::string>()));
			return;
		case VT::STRING_NAME:
			name_init(p_p, p_v.as<StringName>().name);
			return;
		case VT::NODE_PATH:
			node_path_init(p_p, p_v.as<NodePath>().path);
			return;
		case VT::VECTOR2:
			std::memcpy(p_p, &p_v.as<Vector2>(), 8);
			return;
		case VT::VECTOR2I:
			std::memcpy(p_p, &p_v.as<Vector2i>(), 8);
			return;
		case VT::VECTOR3:
			std::memcpy(p_p, &p_v.as<Vector3>(), 12);
			return;
		case VT::RECT2:
			std::memcpy(p_p, &p_v.as<Rect2>(), 16);
			return;
		case VT::RECT2I:
			std::memcpy(p_p, &p_v.as<Rect2i>(), 16);
			return;
		case VT::COLOR:
			std::memcpy(p_p, &p_v.as<Color>(), 16);
			return;
		case VT::RID:
			std::memcpy(p_p, &p_v.as<Rid>().id, 8);
			return;
		case VT::OBJECT: {
			// The Value holds only an id, so the raw pointer comes from a lookup by that id.
			Object *o = live_object_by_id(p_v.as<ObjectRef>().id);
			std::memcpy(p_p, &o, 8);
			return;
		}
		case VT::CALLABLE:
			// Shares the Value's CallableData rather than copying it.
			new (p_p) std::shared_ptr<CallableData>(p_v.as<Callable>().data);
			return;
		case VT::SIGNAL: {
			uint64_t id = p_v.as<Signal>().object;
			std::memcpy(p_p, &id, 8);
			// The name is written right after the 8-byte object id.
			name_init(static_cast<char *>(p_p) + 8, p_v.as<Signal>().name);
			return;
		}
		case VT::ARRAY: {
			// Builds a new ArrayData every time, so two slots made from the same Array Value do
			// not share storage.
			auto *a = new ArrayData();
			for (const Value &item : p_v.as<Array>().items) {
				a->items.emplace_back();
				value_to_slot(item, &a->items.back());
			}
			*static_cast<ArrayData **>(p_p) = a;
			return;
		}
		case VT::DICTIONARY: {
			auto *d = new DictData();
			for (auto &[k, val] : p_v.as<Dictionary>().items) {
				d->items.emplace_back();
				value_to_slot(k, &d->items.back().first);
				// The key slot is held inline, while each value slot gets its own heap allocation.
				d->items.back().second = std::make_unique<VariantSlot>();
				value_to_slot(val, d->items.back().second.get());
			}
			*static_cast<DictData **>(p_p) = d;
			return;
		}
		case VT::PACKED_BYTE_ARRAY:
			write_packed<uint8_t>(p_p, p_v.as<PackedByteArray>().items);
			return;
		case VT::PACKED_INT32_ARRAY:
			write_packed<int32_t>(p_p, p_v.as<PackedInt32Array>().items);
			return;
		case VT::PACKED_INT64_ARRAY:
			write_packed<int64_t>(p_p, p_v.as<PackedInt64Array>().items);
			return;
		case VT::PACKED_FLOAT32_ARRAY:
			write_packed<float>(p_p, p_v.as<PackedFloat32Array>().items);
			return;
		case VT::PACKED_FLOAT64_ARRAY:
			write_packed<double>(p_p, p_v.as<PackedFloat64Array>().items);
			return;
		case VT::PACKED_VECTOR2_ARRAY:
			write_packed<Vector2>(p_p, p_v.as<PackedVector2Array>().items);
			return;
		case VT::PACKED_COLOR_ARRAY:
			write_packed<Color>(p_p, p_v.as<PackedColorArray>().items);
			return;
		case VT::PACKED_STRING_ARRAY: {
			auto *s = static_cast<PackedStorage<StringCell> *>(p_p);
			s->unused = 0;
			s->vec = nullptr;
			auto &items = p_v.as<PackedStringArray>().items;
			if (!items.empty()) {
				s->vec = new std::vector<StringCell>(items.size());
				for (size_t i = 0; i < items.size(); ++i) {
					string_init(&(*s->vec)[i].p, utf8_to_utf32(items[i]));
				}
			}
			return;
		}
		default:
			// Tags not handled above get their default raw form.
			type_init_default(p_t, p_p);
			return;
	}
}

// A null vector reads as an empty container; elements are converted through assign.
template <class P, class T>
static P read_packed(const void *p_p) {
	P out;
	auto *s = static_cast<const PackedStorage<T> *>(p_p);
	if (s->vec) {
		out.items.assign(s->vec->begin(), s->vec->end());
	}
	return out;
}

// Reads a value whose engine layout is its first p_size bytes, copied as they are.
template <class T>
static Value read_bytes(const void *p_p, size_t p_size) {
	// Zero-initialises first, so any bytes of T beyond p_size stay zero.
	T x{};
	std::memcpy(&x, p_p, p_size);
	return Value(x);
}

// Reads raw storage into a Value, the reverse of value_to_type.
Value type_to_value(VT p_t, const void *p_p) {
	switch (p_t) {
		case VT::NIL:
			return Value();
		case VT::BOOL:
			// Any non-zero byte reads as true.
			return Value(*static_cast<const uint8_t *>(p_p) != 0);
		case VT::INT:
			return read_bytes<int64_t>(p_p, 8);
		case VT::FLOAT:
			return read_bytes<double>(p_p, 8);
		case VT::STRING:
			return Value(string_utf8(p_p));
		case VT::STRING_NAME:
			return Value(StringName{ name_utf8(p_p) });
		case VT::NODE_PATH:
			return Value(NodePath{ node_path_text(p_p) });
		case VT::VECTOR2:
			return read_bytes<Vector2>(p_p, 8);
		case VT::VECTOR2I:
			return read_bytes<Vector2i>(p_p, 8);
		case VT::VECTOR3:
			return read_bytes<Vector3>(p_p, 12);
		case VT::RECT2:
			return read_bytes<Rect2>(p_p, 16);
		case VT::RECT2I:
			return read_bytes<Rect2i>(p_p, 16);
		case VT::COLOR:
			return read_bytes<Color>(p_p, 16);
		case VT::RID: {
			Rid x;
			std::memcpy(&x.id, p_p, 8);
			return Value(x);
		}
		case VT::OBJECT: {
			// The raw pointer is checked with live_object, and one it does not accept gives an
			// ObjectRef with id 0.
			Object *o = live_object(*static_cast<void *const *>(p_p));
			return Value(ObjectRef{ o ? o->id : 0 });
		}
		case VT::CALLABLE:
			// The new Value shares the stored CallableData.
			return Value(Callable{ *static_cast<const std::shared_ptr<CallableData> *>(p_p) });
		case VT::SIGNAL: {
			Signal s;
			std::memcpy(&s.object, p_p, 8);
			s.name = name_utf8(static_cast<const char *>(p_p) + 8);
			return Value(s);
		}
		case VT::ARRAY: {
			Array a;
			// A null ArrayData pointer reads as an empty Array.
			if (const ArrayData *d = *static_cast<ArrayData *const *>(p_p)) {
				for (const VariantSlot &s : d->items) {
					a.items.push_back(slot_to_value(&s));
				}
			}
			return Value(std::move(a));
		}
		case VT::DICTIONARY: {
			Dictionary out;
			if (const DictData *d = *static_cast<DictData *const *>(p_p)) {
				for (auto &[k, v] : d->items) {
					out.items.emplace_back(slot_to_value(&k), slot_to_value(v.get()));
				}
			}
			return Value(std::move(out));
		}
		case VT::PACKED_BYTE_ARRAY:
			return Value(read_packed<PackedByteArray, uint8_t>(p_p));
		case VT::PACKED_INT32_ARRAY:
			return Value(read_packed<PackedInt32Array, int32_t>(p_p));
		case VT::PACKED_INT64_ARRAY:
			return Value(read_packed<PackedInt64Array, int64_t>(p_p));
		case VT::PACKED_FLOAT32_ARRAY:
			return Value(read_packed<PackedFloat32Array, float>(p_p));
		case VT::PACKED_FLOAT64_ARRAY:
			return Value(read_packed<PackedFloat64Array, double>(p_p));
		case VT::PACKED_VECTOR2_ARRAY:
			return Value(read_packed<PackedVector2Array, Vector2>(p_p));
		case VT::PACKED_COLOR_ARRAY:
			return Value(read_packed<PackedColorArray, Color>(p_p));
		case VT::PACKED_VECTOR3_ARRAY:
		// Copied out as Opaque bytes, the element count times 12 or 16. The casts pick the real
		// vector type, since the unsigned char view only serves to test for null.
		case VT::PACKED_VECTOR4_ARRAY: {
			Opaque o{ p_t, {} };
			size_t n = p_t == VT::PACKED_VECTOR3_ARRAY ? 12 : 16;
			auto *s = static_cast<const PackedStorage<unsigned char> *>(p_p);
			if (s->vec) {
				size_t count = p_t == VT::PACKED_VECTOR3_ARRAY ?
						static_cast<const PackedStorage<Vector3> *>(p_p)->vec->size() :
						static_cast<const PackedStorage<Color> *>(p_p)->vec->size();
				const void *data = p_t == VT::PACKED_VECTOR3_ARRAY ?
						static_cast<const void *>(static_cast<const PackedStorage<Vector3> *>(p_p)->vec->data()) :
						static_cast<const void *>(static_cast<const PackedStorage<Color> *>(p_p)->vec->data());
				o.bytes.resize(count * n);
				std::memcpy(o.bytes.data(), data, o.bytes.size());
			}
			return Value(std::move(o));
		}
		case VT::PACKED_STRING_ARRAY: {
			PackedStringArray out;
			auto *s = static_cast<const PackedStorage<StringCell> *>(p_p);
			if (s->vec) {
				for (const StringCell &c : *s->vec) {
					out.items.push_back(string_utf8(&c.p));
				}
			}
			return Value(std::move(out));
		}
		default:
			// Other plain types come back as Opaque holding type_size bytes, such as 36 for BASIS;
			// any other tag reads as nil.
			if (opaque_pod(p_t)) {
				Opaque o{ p_t, std::vector<uint8_t>(type_size(p_t)) };
				std::memcpy(o.bytes.data(), p_p, type_size(p_t));
				return Value(std::move(o));
			}
			return Value();
	}
}

// Overwrites the slot without destroying its old payload, so callers must destroy it first.
void value_to_slot(const Value &p_v, void *p_slot) {
	std::memset(p_slot, 0, sizeof(VariantSlot));
	VariantSlot *s = as_slot(p_slot);
	s->type = static_cast<uint32_t>(p_v.type());
	// Object slots store both the pointer found by id and that id.
	if (p_v.type() == VT::OBJECT) {
		Object *o = live_object_by_id(p_v.as_object());
		ObjectId id = o ? o->id : 0;
		std::memcpy(s->data, &o, 8);
		std::memcpy(s->data + 8, &id, 8);
		return;
	}
	if (heap_in_variant(p_v.type())) {
		// Builds the raw value on the stack, where 64 bytes covers Projection, the largest, then
		// copies it into a heap block.
		alignas(8) unsigned char tmp[64];
		value_to_type(p_v, p_v.type(), tmp);
		heap_store(s->data, p_v.type(), tmp);
		return;
	}
	// Every other type is written straight into the inline data area.
	value_to_type(p_v, p_v.type(), s->data);
}

Value slot_to_value(const void *p_slot) {
	const VariantSlot *s = as_slot(p_slot);
	// Object slots are resolved through the stored id rather than the stored pointer.
	if (s->vtype() == VT::OBJECT) {
		Object *o = live_object_by_id(slot_object_id(s));
		return Value(ObjectRef{ o ? o->id : 0 });
	}
	if (heap_in_variant(s->vtype())) {
		return type_to_value(s->vtype(), heap_ptr(s->data));
	}
	return type_to_value(s->vtype(), s->data);
}

// Compares by converting both slots to Values, so nested arrays compare deeply and differing tags
// never match.
bool slot_equal(const VariantSlot &p_a, const VariantSlot &p_b) {
	return slot_to_value(&p_a) == slot_to_value(&p_b);
}

// --- conversion rules ----------------------------------------------------------------

static bool is_packed(VT p_t) {
	// Relies on the packed tags forming one contiguous range in the enum, from PACKED_BYTE_ARRAY
	// to PACKED_VECTOR4_ARRAY.
	return p_t >= VT::PACKED_BYTE_ARRAY && p_t <= VT::PACKED_VECTOR4_ARRAY;
}

// Pairs allowed here: identity, anything to NIL, the three numeric types among themselves, the
// three text types among themselves, float and integer vector and rect twins, related transform
// types, and Array to or from any packed array.
bool can_convert_strict(VT p_from, VT p_to) {
	if (p_from == p_to) {
		return true;
	}
	if (p_to == VT::NIL) {
		return true;
	}
	switch (p_to) {
		case VT::BOOL:
			return p_from == VT::INT || p_from == VT::FLOAT;
		case VT::INT:
			return p_from == VT::BOOL || p_from == VT::FLOAT;
		case VT::FLOAT:
			return p_from == VT::BOOL || p_from == VT::INT;
		case VT::STRING:
			return p_from == VT::STRING_NAME || p_from == VT::NODE_PATH;
		case VT::STRING_NAME:
			return p_from == VT::STRING || p_from == VT::NODE_PATH;
		case VT::NODE_PATH:
			return p_from == VT::STRING || p_from == VT::STRING_NAME;
		case VT::VECTOR2:
			return p_from == VT::VECTOR2I;
		case VT::VECTOR2I:
			return p_from == VT::VECTOR2;
		case VT::RECT2:
			return p_from == VT::RECT2I;
		case VT::RECT2I:
			return p_from == VT::RECT2;
		case VT::VECTOR3:
			return p_from == VT::VECTOR3I;
		case VT::VECTOR3I:
			return p_from == VT::VECTOR3;
		case VT::VECTOR4:
			return p_from == VT::VECTOR4I;
		case VT::VECTOR4I:
			return p_from == VT::VECTOR4;
		case VT::TRANSFORM2_D:
			return p_from == VT::TRANSFORM3_D;
		case VT::QUATERNION:
			return p_from == VT::BASIS;
		case VT::BASIS:
			return p_from == VT::QUATERNION;
		case VT::TRANSFORM3_D:
			return p_from == VT::TRANSFORM2_D || p_from == VT::QUATERNION || p_from == VT::BASIS ||
					p_from == VT::PROJECTION;
		case VT::PROJECTION:
			return p_from == VT::TRANSFORM3_D;
		case VT::COLOR:
			return p_from == VT::STRING || p_from == VT::STRING_NAME || p_from == VT::INT;
		case VT::RID:
			return p_from == VT::OBJECT;
		case VT::OBJECT:
			// Only nil converts strictly to Object.
			return p_from == VT::NIL;
		case VT::ARRAY:
			return is_packed(p_from);
		default:
			// Reached for packed targets, which accept only Array, and for unlisted targets, which
			// accept nothing more.
			return is_packed(p_to) && p_from == VT::ARRAY;
	}
}

// Widens the strict rules: String parses into bool, int or float, every type gets a text form, and
// nil converts to Callable or Signal.
bool can_convert(VT p_from, VT p_to) {
	if (can_convert_strict(p_from, p_to)) {
		return true;
	}
	switch (p_to) {
		case VT::BOOL:
		case VT::INT:
		case VT::FLOAT:
			return p_from == VT::STRING || p_from == VT::BOOL || p_from == VT::INT || p_from == VT::FLOAT;
		case VT::STRING:
			return true; // everything has a text form
		case VT::CALLABLE:
		case VT::SIGNAL:
			return p_from == VT::NIL;
		default:
			return false;
	}
}

// The Value each tag starts as; Color defaults to opaque black, matching type_init_default.
Value default_value(VT p_t) {
	switch (p_t) {
		case VT::BOOL:
			return Value(false);
		case VT::INT:
			return Value(int64_t(0));
		case VT::FLOAT:
			return Value(0.0);
		case VT::STRING:
			return Value(std::string());
		case VT::VECTOR2:
			return Value(Vector2{});
		case VT::VECTOR2I:
			return Value(Vector2i{});
		case VT::VECTOR3:
			return Value(Vector3{});
		case VT::RECT2:
			return Value(Rect2{});
		case VT::RECT2I:
			return Value(Rect2i{});
		case VT::COLOR:
			return Value(Color{ 0, 0, 0, 1 });
		case VT::STRING_NAME:
			return Value(StringName{});
		case VT::NODE_PATH:
			return Value(NodePath{});
		case VT::RID:
			return Value(Rid{});
		case VT::OBJECT:
			return Value(ObjectRef{});
		case VT::CALLABLE:
			return Value(Callable{});
		case VT::SIGNAL:
			return Value(Signal{});
		case VT::DICTIONARY:
			return Value(Dictionary{});
		case VT::ARRAY:
			return Value(Array{});
		case VT::PACKED_BYTE_ARRAY:
			return Value(PackedByteArray{});
		case VT::PACKED_INT32_ARRAY:
			return Value(PackedInt32Array{});
		case VT::PACKED_INT64_ARRAY:
			return Value(PackedInt64Array{});
		case VT::PACKED_FLOAT32_ARRAY:
			return Value(PackedFloat32Array{});
		case VT::PACKED_FLOAT64_ARRAY:
			return Value(PackedFloat64Array{});
		case VT::PACKED_STRING_ARRAY:
			return Value(PackedStringArray{});
		case VT::PACKED_VECTOR2_ARRAY:
			return Value(PackedVector2Array{});
		case VT::PACKED_COLOR_ARRAY:
			return Value(PackedColorArray{});
		case VT::PACKED_VECTOR3_ARRAY:
		case VT::PACKED_VECTOR4_ARRAY:
			return Value(Opaque{ p_t, {} });
		default:
			// Opaque plain types take their default bytes from type_init_default, so Quaternion
			// and Basis come back holding identity values.
			if (opaque_pod(p_t)) {
				alignas(8) unsigned char tmp[64];
				type_init_default(p_t, tmp);
				return type_to_value(p_t, tmp);
			}
			return Value();
	}
}

// Numbers are true when non-zero, and text and containers when non-empty.
bool booleanize(const Value &p_v) {
	switch (p_v.type()) {
		case VT::NIL:
			return false;
		case VT::BOOL:
			return p_v.as_bool();
		case VT::INT:
			return p_v.as_int() != 0;
		case VT::FLOAT:
			return p_v.as_float() != 0.0;
		case VT::STRING:
			return !p_v.as_string().empty();
		case VT::STRING_NAME:
			return !p_v.as<StringName>().name.empty();
		case VT::NODE_PATH:
			return !p_v.as<NodePath>().path.empty();
		case VT::OBJECT:
			// An object counts as true only while live_object_by_id finds it.
			return live_object_by_id(p_v.as_object()) != nullptr;
		case VT::ARRAY:
			return !p_v.as<Array>().items.empty();
		case VT::DICTIONARY:
			return !p_v.as<Dictionary>().items.empty();
		case VT::CALLABLE:
			return !p_v.as<Callable>().is_null();
		case VT::RID:
			return p_v.as<Rid>().id != 0;
		default:
			// Every remaining type is true whenever it differs from its default_value under Value
			// equality.
			return !(p_v == default_value(p_v.type()));
	}
}

// Detects any Packed<T, N> instantiation, so array_of can treat every packed alternative alike.
template <class T>
struct IsPacked : std::false_type {};
template <class T, int N>
struct IsPacked<Packed<T, N>> : std::true_type {};

// Expands a packed Value into an Array of per-element Values. Any other alternative, Opaque
// included, yields an empty Array.
static Array array_of(const Value &p_v) {
	Array a;
	std::visit(
			[&](const auto &p_x) {
				using T = std::decay_t<decltype(p_x)>;
				if constexpr (IsPacked<T>::value) {
					for (const auto &e : p_x.items) {
						a.items.push_back(Value(e));
					}
				}
			},
			p_v.v);
	return a;
}

// Converts each element to p_elem with convert and fails as a whole at the first element that
// cannot convert. For example, 1 and "2" give a PackedInt32Array of 1 and 2 through atoll, while 1
// and an empty Callable give nullopt.
template <class P>
static std::optional<Value> packed_from_array(const Array &p_a, VT p_elem) {
	P out;
	for (const Value &e : p_a.items) {
		std::optional<Value> c = convert(e, p_elem);
		if (!c) {
			return std::nullopt;
		}
		using E = typename decltype(out.items)::value_type;
		if constexpr (std::is_same_v<E, std::string>) {
			out.items.push_back(c->as_string());
		} else if constexpr (std::is_same_v<E, Vector2>) {
			out.items.push_back(c->as<Vector2>());
		} else if constexpr (std::is_same_v<E, Color>) {
			out.items.push_back(c->as<Color>());
		} else if constexpr (std::is_floating_point_v<E>) {
			out.items.push_back(static_cast<E>(c->as_float()));
		} else {
			// Integer elements are narrowed by static_cast: 300 stored in a byte array becomes 44.
			out.items.push_back(static_cast<E>(c->as_int()));
		}
	}
	return Value(std::move(out));
}

// The same tag returns the value unchanged, NIL accepts anything, and pairs that can_convert
// rejects give nullopt. The switch builds the rest and falls through to nullopt when a pair has no
// rule.
std::optional<Value> convert(const Value &p_v, VT p_to) {
	VT from = p_v.type();
	if (from == p_to) {
		return p_v;
	}
	if (p_to == VT::NIL) {
		return Value();
	}
	if (!can_convert(from, p_to)) {
		return std::nullopt;
	}
	switch (p_to) {
		case VT::BOOL:
			if (from == VT::STRING) {
				// "true", or any text starting with a non-zero integer, is true: "12abc" gives
				// true, while "false" and "yes" give false.
				return Value(p_v.as_string() == "true" || (std::atoll(p_v.as_string().c_str()) != 0));
			}
			return Value(booleanize(p_v));
		case VT::INT:
			if (from == VT::BOOL) {
				return Value(int64_t(p_v.as_bool()));
			}
			if (from == VT::FLOAT) {
				// The engine casts; on x86-64 every value out of range, NaN and the
				// infinities included, comes out as the lowest 64-bit integer.
				double d = p_v.as_float();
				// Written as a negated range test, so NaN, which fails every comparison, also
				// takes this branch.
				if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
					return Value(std::numeric_limits<int64_t>::min());
				}
				return Value(int64_t(d));
			}
			if (from == VT::STRING) {
				// atoll stops at the first non-digit and gives 0 when there are no digits: "42px"
				// gives 42 and "px" gives 0.
				return Value(int64_t(std::atoll(p_v.as_string().c_str())));
			}
			break;
		case VT::FLOAT:
			if (from == VT::BOOL) {
				return Value(p_v.as_bool() ? 1.0 : 0.0);
			}
			if (from == VT::INT) {
				return Value(double(p_v.as_int()));
			}
			if (from == VT::STRING) {
				return Value(std::atof(p_v.as_string().c_str()));
			}
			break;
		case VT::STRING:
			// The text comes from Value::to_string, so float 1.0 becomes "1".
			return Value(p_v.to_string());
		case VT::STRING_NAME:
			if (from == VT::STRING) {
				return Value(StringName{ p_v.as_string() });
			}
			if (from == VT::NODE_PATH) {
				return Value(StringName{ p_v.as<NodePath>().path });
			}
			break;
		case VT::NODE_PATH:
			if (from == VT::STRING) {
				return Value(NodePath{ p_v.as_string() });
			}
			if (from == VT::STRING_NAME) {
				return Value(NodePath{ p_v.as<StringName>().name });
			}
			break;
		case VT::VECTOR2:
			if (from == VT::VECTOR2I) {
				return Value(Vector2{ float(p_v.as<Vector2i>().x), float(p_v.as<Vector2i>().y) });
			}
			break;
		case VT::VECTOR2I:
			if (from == VT::VECTOR2) {
				// The int32_t casts truncate toward zero: 2.7 gives 2 and -2.7 gives -2.
				return Value(Vector2i{ int32_t(p_v.as<Vector2>().x), int32_t(p_v.as<Vector2>().y) });
			}
			break;
		case VT::RECT2:
			if (from == VT::RECT2I) {
				const Rect2i &r = p_v.as<Rect2i>();
				return Value(
						Rect2{ { float(r.position.x), float(r.position.y) }, { float(r.size.x), float(r.size.y) } });
			}
			break;
		case VT::RECT2I:
			if (from == VT::RECT2) {
				const Rect2 &r = p_v.as<Rect2>();
				return Value(Rect2i{
						{ int32_t(r.position.x), int32_t(r.position.y) }, { int32_t(r.size.x), int32_t(r.size.y) } });
			}
			break;
		case VT::COLOR:
			if (from == VT::INT) {
				auto h = static_cast<uint32_t>(p_v.as_int()); // 0xRRGGBBAA
				// Each byte is divided by 255: 0xFF8000FF gives red 1, green about 0.502, blue 0
				// and alpha 1.
				return Value(Color{ ((h >> 24) & 255) / 255.0f, ((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f,
						(h & 255) / 255.0f });
			}
			break; // named and "#rrggbb" colours are not modelled
		case VT::RID:
			break; // an object's RID is not modelled
		case VT::OBJECT:
			// Only nil reaches this case, and it gives an empty reference.
			return Value(ObjectRef{});
		case VT::CALLABLE:
			return Value(Callable{});
		case VT::SIGNAL:
			return Value(Signal{});
		case VT::ARRAY:
			// Only packed sources reach this case.
			return Value(array_of(p_v));
		case VT::PACKED_BYTE_ARRAY:
			// The packed targets accept only an Array source in can_convert, so every source
			// reaching these cases is an Array.
			return packed_from_array<PackedByteArray>(p_v.as<Array>(), VT::INT);
		case VT::PACKED_INT32_ARRAY:
			return packed_from_array<PackedInt32Array>(p_v.as<Array>(), VT::INT);
		case VT::PACKED_INT64_ARRAY:
			return packed_from_array<PackedInt64Array>(p_v.as<Array>(), VT::INT);
		case VT::PACKED_FLOAT32_ARRAY:
			return packed_from_array<PackedFloat32Array>(p_v.as<Array>(), VT::FLOAT);
		case VT::PACKED_FLOAT64_ARRAY:
			return packed_from_array<PackedFloat64Array>(p_v.as<Array>(), VT::FLOAT);
		case VT::PACKED_STRING_ARRAY:
			return packed_from_array<PackedStringArray>(p_v.as<Array>(), VT::STRING);
		case VT::PACKED_VECTOR2_ARRAY:
			return packed_from_array<PackedVector2Array>(p_v.as<Array>(), VT::VECTOR2);
		case VT::PACKED_COLOR_ARRAY:
			return packed_from_array<PackedColorArray>(p_v.as<Array>(), VT::COLOR);
		default:
			break;
	}
	return std::nullopt;
}

// Builds one slot per argument plus a parallel array of pointers to them; slots is sized once in
// the initialiser, so the stored addresses stay valid while slots is not resized.
SlotArguments::SlotArguments(const std::vector<Value> &p_args) : slots(p_args.size()) {
	pointers.reserve(p_args.size());
	for (size_t i = 0; i < p_args.size(); ++i) {
		// Each default-constructed slot is destroyed first because value_to_slot overwrites a slot
		// without releasing its old payload.
		slot_destroy(&slots[i]);
		value_to_slot(p_args[i], &slots[i]);
		pointers.push_back(&slots[i]);
	}
}

} // namespace standin::rt
