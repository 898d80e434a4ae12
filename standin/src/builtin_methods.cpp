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

struct Entry {
	VT type;
	const char *name;
	Fn fn;
};

void put_int(void *r, int64_t v) {
	std::memcpy(r, &v, sizeof v);
}
void put_bool(void *r, bool v) {
	*static_cast<uint8_t *>(r) = v ? 1 : 0;
}
int64_t get_int(const void *p) {
	int64_t v;
	std::memcpy(&v, p, sizeof v);
	return v;
}

ArrayData *array(void *p) {
	ArrayData *&a = *static_cast<ArrayData **>(p);
	if (!a)
		a = new ArrayData();
	return a;
}
DictData *dict(void *p) {
	DictData *&d = *static_cast<DictData **>(p);
	if (!d)
		d = new DictData();
	return d;
}

const Entry kEntries[] = {
	{ VT::String, "length",
			[](void *b, const void *const *, void *r, int) { put_int(r, int64_t(string_text(b).size())); } },
	{ VT::String, "is_empty", [](void *b, const void *const *, void *r, int) { put_bool(r, string_text(b).empty()); } },

	{ VT::Array, "size",
			[](void *b, const void *const *, void *r, int) { put_int(r, int64_t(array(b)->items.size())); } },
	{ VT::Array, "is_empty", [](void *b, const void *const *, void *r, int) { put_bool(r, array(b)->items.empty()); } },
	{ VT::Array, "clear", [](void *b, const void *const *, void *, int) { array(b)->items.clear(); } },
	{ VT::Array, "append",
			[](void *b, const void *const *a, void *, int) {
				array(b)->items.push_back(*static_cast<const VariantSlot *>(a[0]));
			} },
	{ VT::Array, "push_back",
			[](void *b, const void *const *a, void *, int) {
				array(b)->items.push_back(*static_cast<const VariantSlot *>(a[0]));
			} },
	{ VT::Array, "resize",
			[](void *b, const void *const *a, void *r, int) {
				int64_t n = get_int(a[0]);
				if (n >= 0)
					array(b)->items.resize(size_t(n));
				put_int(r, n >= 0 ? 0 : 31); // OK or ERR_INVALID_PARAMETER
			} },

	{ VT::Dictionary, "size",
			[](void *b, const void *const *, void *r, int) { put_int(r, int64_t(dict(b)->items.size())); } },
	{ VT::Dictionary, "is_empty",
			[](void *b, const void *const *, void *r, int) { put_bool(r, dict(b)->items.empty()); } },
	{ VT::Dictionary, "clear", [](void *b, const void *const *, void *, int) { dict(b)->items.clear(); } },
	{ VT::Dictionary, "has",
			[](void *b, const void *const *a, void *r, int) {
				put_bool(r, dict(b)->find(*static_cast<const VariantSlot *>(a[0])) != nullptr);
			} },
	{ VT::Dictionary, "keys",
			[](void *b, const void *const *, void *r, int) {
				auto *keys = new ArrayData();
				for (auto &kv : dict(b)->items)
					keys->items.push_back(kv.first);
				type_destroy(VT::Array, r);
				*static_cast<ArrayData **>(r) = keys;
			} },

	{ VT::PackedStringArray, "size",
			[](void *b, const void *const *, void *r, int) { put_int(r, int64_t(packed_vec<StringCell>(b).size())); } },
	{ VT::PackedStringArray, "is_empty",
			[](void *b, const void *const *, void *r, int) { put_bool(r, packed_vec<StringCell>(b).empty()); } },
	{ VT::PackedStringArray, "clear",
			[](void *b, const void *const *, void *, int) { packed_vec<StringCell>(b).clear(); } },
	{ VT::PackedStringArray, "append",
			[](void *b, const void *const *a, void *r, int) {
				auto &v = packed_vec<StringCell>(b);
				v.emplace_back();
				string_copy(&v.back().p, a[0]);
				put_bool(r, false); // "true if an error occurred"
			} },
	{ VT::PackedStringArray, "push_back",
			[](void *b, const void *const *a, void *r, int) {
				auto &v = packed_vec<StringCell>(b);
				v.emplace_back();
				string_copy(&v.back().p, a[0]);
				put_bool(r, false);
			} },
	{ VT::PackedStringArray, "resize",
			[](void *b, const void *const *a, void *r, int) {
				int64_t n = get_int(a[0]);
				if (n >= 0)
					packed_vec<StringCell>(b).resize(size_t(n));
				put_int(r, n >= 0 ? 0 : 31);
			} },

	{ VT::PackedByteArray, "size",
			[](void *b, const void *const *, void *r, int) { put_int(r, int64_t(packed_vec<uint8_t>(b).size())); } },
	{ VT::PackedByteArray, "is_empty",
			[](void *b, const void *const *, void *r, int) { put_bool(r, packed_vec<uint8_t>(b).empty()); } },
	{ VT::PackedByteArray, "clear", [](void *b, const void *const *, void *, int) { packed_vec<uint8_t>(b).clear(); } },
	{ VT::PackedByteArray, "resize",
			[](void *b, const void *const *a, void *r, int) {
				int64_t n = get_int(a[0]);
				if (n >= 0)
					packed_vec<uint8_t>(b).resize(size_t(n));
				put_int(r, n >= 0 ? 0 : 31);
			} },

	{ VT::Callable, "is_valid",
			[](void *b, const void *const *, void *r, int) {
				const Callable c{ *static_cast<const std::shared_ptr<CallableData> *>(b) };
				const CallableData *d = c.data.get();
				while (d && d->kind == CallableData::Kind::Bound)
					d = d->inner.get();
				bool valid = d &&
						(d->kind == CallableData::Kind::Custom ?
										(!d->custom.is_valid_func ||
												d->custom.is_valid_func(d->custom.callable_userdata)) :
										current_engine()->get(d->object) != nullptr);
				put_bool(r, valid);
			} },
	{ VT::Callable, "get_object_id",
			[](void *b, const void *const *, void *r, int) {
				put_int(r, int64_t(Callable{ *static_cast<const std::shared_ptr<CallableData> *>(b) }.object()));
			} },
	{ VT::Callable, "get_method",
			[](void *b, const void *const *, void *r, int) {
				name_init(r, Callable{ *static_cast<const std::shared_ptr<CallableData> *>(b) }.method_name());
			} },
};

} // namespace

GDExtensionPtrBuiltInMethod builtin_method(VariantType type, const std::string &name, int64_t hash) {
	const ApiBuiltinMethod *m = api_builtin_method(variant_type_name(type), name);
	if (!m || int64_t(m->hash) != hash)
		return nullptr;
	for (const Entry &e : kEntries)
		if (e.type == type && name == e.name)
			return e.fn;
	return nullptr;
}

} // namespace standin
