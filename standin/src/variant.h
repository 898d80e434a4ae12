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
	VariantSlot(const VariantSlot &p_o);
	VariantSlot &operator=(const VariantSlot &p_o);
	~VariantSlot();
	VariantType vtype() const { return static_cast<VariantType>(type); }
};
static_assert(sizeof(VariantSlot) == 24);

// Arguments as engine Variants, with the pointer array a call entry point takes.
struct SlotArguments {
	std::vector<VariantSlot> slots;
	std::vector<const void *> pointers;
	explicit SlotArguments(const std::vector<Value> &p_args);
};

// Arrays and dictionaries are shared by reference, as in the engine.
struct ArrayData {
	int refs = 1;
	std::vector<VariantSlot> items;
};
struct DictData {
	int refs = 1;
	std::vector<std::pair<VariantSlot, std::unique_ptr<VariantSlot>>> items;
	VariantSlot *find(const VariantSlot &p_key);
};

// A String inside a PackedStringArray: 8 bytes, usable as the extension's String.
struct StringCell {
	void *p = nullptr;
	StringCell() = default;
	StringCell(const StringCell &p_o);
	StringCell &operator=(const StringCell &p_o);
	~StringCell();
};
static_assert(sizeof(StringCell) == 8);

// Packed arrays: 16 bytes whose first 8 hold a std::vector<element>* (nullptr when empty).
template <class T>
struct PackedStorage {
	std::vector<T> *vec;
	uint64_t unused;
};

size_t type_size(VariantType p_t);
bool type_supported(VariantType p_t);

// Storage of one builtin type at p.
void type_init_default(VariantType p_t, void *p_p);
void type_copy(VariantType p_t, void *p_dst, const void *p_src);
void type_destroy(VariantType p_t, void *p_p);

// Raw Variant operations on extension memory.
void slot_init_nil(void *p_slot);
void slot_copy(void *p_dst, const void *p_src);
void slot_destroy(void *p_slot);
void slot_from_type(void *p_slot, VariantType p_t, const void *p_storage); // copies the value in
void type_from_slot(VariantType p_t, void *p_storage, const void *p_slot); // converts when needed

// Value conversions.
void value_to_type(const Value &p_v, VariantType p_t, void *p_storage); // v must hold type t
Value type_to_value(VariantType p_t, const void *p_storage);
void value_to_slot(const Value &p_v, void *p_slot);
Value slot_to_value(const void *p_slot);
bool slot_equal(const VariantSlot &p_a, const VariantSlot &p_b);

// Conversion rules of the engine's Variant (see README).
bool can_convert(VariantType p_from, VariantType p_to);
bool can_convert_strict(VariantType p_from, VariantType p_to);
// Converts under the lenient rules; nullopt when there is no conversion.
std::optional<Value> convert(const Value &p_v, VariantType p_to);
Value default_value(VariantType p_t);
bool booleanize(const Value &p_v);

template <class T>
std::vector<T> &packed_vec(void *p_p) {
	auto *s = static_cast<PackedStorage<T> *>(p_p);
	if (!s->vec) {
		s->vec = new std::vector<T>();
	}
	return *s->vec;
}

} // namespace standin::rt
