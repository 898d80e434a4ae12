/*
 * Gives the Value type its runtime behaviour: type tags and names, equality, dictionary lookup and
 * a text form. Value wraps a std::variant, and the alternative it holds decides both type() and
 * to_string(). An Opaque alternative carries its own VariantType, so it reports that tag rather
 * than a fixed one. Callables are shared CallableData nodes, and bind() wraps an existing node in
 * a BOUND node, so object(), method_name() and is_custom() walk down the BOUND chain to the METHOD
 * or CUSTOM node at its bottom. Dictionary keeps a list of key/value pairs that is searched
 * linearly.
 */
#include "standin/value.h"

#include <cstdio>
#include <sstream>

#include "callable.h"

namespace standin {

// Indexed by the numeric VariantType value, so its order must match the enum's order; it holds 39
// names, from Nil to PackedVector4Array.
static const char *const K_TYPE_NAMES[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2",
	"Rect2i", "Vector3", "Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis",
	"Transform3D", "Projection", "Color", "StringName", "NodePath", "RID", "Object", "Callable", "Signal", "Dictionary",
	"Array", "PackedByteArray", "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array",
	"PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray", "PackedVector4Array" };

// Any tag value of 39 or more yields "?" instead of indexing past the table.
const char *variant_type_name(VariantType p_t) {
	auto i = static_cast<uint32_t>(p_t);
	return i < std::size(K_TYPE_NAMES) ? K_TYPE_NAMES[i] : "?";
}

// Only CUSTOM nodes own userdata, and free_func is optional; a null free_func leaves the userdata
// alone. A BOUND node's inner shared_ptr is released by the member destructors, which may free the
// rest of the chain.
CallableData::~CallableData() {
	if (kind == Kind::CUSTOM && custom.free_func) {
		custom.free_func(custom.callable_userdata);
	}
}

// Each call builds a fresh METHOD node; two callables made for the same object and name are
// distinct nodes, yet they compare equal through same_callable.
Callable Callable::method(ObjectId p_object, std::string p_name) {
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::METHOD;
	d->object = p_object;
	d->method = std::move(p_name);
	return Callable{ d };
}

// Leaves this callable untouched: the new BOUND node shares the current node as inner and stores
// the extra arguments, so inner is null when this callable is empty.
Callable Callable::bind(std::vector<Value> p_args) const {
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::BOUND;
	d->inner = data;
	d->binds = std::move(p_args);
	return Callable{ d };
}

// Skips every BOUND wrapper to reach the node that names the target; a chain that ends in null is
// not custom.
bool Callable::is_custom() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::BOUND) {
		d = d->inner.get();
	}
	return d && d->kind == CallableData::Kind::CUSTOM;
}

// Returns the object field of the innermost non-BOUND node, whatever its kind; a null chain gives
// 0.
ObjectId Callable::object() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::BOUND) {
		d = d->inner.get();
	}
	return d ? d->object : 0;
}

// Only a METHOD node has a name, so CUSTOM nodes and null chains give an empty string.
std::string Callable::method_name() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::BOUND) {
		d = d->inner.get();
	}
	return d && d->kind == CallableData::Kind::METHOD ? d->method : std::string();
}

std::vector<Value> Callable::bound_arguments() const {
	// Inner binds come last: bind(a).bind(b) called with x gives (x, b, a).
	std::vector<Value> out;
	// Stops at the first non-BOUND node, so a plain METHOD or CUSTOM callable returns an empty
	// list.
	for (const CallableData *d = data.get(); d && d->kind == CallableData::Kind::BOUND; d = d->inner.get()) {
		out.insert(out.end(), d->binds.begin(), d->binds.end());
	}
	return out;
}

// Compares structurally. Identical pointers, two nulls included, match at once; otherwise both
// nodes must exist and share a kind.
static bool same_callable(const CallableData *p_a, const CallableData *p_b) {
	if (p_a == p_b) {
		return true;
	}
	if (!p_a || !p_b || p_a->kind != p_b->kind) {
		return false;
	}
	switch (p_a->kind) {
		case CallableData::Kind::METHOD:
			return p_a->object == p_b->object && p_a->method == p_b->method;
		case CallableData::Kind::CUSTOM:
			// CUSTOM nodes defer to equal_func only when both hold the same non-null function;
			// otherwise they match only when their userdata pointers are identical.
			if (p_a->custom.equal_func && p_a->custom.equal_func == p_b->custom.equal_func) {
				return p_a->custom.equal_func(p_a->custom.callable_userdata, p_b->custom.callable_userdata);
			}
			return p_a->custom.callable_userdata == p_b->custom.callable_userdata;
		case CallableData::Kind::BOUND:
			// BOUND nodes need equal arguments at this level and inner chains that compare equal
			// recursively, so bind(a).bind(b) differs from bind(b).bind(a) whenever a and b
			// differ.
			return p_a->binds == p_b->binds && same_callable(p_a->inner.get(), p_b->inner.get());
	}
	// Reached only for a kind value outside the three handled cases.
	return false;
}

bool Callable::operator==(const Callable &p_o) const {
	return same_callable(data.get(), p_o.data.get());
}

bool Array::operator==(const Array &p_o) const {
	return items == p_o.items;
}
bool Dictionary::operator==(const Dictionary &p_o) const {
	return items == p_o.items;
}
// Scans linearly with Value equality and returns the first matching key's value, or nullptr on a
// miss. The pointer stays valid only while items is neither reallocated nor destroyed.
const Value *Dictionary::find(const Value &p_key) const {
	for (auto &[k, v] : items) {
		if (k == p_key) {
			return &v;
		}
	}
	return nullptr;
}

// Maps each variant alternative to its tag. Types without a field-wise struct, such as Vector4 or
// Transform3D, travel as Opaque and report the tag they carry.
VariantType Value::type() const {
	return std::visit(
			[](const auto &p_x) -> VariantType {
				using T = std::decay_t<decltype(p_x)>;
				if constexpr (std::is_same_v<T, Nil>) {
					return VariantType::NIL;
				} else if constexpr (std::is_same_v<T, bool>) {
					return VariantType::BOOL;
				} else if constexpr (std::is_same_v<T, int64_t>) {
					return VariantType::INT;
				} else if constexpr (std::is_same_v<T, double>) {
					return VariantType::FLOAT;
				} else if constexpr (std::is_same_v<T, std::string>) {
					return VariantType::STRING;
				} else if constexpr (std::is_same_v<T, Vector2>) {
					return VariantType::VECTOR2;
				} else if constexpr (std::is_same_v<T, Vector2i>) {
					return VariantType::VECTOR2I;
				} else if constexpr (std::is_same_v<T, Rect2>) {
					return VariantType::RECT2;
				} else if constexpr (std::is_same_v<T, Rect2i>) {
					return VariantType::RECT2I;
				} else if constexpr (std::is_same_v<T, Vector3>) {
					return VariantType::VECTOR3;
				} else if constexpr (std::is_same_v<T, Color>) {
					return VariantType::COLOR;
				} else if constexpr (std::is_same_v<T, StringName>) {
					return VariantType::STRING_NAME;
				} else if constexpr (std::is_same_v<T, NodePath>) {
					return VariantType::NODE_PATH;
				} else if constexpr (std::is_same_v<T, Rid>) {
					return VariantType::RID;
				} else if constexpr (std::is_same_v<T, ObjectRef>) {
					return VariantType::OBJECT;
				} else if constexpr (std::is_same_v<T, Callable>) {
					return VariantType::CALLABLE;
				} else if constexpr (std::is_same_v<T, Signal>) {
					return VariantType::SIGNAL;
				} else if constexpr (std::is_same_v<T, Dictionary>) {
					return VariantType::DICTIONARY;
				} else if constexpr (std::is_same_v<T, Array>) {
					return VariantType::ARRAY;
				} else if constexpr (std::is_same_v<T, PackedByteArray>) {
					return VariantType::PACKED_BYTE_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedInt32Array>) {
					return VariantType::PACKED_INT32_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedInt64Array>) {
					return VariantType::PACKED_INT64_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedFloat32Array>) {
					return VariantType::PACKED_FLOAT32_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedFloat64Array>) {
					return VariantType::PACKED_FLOAT64_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedStringArray>) {
					return VariantType::PACKED_STRING_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedVector2Array>) {
					return VariantType::PACKED_VECTOR2_ARRAY;
				} else if constexpr (std::is_same_v<T, PackedColorArray>) {
					return VariantType::PACKED_COLOR_ARRAY;
				} else if constexpr (std::is_same_v<T, Opaque>) {
					// The tag comes from the Opaque value itself, not from its C++ type.
					return p_x.type;
				} else {
					// Any alternative without its own branch above reports NIL.
					return VariantType::NIL;
				}
			},
			v);
}

// Compares the underlying variants, and values held in different alternatives are unequal, so int
// 1 and float 1.0 do not match.
bool Value::operator==(const Value &p_o) const {
	return v == p_o.v;
}

// Formats to six significant digits without trailing zeros: 0.5 gives "0.5", 1.0 gives "1" and
// 1234567.0 gives "1.23457e+06".
static std::string num(double p_d) {
	char buf[64];
	std::snprintf(buf, sizeof buf, "%.6g", p_d);
	return buf;
}

std::string Value::to_string() const {
	return std::visit(
			[](const auto &p_x) -> std::string {
				using T = std::decay_t<decltype(p_x)>;
				if constexpr (std::is_same_v<T, Nil>) {
					return "<null>";
				} else if constexpr (std::is_same_v<T, bool>) {
					return p_x ? "true" : "false";
				} else if constexpr (std::is_same_v<T, int64_t>) {
					return std::to_string(p_x);
				} else if constexpr (std::is_same_v<T, double>) {
					return num(p_x);
				} else if constexpr (std::is_same_v<T, std::string>) {
					return p_x;
				} else if constexpr (std::is_same_v<T, Vector2>) {
					return "(" + num(p_x.x) + ", " + num(p_x.y) + ")";
				} else if constexpr (std::is_same_v<T, Vector2i>) {
					return "(" + std::to_string(p_x.x) + ", " + std::to_string(p_x.y) + ")";
				} else if constexpr (std::is_same_v<T, Vector3>) {
					return "(" + num(p_x.x) + ", " + num(p_x.y) + ", " + num(p_x.z) + ")";
				} else if constexpr (std::is_same_v<T, Rect2>) {
					return "[P: (" + num(p_x.position.x) + ", " + num(p_x.position.y) + "), S: (" + num(p_x.size.x) +
							", " + num(p_x.size.y) + ")]";
				} else if constexpr (std::is_same_v<T, Rect2i>) {
					return "[P: (" + std::to_string(p_x.position.x) + ", " + std::to_string(p_x.position.y) +
							"), S: (" + std::to_string(p_x.size.x) + ", " + std::to_string(p_x.size.y) + ")]";
				} else if constexpr (std::is_same_v<T, Color>) {
					return "(" + num(p_x.r) + ", " + num(p_x.g) + ", " + num(p_x.b) + ", " + num(p_x.a) + ")";
				} else if constexpr (std::is_same_v<T, StringName>) {
					return p_x.name;
				} else if constexpr (std::is_same_v<T, NodePath>) {
					return p_x.path;
				} else if constexpr (std::is_same_v<T, Rid>) {
					return "RID(" + std::to_string(p_x.id) + ")";
				} else if constexpr (std::is_same_v<T, ObjectRef>) {
					// An id of zero prints as "<Object#null>".
					return p_x.id ? "<Object#" + std::to_string(p_x.id) + ">" : "<Object#null>";
				} else if constexpr (std::is_same_v<T, Callable>) {
					// A bound callable prints like the callable it wraps, because object() and
					// method_name() look through BOUND nodes; custom callables print a fixed tag.
					return p_x.is_null() ?
							"null::null" :
							(p_x.is_custom() ? "<CustomCallable>" :
											   "Object#" + std::to_string(p_x.object()) + "::" + p_x.method_name());
				} else if constexpr (std::is_same_v<T, Signal>) {
					return "Object#" + std::to_string(p_x.object) + "::[signal]" + p_x.name;
				} else if constexpr (std::is_same_v<T, Array>) {
					std::string s = "[";
					for (size_t i = 0; i < p_x.items.size(); ++i) {
						// Nested arrays recurse, so an array holding 1 and an inner array holding
						// 2 prints "[1, [2]]", and an empty array prints "[]".
						s += (i ? ", " : "") + p_x.items[i].to_string();
					}
					return s + "]";
				} else if constexpr (std::is_same_v<T, Dictionary>) {
					// An empty dictionary prints "{  }", with the two separating spaces left side
					// by side.
					std::string s = "{ ";
					for (size_t i = 0; i < p_x.items.size(); ++i) {
						s += (i ? ", " : "") + p_x.items[i].first.to_string() + ": " + p_x.items[i].second.to_string();
					}
					return s + " }";
				} else if constexpr (std::is_same_v<T, Opaque>) {
					// Opaque values print only their type name, such as "<Vector4>", never their
					// bytes.
					return std::string("<") + variant_type_name(p_x.type) + ">";
				} else {
					// Only alternatives that have an items vector can reach this branch, or it
					// would not compile. Each element is wrapped in a Value and printed through
					// this same function.
					std::string s = "[";
					for (size_t i = 0; i < p_x.items.size(); ++i) {
						s += (i ? ", " : "") + Value(p_x.items[i]).to_string();
					}
					return s + "]";
				}
			},
			v);
}

} // namespace standin
