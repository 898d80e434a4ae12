// Pointer calls of builtin methods (variant_get_ptr_builtin_method): a few methods of
// String, Array, Dictionary, packed arrays and Callable, looked up by name and the hash
// of the data. A method of the data without an entry here answers null.
#include <cstring>
#include <string>

#include "callable.h"
#include "engine_impl.h"
#include "text.h"

namespace standin {

using namespace rt;
using VT = VariantType;

namespace {

using Fn = GDExtensionPtrBuiltInMethod;

// Pairs a type and method name with its pointer-call function; builtin_method scans the table
// linearly.
struct Entry {
	VT type;
	const char *name;
	Fn fn;
};

// Results are written with memcpy, so the result buffer needs no particular alignment; put_bool
// writes a single byte, 0 or 1.
void put_int(void *p_r, int64_t p_v) {
	std::memcpy(p_r, &p_v, sizeof p_v);
}
void put_bool(void *p_r, bool p_v) {
	*static_cast<uint8_t *>(p_r) = p_v ? 1 : 0;
}
int64_t get_int(const void *p_p) {
	int64_t v;
	std::memcpy(&v, p_p, sizeof v);
	return v;
}

// The base is a slot holding an ArrayData pointer; a null slot counts as an empty array and is
// given a fresh ArrayData on first use, so even a read such as size allocates. dict does the same
// for DictData.
ArrayData *array(void *p_p) {
	ArrayData *&a = *static_cast<ArrayData **>(p_p);
	if (!a) {
		a = new ArrayData();
	}
	return a;
}
DictData *dict(void *p_p) {
	DictData *&d = *static_cast<DictData **>(p_p);
	if (!d) {
		d = new DictData();
	}
	return d;
}

// Every function receives base, argument array, result buffer and argument count; the count is
// ignored and arguments are read by position.
const Entry K_ENTRIES[] = {
	{ VT::STRING, "length",
			[](void *p_b, const void *const *, void *p_r, int) { put_int(p_r, int64_t(string_text(p_b).size())); } },
	{ VT::STRING, "is_empty",
			[](void *p_b, const void *const *, void *p_r, int) { put_bool(p_r, string_text(p_b).empty()); } },

	{ VT::ARRAY, "size",
			[](void *p_b, const void *const *, void *p_r, int) { put_int(p_r, int64_t(array(p_b)->items.size())); } },
	{ VT::ARRAY, "is_empty",
			[](void *p_b, const void *const *, void *p_r, int) { put_bool(p_r, array(p_b)->items.empty()); } },
	{ VT::ARRAY, "clear", [](void *p_b, const void *const *, void *, int) { array(p_b)->items.clear(); } },
	{ VT::ARRAY, "append",
			[](void *p_b, const void *const *p_a, void *, int) {
				// Copies the argument's VariantSlot into the array; push_back below does the same.
				array(p_b)->items.push_back(*static_cast<const VariantSlot *>(p_a[0]));
			} },
	{ VT::ARRAY, "push_back",
			[](void *p_b, const void *const *p_a, void *, int) {
				array(p_b)->items.push_back(*static_cast<const VariantSlot *>(p_a[0]));
			} },
	{ VT::ARRAY, "resize",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				// A negative size leaves the array as it is and writes 31; otherwise the array
				// grows or shrinks to n and 0 is written.
				int64_t n = get_int(p_a[0]);
				if (n >= 0) {
					array(p_b)->items.resize(size_t(n));
				}
				put_int(p_r, n >= 0 ? 0 : 31); // OK or ERR_INVALID_PARAMETER
			} },

	{ VT::DICTIONARY, "size",
			[](void *p_b, const void *const *, void *p_r, int) { put_int(p_r, int64_t(dict(p_b)->items.size())); } },
	{ VT::DICTIONARY, "is_empty",
			[](void *p_b, const void *const *, void *p_r, int) { put_bool(p_r, dict(p_b)->items.empty()); } },
	{ VT::DICTIONARY, "clear", [](void *p_b, const void *const *, void *, int) { dict(p_b)->items.clear(); } },
	{ VT::DICTIONARY, "has",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				// Looks the argument up by key with DictData::find.
				put_bool(p_r, dict(p_b)->find(*static_cast<const VariantSlot *>(p_a[0])) != nullptr);
			} },
	{ VT::DICTIONARY, "keys",
			[](void *p_b, const void *const *, void *p_r, int) {
				// A new array receives the keys in the dictionary's insertion order; whatever
				// array the result buffer held is destroyed with type_destroy before the pointer
				// is replaced.
				auto *keys = new ArrayData();
				for (auto &kv : dict(p_b)->items) {
					keys->items.push_back(kv.first);
				}
				type_destroy(VT::ARRAY, p_r);
				*static_cast<ArrayData **>(p_r) = keys;
			} },

	{ VT::PACKED_STRING_ARRAY, "size",
			[](void *p_b, const void *const *, void *p_r, int) {
				put_int(p_r, int64_t(packed_vec<StringCell>(p_b).size()));
			} },
	{ VT::PACKED_STRING_ARRAY, "is_empty",
			[](void *p_b, const void *const *, void *p_r, int) {
				put_bool(p_r, packed_vec<StringCell>(p_b).empty());
			} },
	{ VT::PACKED_STRING_ARRAY, "clear",
			[](void *p_b, const void *const *, void *, int) { packed_vec<StringCell>(p_b).clear(); } },
	{ VT::PACKED_STRING_ARRAY, "append",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				// An empty cell is added first and the argument string is then copied into its
				// pointer field.
				auto &v = packed_vec<StringCell>(p_b);
				v.emplace_back();
				string_copy(&v.back().p, p_a[0]);
				put_bool(p_r, false); // "true if an error occurred"
			} },
	{ VT::PACKED_STRING_ARRAY, "push_back",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				auto &v = packed_vec<StringCell>(p_b);
				v.emplace_back();
				string_copy(&v.back().p, p_a[0]);
				put_bool(p_r, false);
			} },
	{ VT::PACKED_STRING_ARRAY, "resize",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				int64_t n = get_int(p_a[0]);
				if (n >= 0) {
					packed_vec<StringCell>(p_b).resize(size_t(n));
				}
				put_int(p_r, n >= 0 ? 0 : 31);
			} },

	{ VT::PACKED_BYTE_ARRAY, "size",
			[](void *p_b, const void *const *, void *p_r, int) {
				put_int(p_r, int64_t(packed_vec<uint8_t>(p_b).size()));
			} },
	{ VT::PACKED_BYTE_ARRAY, "is_empty",
			[](void *p_b, const void *const *, void *p_r, int) { put_bool(p_r, packed_vec<uint8_t>(p_b).empty()); } },
	{ VT::PACKED_BYTE_ARRAY, "clear",
			[](void *p_b, const void *const *, void *, int) { packed_vec<uint8_t>(p_b).clear(); } },
	{ VT::PACKED_BYTE_ARRAY, "resize",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				int64_t n = get_int(p_a[0]);
				if (n >= 0) {
					packed_vec<uint8_t>(p_b).resize(size_t(n));
				}
				put_int(p_r, n >= 0 ? 0 : 31);
			} },

	{ VT::PACKED_VECTOR2_ARRAY, "resize",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				int64_t n = get_int(p_a[0]);
				if (n >= 0) {
					packed_vec<Vector2>(p_b).resize(size_t(n));
				}
				put_int(p_r, n >= 0 ? 0 : 31);
			} },
	{ VT::PACKED_COLOR_ARRAY, "resize",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				int64_t n = get_int(p_a[0]);
				if (n >= 0) {
					packed_vec<Color>(p_b).resize(size_t(n));
				}
				put_int(p_r, n >= 0 ? 0 : 31);
			} },

	{ VT::CALLABLE, "is_valid",
			[](void *p_b, const void *const *, void *p_r, int) {
				// The Callable copy shares the stored callable; BOUND layers are unwrapped down to
				// the callable they wrap.
				const Callable c{ *static_cast<const std::shared_ptr<CallableData> *>(p_b) };
				const CallableData *d = c.data.get();
				while (d && d->kind == CallableData::Kind::BOUND) {
					d = d->inner.get();
				}
				// A custom callable is valid when it has no is_valid_func or that function returns
				// true; a method callable is valid while its target object is still live in the
				// current engine.
				bool valid = d &&
						(d->kind == CallableData::Kind::CUSTOM ?
										(!d->custom.is_valid_func ||
												d->custom.is_valid_func(d->custom.callable_userdata)) :
										current_engine()->get(d->object) != nullptr);
				put_bool(p_r, valid);
			} },
	{ VT::CALLABLE, "get_object_id",
			[](void *p_b, const void *const *, void *p_r, int) {
				put_int(p_r, int64_t(Callable{ *static_cast<const std::shared_ptr<CallableData> *>(p_b) }.object()));
			} },
	{ VT::CALLABLE, "bindv",
			[](void *p_b, const void *const *p_a, void *p_r, int) {
				// A null ArrayData argument binds nothing; each slot is converted to a Value and
				// the bound callable is stored in the result.
				const Callable c{ *static_cast<const std::shared_ptr<CallableData> *>(p_b) };
				std::vector<Value> binds;
				if (const ArrayData *a = *static_cast<ArrayData *const *>(p_a[0])) {
					for (const VariantSlot &item : a->items) {
						binds.push_back(slot_to_value(&item));
					}
				}
				*static_cast<std::shared_ptr<CallableData> *>(p_r) = c.bind(std::move(binds)).data;
			} },
	{ VT::CALLABLE, "get_method",
			[](void *p_b, const void *const *, void *p_r, int) {
				name_destroy(p_r); // the result buffer holds a name already: it is assigned
				name_init(p_r, Callable{ *static_cast<const std::shared_ptr<CallableData> *>(p_b) }.method_name());
			} },
};

} // namespace

// Only the exact data hash is accepted (compat hashes are not checked here); a method that the
// data knows but that has no table entry also gives null.
GDExtensionPtrBuiltInMethod builtin_method(VariantType p_type, const std::string &p_name, int64_t p_hash) {
	const ApiBuiltinMethod *m = api_builtin_method(variant_type_name(p_type), p_name);
	if (!m || int64_t(m->hash) != p_hash) {
		return nullptr;
	}
	for (const Entry &e : K_ENTRIES) {
		if (e.type == p_type && p_name == e.name) {
			return e.fn;
		}
	}
	return nullptr;
}

} // namespace standin
