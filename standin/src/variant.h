// Engine-side storage of builtin values: the bytes that the extension holds for a
// Variant (24) or a builtin type (its float_64 size), and the conversions between that
// storage and the stand-in's Value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/value.h"

namespace standin::rt {

// The 24 bytes of a Variant: the type, then 16 bytes holding the value exactly as the
// type's own storage (an Object additionally keeps its instance id in bytes 8..16).
struct alignas(8) VariantSlot {
	uint32_t type = 0;
	uint32_t pad = 0;
	alignas(8) unsigned char data[16] = {};

	VariantSlot() = default;
	VariantSlot(const VariantSlot &o);
	VariantSlot &operator=(const VariantSlot &o);
	~VariantSlot();
	VariantType vtype() const { return static_cast<VariantType>(type); }
};
static_assert(sizeof(VariantSlot) == 24);

// Arguments as engine Variants, with the pointer array a call entry point takes.
struct SlotArguments {
	std::vector<VariantSlot> slots;
	std::vector<const void *> pointers;
	explicit SlotArguments(const std::vector<Value> &args);
};

// Arrays and dictionaries are shared by reference, as in the engine.
struct ArrayData {
	int refs = 1;
	std::vector<VariantSlot> items;
};
struct DictData {
	int refs = 1;
	std::vector<std::pair<VariantSlot, std::unique_ptr<VariantSlot>>> items;
	VariantSlot *find(const VariantSlot &key);
};

// A String inside a PackedStringArray: 8 bytes, usable as the extension's String.
struct StringCell {
	void *p = nullptr;
	StringCell() = default;
	StringCell(const StringCell &o);
	StringCell &operator=(const StringCell &o);
	~StringCell();
};
static_assert(sizeof(StringCell) == 8);

// Packed arrays: 16 bytes whose first 8 hold a std::vector<element>* (nullptr when empty).
template <class T>
struct PackedStorage {
	std::vector<T> *vec;
	uint64_t unused;
};

size_t type_size(VariantType t);
bool type_supported(VariantType t);

// Storage of one builtin type at p.
void type_init_default(VariantType t, void *p);
void type_copy(VariantType t, void *dst, const void *src);
void type_destroy(VariantType t, void *p);

// Raw Variant operations on extension memory.
void slot_init_nil(void *slot);
void slot_copy(void *dst, const void *src);
void slot_destroy(void *slot);
void slot_from_type(void *slot, VariantType t, const void *storage); // copies the value in
void type_from_slot(VariantType t, void *storage, const void *slot); // converts when needed

// Value conversions.
void value_to_type(const Value &v, VariantType t, void *storage); // v must hold type t
Value type_to_value(VariantType t, const void *storage);
void value_to_slot(const Value &v, void *slot);
Value slot_to_value(const void *slot);
bool slot_equal(const VariantSlot &a, const VariantSlot &b);

// Conversion rules of the engine's Variant (see README).
bool can_convert(VariantType from, VariantType to);
bool can_convert_strict(VariantType from, VariantType to);
// Converts under the lenient rules; nullopt when there is no conversion.
std::optional<Value> convert(const Value &v, VariantType to);
Value default_value(VariantType t);
bool booleanize(const Value &v);

template <class T>
std::vector<T> &packed_vec(void *p) {
	auto *s = static_cast<PackedStorage<T> *>(p);
	if (!s->vec)
		s->vec = new std::vector<T>();
	return *s->vec;
}

} // namespace standin::rt
