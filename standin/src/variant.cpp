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

VariantSlot::VariantSlot(const VariantSlot &o) {
	slot_copy(this, &o);
}
VariantSlot &VariantSlot::operator=(const VariantSlot &o) {
	if (this != &o) {
		VariantSlot tmp(o);
		slot_destroy(this);
		std::memcpy(static_cast<void *>(this), &tmp, sizeof tmp); // take tmp's payload
		slot_init_nil(&tmp);
	}
	return *this;
}
VariantSlot::~VariantSlot() {
	slot_destroy(this);
}

StringCell::StringCell(const StringCell &o) {
	string_copy(&p, &o.p);
}
StringCell &StringCell::operator=(const StringCell &o) {
	if (this != &o) {
		string_destroy(&p);
		string_copy(&p, &o.p);
	}
	return *this;
}
StringCell::~StringCell() {
	string_destroy(&p);
}

VariantSlot *DictData::find(const VariantSlot &key) {
	for (auto &[k, v] : items)
		if (slot_equal(k, key))
			return v.get();
	return nullptr;
}

size_t type_size(VT t) {
	switch (t) {
		case VT::Nil:
			return 0;
		case VT::Bool:
			return 1;
		case VT::Int:
		case VT::Float:
		case VT::String:
		case VT::Vector2:
		case VT::Vector2i:
		case VT::StringName:
		case VT::NodePath:
		case VT::Rid:
		case VT::Object:
		case VT::Dictionary:
		case VT::Array:
			return 8;
		case VT::Vector3:
		case VT::Vector3i:
			return 12;
		case VT::Rect2:
		case VT::Rect2i:
		case VT::Vector4:
		case VT::Vector4i:
		case VT::Plane:
		case VT::Quaternion:
		case VT::Color:
		case VT::Callable:
		case VT::Signal:
			return 16;
		case VT::Transform2D:
		case VT::Aabb:
			return 24;
		case VT::Basis:
			return 36;
		case VT::Transform3D:
			return 48;
		case VT::Projection:
			return 64;
		default:
			return 16; // packed arrays
	}
}

bool type_supported(VT t) {
	return static_cast<uint32_t>(t) < static_cast<uint32_t>(VT::Max);
}

// Types larger than a Variant's 16 bytes live on the heap, the Variant holding a pointer.
static bool heap_in_variant(VT t) {
	return t == VT::Transform2D || t == VT::Aabb || t == VT::Basis || t == VT::Transform3D || t == VT::Projection;
}

// Plain types without a field-wise Value: carried as Opaque bytes.
static bool opaque_pod(VT t) {
	return t == VT::Vector3i || t == VT::Vector4 || t == VT::Vector4i || t == VT::Plane || t == VT::Quaternion ||
			heap_in_variant(t);
}

template <class T>
static void packed_copy(void *dst, const void *src) {
	auto *s = static_cast<const PackedStorage<T> *>(src);
	auto *d = static_cast<PackedStorage<T> *>(dst);
	d->vec = s->vec ? new std::vector<T>(*s->vec) : nullptr;
	d->unused = 0;
}
template <class T>
static void packed_destroy(void *p) {
	auto *s = static_cast<PackedStorage<T> *>(p);
	delete s->vec;
	s->vec = nullptr;
}

// clang-format off
#define STANDIN_PACKED_TYPES(X) \
	X(VT::PackedByteArray, uint8_t) \
	X(VT::PackedInt32Array, int32_t) \
	X(VT::PackedInt64Array, int64_t) \
	X(VT::PackedFloat32Array, float) \
	X(VT::PackedFloat64Array, double) \
	X(VT::PackedStringArray, StringCell) \
	X(VT::PackedVector2Array, Vector2) \
	X(VT::PackedVector3Array, Vector3) \
	X(VT::PackedColorArray, Color) \
	X(VT::PackedVector4Array, Color)
// clang-format on

void type_init_default(VT t, void *p) {
	std::memset(p, 0, type_size(t) ? type_size(t) : 1);
	switch (t) {
		case VT::Callable:
			new (p) std::shared_ptr<CallableData>();
			break;
		case VT::Array:
			*static_cast<ArrayData **>(p) = new ArrayData();
			break;
		case VT::Dictionary:
			*static_cast<DictData **>(p) = new DictData();
			break;
		case VT::Color: {
			Color c{ 0, 0, 0, 1 };
			std::memcpy(p, &c, sizeof c);
			break;
		}
		case VT::Quaternion: {
			float q[4] = { 0, 0, 0, 1 };
			std::memcpy(p, q, sizeof q);
			break;
		}
		case VT::Transform2D: {
			float m[6] = { 1, 0, 0, 1, 0, 0 };
			std::memcpy(p, m, sizeof m);
			break;
		}
		case VT::Basis:
		case VT::Transform3D: {
			float m[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
			std::memcpy(p, m, sizeof m);
			break;
		}
		case VT::Projection: {
			float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
			std::memcpy(p, m, sizeof m);
			break;
		}
		default:
			break;
	}
}

static void *heap_ptr(const void *slot_data) {
	void *h;
	std::memcpy(&h, slot_data, sizeof h);
	return h;
}
static void heap_store(void *slot_data, VT t, const void *storage) {
	void *h = std::malloc(type_size(t));
	std::memcpy(h, storage, type_size(t));
	std::memcpy(slot_data, &h, sizeof h);
}

void type_copy(VT t, void *dst, const void *src) {
	switch (t) {
		case VT::String:
			string_copy(dst, src);
			return;
		case VT::NodePath:
			node_path_copy(dst, src);
			return;
		case VT::Callable:
			new (dst) std::shared_ptr<CallableData>(*static_cast<const std::shared_ptr<CallableData> *>(src));
			return;
		case VT::Array: {
			ArrayData *a = *static_cast<ArrayData *const *>(src);
			if (a)
				++a->refs;
			*static_cast<ArrayData **>(dst) = a;
			return;
		}
		case VT::Dictionary: {
			DictData *d = *static_cast<DictData *const *>(src);
			if (d)
				++d->refs;
			*static_cast<DictData **>(dst) = d;
			return;
		}
#define X(tag, T)                                                                                                      \
	case tag:                                                                                                          \
		packed_copy<T>(dst, src);                                                                                      \
		return;
			STANDIN_PACKED_TYPES(X)
#undef X
		default:
			std::memcpy(dst, src, type_size(t));
			return;
	}
}

void type_destroy(VT t, void *p) {
	switch (t) {
		case VT::String:
			string_destroy(p);
			return;
		case VT::NodePath:
			node_path_destroy(p);
			return;
		case VT::Callable:
			static_cast<std::shared_ptr<CallableData> *>(p)->~shared_ptr();
			std::memset(p, 0, 16);
			return;
		case VT::Array: {
			ArrayData *&a = *static_cast<ArrayData **>(p);
			if (a && --a->refs == 0)
				delete a;
			a = nullptr;
			return;
		}
		case VT::Dictionary: {
			DictData *&d = *static_cast<DictData **>(p);
			if (d && --d->refs == 0)
				delete d;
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

static VariantSlot *as_slot(void *p) {
	return static_cast<VariantSlot *>(p);
}
static const VariantSlot *as_slot(const void *p) {
	return static_cast<const VariantSlot *>(p);
}

void slot_init_nil(void *slot) {
	std::memset(slot, 0, sizeof(VariantSlot));
}

void slot_copy(void *dst, const void *src) {
	const VariantSlot *s = as_slot(src);
	std::memset(dst, 0, sizeof(VariantSlot));
	VariantSlot *d = as_slot(dst);
	d->type = s->type;
	if (s->vtype() == VT::Object)
		std::memcpy(d->data, s->data, 16);
	else if (heap_in_variant(s->vtype()))
		heap_store(d->data, s->vtype(), heap_ptr(s->data));
	else
		type_copy(s->vtype(), d->data, s->data);
}

void slot_destroy(void *slot) {
	VariantSlot *s = as_slot(slot);
	if (heap_in_variant(s->vtype()))
		std::free(heap_ptr(s->data));
	else if (s->vtype() != VT::Object)
		type_destroy(s->vtype(), s->data);
	std::memset(slot, 0, sizeof(VariantSlot));
}

void slot_from_type(void *slot, VT t, const void *storage) {
	std::memset(slot, 0, sizeof(VariantSlot));
	VariantSlot *s = as_slot(slot);
	s->type = static_cast<uint32_t>(t);
	if (t == VT::Object) {
		Object *o = live_object(*static_cast<void *const *>(storage));
		ObjectId id = o ? o->id : 0;
		std::memcpy(s->data, &o, 8);
		std::memcpy(s->data + 8, &id, 8);
		if (!o)
			s->type = static_cast<uint32_t>(VT::Object);
		return;
	}
	if (heap_in_variant(t))
		heap_store(s->data, t, storage);
	else if (t != VT::Nil)
		type_copy(t, s->data, storage);
}

void type_from_slot(VT t, void *storage, const void *slot) {
	const VariantSlot *s = as_slot(slot);
	if (s->vtype() == t) {
		if (t == VT::Object) {
			Object *o = live_object_by_id(slot_object_id(s));
			std::memcpy(storage, &o, 8);
		} else if (heap_in_variant(t)) {
			std::memcpy(storage, heap_ptr(s->data), type_size(t));
		} else {
			type_copy(t, storage, s->data);
		}
		return;
	}
	Value v = slot_to_value(slot);
	std::optional<Value> c = convert(v, t);
	value_to_type(c ? *c : default_value(t), t, storage);
}

// --- Value <-> storage ---------------------------------------------------------------

template <class T, class Store>
static void write_packed(void *p, const std::vector<Store> &items) {
	auto *s = static_cast<PackedStorage<T> *>(p);
	s->unused = 0;
	s->vec = items.empty() ? nullptr : new std::vector<T>(items.begin(), items.end());
}

void value_to_type(const Value &v, VT t, void *p) {
	if (v.type() != t) {
		type_init_default(t, p);
		return;
	}
	if (v.is<Opaque>()) {
		const auto &bytes = v.as<Opaque>().bytes;
		if (t == VT::PackedVector3Array || t == VT::PackedVector4Array) {
			auto *s = static_cast<PackedStorage<unsigned char> *>(p);
			s->unused = 0;
			s->vec = nullptr;
			if (!bytes.empty()) {
				// Stored as a vector of the element type; build it through bytes of that size.
				size_t n = t == VT::PackedVector3Array ? 12 : 16;
				if (t == VT::PackedVector3Array) {
					auto *vec = new std::vector<Vector3>(bytes.size() / n);
					std::memcpy(vec->data(), bytes.data(), vec->size() * n);
					static_cast<PackedStorage<Vector3> *>(p)->vec = vec;
				} else {
					auto *vec = new std::vector<Color>(bytes.size() / n);
					std::memcpy(vec->data(), bytes.data(), vec->size() * n);
					static_cast<PackedStorage<Color> *>(p)->vec = vec;
				}
			}
			return;
		}
		type_init_default(t, p);
		std::memcpy(p, bytes.data(), std::min(bytes.size(), type_size(t)));
		return;
	}
	switch (t) {
		case VT::Nil:
			return;
		case VT::Bool:
			*static_cast<uint8_t *>(p) = v.as<bool>() ? 1 : 0;
			return;
		case VT::Int: {
			int64_t i = v.as<int64_t>();
			std::memcpy(p, &i, 8);
			return;
		}
		case VT::Float: {
			double d = v.as<double>();
			std::memcpy(p, &d, 8);
			return;
		}
		case VT::String:
			string_init(p, utf8_to_utf32(v.as<std::string>()));
			return;
		case VT::StringName:
			name_init(p, v.as<StringName>().name);
			return;
		case VT::NodePath:
			node_path_init(p, v.as<NodePath>().path);
			return;
		case VT::Vector2:
			std::memcpy(p, &v.as<Vector2>(), 8);
			return;
		case VT::Vector2i:
			std::memcpy(p, &v.as<Vector2i>(), 8);
			return;
		case VT::Vector3:
			std::memcpy(p, &v.as<Vector3>(), 12);
			return;
		case VT::Rect2:
			std::memcpy(p, &v.as<Rect2>(), 16);
			return;
		case VT::Rect2i:
			std::memcpy(p, &v.as<Rect2i>(), 16);
			return;
		case VT::Color:
			std::memcpy(p, &v.as<Color>(), 16);
			return;
		case VT::Rid:
			std::memcpy(p, &v.as<Rid>().id, 8);
			return;
		case VT::Object: {
			Object *o = live_object_by_id(v.as<ObjectRef>().id);
			std::memcpy(p, &o, 8);
			return;
		}
		case VT::Callable:
			new (p) std::shared_ptr<CallableData>(v.as<Callable>().data);
			return;
		case VT::Signal: {
			uint64_t id = v.as<Signal>().object;
			std::memcpy(p, &id, 8);
			name_init(static_cast<char *>(p) + 8, v.as<Signal>().name);
			return;
		}
		case VT::Array: {
			auto *a = new ArrayData();
			for (const Value &item : v.as<Array>().items) {
				a->items.emplace_back();
				value_to_slot(item, &a->items.back());
			}
			*static_cast<ArrayData **>(p) = a;
			return;
		}
		case VT::Dictionary: {
			auto *d = new DictData();
			for (auto &[k, val] : v.as<Dictionary>().items) {
				d->items.emplace_back();
				value_to_slot(k, &d->items.back().first);
				d->items.back().second = std::make_unique<VariantSlot>();
				value_to_slot(val, d->items.back().second.get());
			}
			*static_cast<DictData **>(p) = d;
			return;
		}
		case VT::PackedByteArray:
			write_packed<uint8_t>(p, v.as<PackedByteArray>().items);
			return;
		case VT::PackedInt32Array:
			write_packed<int32_t>(p, v.as<PackedInt32Array>().items);
			return;
		case VT::PackedInt64Array:
			write_packed<int64_t>(p, v.as<PackedInt64Array>().items);
			return;
		case VT::PackedFloat32Array:
			write_packed<float>(p, v.as<PackedFloat32Array>().items);
			return;
		case VT::PackedFloat64Array:
			write_packed<double>(p, v.as<PackedFloat64Array>().items);
			return;
		case VT::PackedVector2Array:
			write_packed<Vector2>(p, v.as<PackedVector2Array>().items);
			return;
		case VT::PackedColorArray:
			write_packed<Color>(p, v.as<PackedColorArray>().items);
			return;
		case VT::PackedStringArray: {
			auto *s = static_cast<PackedStorage<StringCell> *>(p);
			s->unused = 0;
			s->vec = nullptr;
			auto &items = v.as<PackedStringArray>().items;
			if (!items.empty()) {
				s->vec = new std::vector<StringCell>(items.size());
				for (size_t i = 0; i < items.size(); ++i)
					string_init(&(*s->vec)[i].p, utf8_to_utf32(items[i]));
			}
			return;
		}
		default:
			type_init_default(t, p);
			return;
	}
}

template <class P, class T>
static P read_packed(const void *p) {
	P out;
	auto *s = static_cast<const PackedStorage<T> *>(p);
	if (s->vec)
		out.items.assign(s->vec->begin(), s->vec->end());
	return out;
}

Value type_to_value(VT t, const void *p) {
	switch (t) {
		case VT::Nil:
			return Value();
		case VT::Bool:
			return Value(*static_cast<const uint8_t *>(p) != 0);
		case VT::Int: {
			int64_t i;
			std::memcpy(&i, p, 8);
			return Value(i);
		}
		case VT::Float: {
			double d;
			std::memcpy(&d, p, 8);
			return Value(d);
		}
		case VT::String:
			return Value(string_utf8(p));
		case VT::StringName:
			return Value(StringName{ name_utf8(p) });
		case VT::NodePath:
			return Value(NodePath{ node_path_text(p) });
		case VT::Vector2: {
			Vector2 x;
			std::memcpy(&x, p, 8);
			return Value(x);
		}
		case VT::Vector2i: {
			Vector2i x;
			std::memcpy(&x, p, 8);
			return Value(x);
		}
		case VT::Vector3: {
			Vector3 x;
			std::memcpy(&x, p, 12);
			return Value(x);
		}
		case VT::Rect2: {
			Rect2 x;
			std::memcpy(&x, p, 16);
			return Value(x);
		}
		case VT::Rect2i: {
			Rect2i x;
			std::memcpy(&x, p, 16);
			return Value(x);
		}
		case VT::Color: {
			Color x;
			std::memcpy(&x, p, 16);
			return Value(x);
		}
		case VT::Rid: {
			Rid x;
			std::memcpy(&x.id, p, 8);
			return Value(x);
		}
		case VT::Object: {
			Object *o = live_object(*static_cast<void *const *>(p));
			return Value(ObjectRef{ o ? o->id : 0 });
		}
		case VT::Callable:
			return Value(Callable{ *static_cast<const std::shared_ptr<CallableData> *>(p) });
		case VT::Signal: {
			Signal s;
			std::memcpy(&s.object, p, 8);
			s.name = name_utf8(static_cast<const char *>(p) + 8);
			return Value(s);
		}
		case VT::Array: {
			Array a;
			if (const ArrayData *d = *static_cast<ArrayData *const *>(p))
				for (const VariantSlot &s : d->items)
					a.items.push_back(slot_to_value(&s));
			return Value(std::move(a));
		}
		case VT::Dictionary: {
			Dictionary out;
			if (const DictData *d = *static_cast<DictData *const *>(p))
				for (auto &[k, v] : d->items)
					out.items.emplace_back(slot_to_value(&k), slot_to_value(v.get()));
			return Value(std::move(out));
		}
		case VT::PackedByteArray:
			return Value(read_packed<PackedByteArray, uint8_t>(p));
		case VT::PackedInt32Array:
			return Value(read_packed<PackedInt32Array, int32_t>(p));
		case VT::PackedInt64Array:
			return Value(read_packed<PackedInt64Array, int64_t>(p));
		case VT::PackedFloat32Array:
			return Value(read_packed<PackedFloat32Array, float>(p));
		case VT::PackedFloat64Array:
			return Value(read_packed<PackedFloat64Array, double>(p));
		case VT::PackedVector2Array:
			return Value(read_packed<PackedVector2Array, Vector2>(p));
		case VT::PackedColorArray:
			return Value(read_packed<PackedColorArray, Color>(p));
		case VT::PackedVector3Array:
		case VT::PackedVector4Array: {
			Opaque o{ t, {} };
			size_t n = t == VT::PackedVector3Array ? 12 : 16;
			auto *s = static_cast<const PackedStorage<unsigned char> *>(p);
			if (s->vec) {
				size_t count = t == VT::PackedVector3Array ?
						static_cast<const PackedStorage<Vector3> *>(p)->vec->size() :
						static_cast<const PackedStorage<Color> *>(p)->vec->size();
				const void *data = t == VT::PackedVector3Array ?
						static_cast<const void *>(static_cast<const PackedStorage<Vector3> *>(p)->vec->data()) :
						static_cast<const void *>(static_cast<const PackedStorage<Color> *>(p)->vec->data());
				o.bytes.resize(count * n);
				std::memcpy(o.bytes.data(), data, o.bytes.size());
			}
			return Value(std::move(o));
		}
		case VT::PackedStringArray: {
			PackedStringArray out;
			auto *s = static_cast<const PackedStorage<StringCell> *>(p);
			if (s->vec)
				for (const StringCell &c : *s->vec)
					out.items.push_back(string_utf8(&c.p));
			return Value(std::move(out));
		}
		default:
			if (opaque_pod(t)) {
				Opaque o{ t, std::vector<uint8_t>(type_size(t)) };
				std::memcpy(o.bytes.data(), p, type_size(t));
				return Value(std::move(o));
			}
			return Value();
	}
}

void value_to_slot(const Value &v, void *slot) {
	std::memset(slot, 0, sizeof(VariantSlot));
	VariantSlot *s = as_slot(slot);
	s->type = static_cast<uint32_t>(v.type());
	if (v.type() == VT::Object) {
		Object *o = live_object_by_id(v.as_object());
		ObjectId id = o ? o->id : 0;
		std::memcpy(s->data, &o, 8);
		std::memcpy(s->data + 8, &id, 8);
		return;
	}
	if (heap_in_variant(v.type())) {
		alignas(8) unsigned char tmp[64];
		value_to_type(v, v.type(), tmp);
		heap_store(s->data, v.type(), tmp);
		return;
	}
	value_to_type(v, v.type(), s->data);
}

Value slot_to_value(const void *slot) {
	const VariantSlot *s = as_slot(slot);
	if (s->vtype() == VT::Object) {
		Object *o = live_object_by_id(slot_object_id(s));
		return Value(ObjectRef{ o ? o->id : 0 });
	}
	if (heap_in_variant(s->vtype()))
		return type_to_value(s->vtype(), heap_ptr(s->data));
	return type_to_value(s->vtype(), s->data);
}

bool slot_equal(const VariantSlot &a, const VariantSlot &b) {
	return slot_to_value(&a) == slot_to_value(&b);
}

// --- conversion rules ----------------------------------------------------------------

static bool is_packed(VT t) {
	return t >= VT::PackedByteArray && t <= VT::PackedVector4Array;
}

bool can_convert_strict(VT from, VT to) {
	if (from == to)
		return true;
	if (to == VT::Nil)
		return true;
	switch (to) {
		case VT::Bool:
			return from == VT::Int || from == VT::Float;
		case VT::Int:
			return from == VT::Bool || from == VT::Float;
		case VT::Float:
			return from == VT::Bool || from == VT::Int;
		case VT::String:
			return from == VT::StringName || from == VT::NodePath;
		case VT::StringName:
			return from == VT::String || from == VT::NodePath;
		case VT::NodePath:
			return from == VT::String || from == VT::StringName;
		case VT::Vector2:
			return from == VT::Vector2i;
		case VT::Vector2i:
			return from == VT::Vector2;
		case VT::Rect2:
			return from == VT::Rect2i;
		case VT::Rect2i:
			return from == VT::Rect2;
		case VT::Vector3:
			return from == VT::Vector3i;
		case VT::Vector3i:
			return from == VT::Vector3;
		case VT::Vector4:
			return from == VT::Vector4i;
		case VT::Vector4i:
			return from == VT::Vector4;
		case VT::Transform2D:
			return from == VT::Transform3D;
		case VT::Quaternion:
			return from == VT::Basis;
		case VT::Basis:
			return from == VT::Quaternion;
		case VT::Transform3D:
			return from == VT::Transform2D || from == VT::Quaternion || from == VT::Basis || from == VT::Projection;
		case VT::Projection:
			return from == VT::Transform3D;
		case VT::Color:
			return from == VT::String || from == VT::StringName || from == VT::Int;
		case VT::Rid:
			return from == VT::Object;
		case VT::Object:
			return from == VT::Nil;
		case VT::Array:
			return is_packed(from);
		default:
			return is_packed(to) && from == VT::Array;
	}
}

bool can_convert(VT from, VT to) {
	if (can_convert_strict(from, to))
		return true;
	switch (to) {
		case VT::Bool:
		case VT::Int:
		case VT::Float:
			return from == VT::String || from == VT::Bool || from == VT::Int || from == VT::Float;
		case VT::String:
			return true; // everything has a text form
		case VT::Callable:
		case VT::Signal:
			return from == VT::Nil;
		default:
			return false;
	}
}

Value default_value(VT t) {
	switch (t) {
		case VT::Bool:
			return Value(false);
		case VT::Int:
			return Value(int64_t(0));
		case VT::Float:
			return Value(0.0);
		case VT::String:
			return Value(std::string());
		case VT::Vector2:
			return Value(Vector2{});
		case VT::Vector2i:
			return Value(Vector2i{});
		case VT::Vector3:
			return Value(Vector3{});
		case VT::Rect2:
			return Value(Rect2{});
		case VT::Rect2i:
			return Value(Rect2i{});
		case VT::Color:
			return Value(Color{ 0, 0, 0, 1 });
		case VT::StringName:
			return Value(StringName{});
		case VT::NodePath:
			return Value(NodePath{});
		case VT::Rid:
			return Value(Rid{});
		case VT::Object:
			return Value(ObjectRef{});
		case VT::Callable:
			return Value(Callable{});
		case VT::Signal:
			return Value(Signal{});
		case VT::Dictionary:
			return Value(Dictionary{});
		case VT::Array:
			return Value(Array{});
		case VT::PackedByteArray:
			return Value(PackedByteArray{});
		case VT::PackedInt32Array:
			return Value(PackedInt32Array{});
		case VT::PackedInt64Array:
			return Value(PackedInt64Array{});
		case VT::PackedFloat32Array:
			return Value(PackedFloat32Array{});
		case VT::PackedFloat64Array:
			return Value(PackedFloat64Array{});
		case VT::PackedStringArray:
			return Value(PackedStringArray{});
		case VT::PackedVector2Array:
			return Value(PackedVector2Array{});
		case VT::PackedColorArray:
			return Value(PackedColorArray{});
		case VT::PackedVector3Array:
		case VT::PackedVector4Array:
			return Value(Opaque{ t, {} });
		default:
			if (opaque_pod(t)) {
				alignas(8) unsigned char tmp[64];
				type_init_default(t, tmp);
				return type_to_value(t, tmp);
			}
			return Value();
	}
}

bool booleanize(const Value &v) {
	switch (v.type()) {
		case VT::Nil:
			return false;
		case VT::Bool:
			return v.as_bool();
		case VT::Int:
			return v.as_int() != 0;
		case VT::Float:
			return v.as_float() != 0.0;
		case VT::String:
			return !v.as_string().empty();
		case VT::StringName:
			return !v.as<StringName>().name.empty();
		case VT::NodePath:
			return !v.as<NodePath>().path.empty();
		case VT::Object:
			return live_object_by_id(v.as_object()) != nullptr;
		case VT::Array:
			return !v.as<Array>().items.empty();
		case VT::Dictionary:
			return !v.as<Dictionary>().items.empty();
		case VT::Callable:
			return !v.as<Callable>().is_null();
		case VT::Rid:
			return v.as<Rid>().id != 0;
		default:
			return !(v == default_value(v.type()));
	}
}

template <class T>
struct IsPacked : std::false_type {};
template <class T, int N>
struct IsPacked<Packed<T, N>> : std::true_type {};

static Array array_of(const Value &v) {
	Array a;
	std::visit(
			[&](const auto &x) {
				using T = std::decay_t<decltype(x)>;
				if constexpr (IsPacked<T>::value)
					for (const auto &e : x.items)
						a.items.push_back(Value(e));
			},
			v.v);
	return a;
}

template <class P>
static std::optional<Value> packed_from_array(const Array &a, VT elem) {
	P out;
	for (const Value &e : a.items) {
		std::optional<Value> c = convert(e, elem);
		if (!c)
			return std::nullopt;
		using E = typename decltype(out.items)::value_type;
		if constexpr (std::is_same_v<E, std::string>)
			out.items.push_back(c->as_string());
		else if constexpr (std::is_same_v<E, Vector2>)
			out.items.push_back(c->as<Vector2>());
		else if constexpr (std::is_same_v<E, Color>)
			out.items.push_back(c->as<Color>());
		else if constexpr (std::is_floating_point_v<E>)
			out.items.push_back(static_cast<E>(c->as_float()));
		else
			out.items.push_back(static_cast<E>(c->as_int()));
	}
	return Value(std::move(out));
}

std::optional<Value> convert(const Value &v, VT to) {
	VT from = v.type();
	if (from == to)
		return v;
	if (to == VT::Nil)
		return Value();
	if (!can_convert(from, to))
		return std::nullopt;
	switch (to) {
		case VT::Bool:
			if (from == VT::String)
				return Value(v.as_string() == "true" || (std::atoll(v.as_string().c_str()) != 0));
			return Value(booleanize(v));
		case VT::Int:
			if (from == VT::Bool)
				return Value(int64_t(v.as_bool()));
			if (from == VT::Float) {
				double d = v.as_float();
				if (std::isnan(d))
					return Value(int64_t(0));
				if (d >= 9.2233720368547758e18)
					return Value(std::numeric_limits<int64_t>::max());
				if (d <= -9.2233720368547758e18)
					return Value(std::numeric_limits<int64_t>::min());
				return Value(int64_t(d));
			}
			if (from == VT::String)
				return Value(int64_t(std::atoll(v.as_string().c_str())));
			break;
		case VT::Float:
			if (from == VT::Bool)
				return Value(v.as_bool() ? 1.0 : 0.0);
			if (from == VT::Int)
				return Value(double(v.as_int()));
			if (from == VT::String)
				return Value(std::atof(v.as_string().c_str()));
			break;
		case VT::String:
			return Value(v.to_string());
		case VT::StringName:
			if (from == VT::String)
				return Value(StringName{ v.as_string() });
			if (from == VT::NodePath)
				return Value(StringName{ v.as<NodePath>().path });
			break;
		case VT::NodePath:
			if (from == VT::String)
				return Value(NodePath{ v.as_string() });
			if (from == VT::StringName)
				return Value(NodePath{ v.as<StringName>().name });
			break;
		case VT::Vector2:
			if (from == VT::Vector2i)
				return Value(Vector2{ float(v.as<Vector2i>().x), float(v.as<Vector2i>().y) });
			break;
		case VT::Vector2i:
			if (from == VT::Vector2)
				return Value(Vector2i{ int32_t(v.as<Vector2>().x), int32_t(v.as<Vector2>().y) });
			break;
		case VT::Rect2:
			if (from == VT::Rect2i) {
				const Rect2i &r = v.as<Rect2i>();
				return Value(
						Rect2{ { float(r.position.x), float(r.position.y) }, { float(r.size.x), float(r.size.y) } });
			}
			break;
		case VT::Rect2i:
			if (from == VT::Rect2) {
				const Rect2 &r = v.as<Rect2>();
				return Value(Rect2i{
						{ int32_t(r.position.x), int32_t(r.position.y) }, { int32_t(r.size.x), int32_t(r.size.y) } });
			}
			break;
		case VT::Color:
			if (from == VT::Int) {
				auto h = static_cast<uint32_t>(v.as_int()); // 0xRRGGBBAA
				return Value(Color{ ((h >> 24) & 255) / 255.0f, ((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f,
						(h & 255) / 255.0f });
			}
			break; // named and "#rrggbb" colours are not modelled
		case VT::Rid:
			break; // an object's RID is not modelled
		case VT::Object:
			return Value(ObjectRef{});
		case VT::Callable:
			return Value(Callable{});
		case VT::Signal:
			return Value(Signal{});
		case VT::Array:
			return Value(array_of(v));
		case VT::PackedByteArray:
			return packed_from_array<PackedByteArray>(v.as<Array>(), VT::Int);
		case VT::PackedInt32Array:
			return packed_from_array<PackedInt32Array>(v.as<Array>(), VT::Int);
		case VT::PackedInt64Array:
			return packed_from_array<PackedInt64Array>(v.as<Array>(), VT::Int);
		case VT::PackedFloat32Array:
			return packed_from_array<PackedFloat32Array>(v.as<Array>(), VT::Float);
		case VT::PackedFloat64Array:
			return packed_from_array<PackedFloat64Array>(v.as<Array>(), VT::Float);
		case VT::PackedStringArray:
			return packed_from_array<PackedStringArray>(v.as<Array>(), VT::String);
		case VT::PackedVector2Array:
			return packed_from_array<PackedVector2Array>(v.as<Array>(), VT::Vector2);
		case VT::PackedColorArray:
			return packed_from_array<PackedColorArray>(v.as<Array>(), VT::Color);
		default:
			break;
	}
	return std::nullopt;
}

SlotArguments::SlotArguments(const std::vector<Value> &args) : slots(args.size()) {
	pointers.reserve(args.size());
	for (size_t i = 0; i < args.size(); ++i) {
		slot_destroy(&slots[i]);
		value_to_slot(args[i], &slots[i]);
		pointers.push_back(&slots[i]);
	}
}

} // namespace standin::rt
