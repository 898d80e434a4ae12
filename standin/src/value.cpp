#include "standin/value.h"

#include <cstdio>
#include <sstream>

#include "callable.h"

namespace standin {

static const char *const kTypeNames[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2",
	"Rect2i", "Vector3", "Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis",
	"Transform3D", "Projection", "Color", "StringName", "NodePath", "RID", "Object", "Callable", "Signal", "Dictionary",
	"Array", "PackedByteArray", "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array",
	"PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray", "PackedVector4Array" };

const char *variant_type_name(VariantType t) {
	auto i = static_cast<uint32_t>(t);
	return i < std::size(kTypeNames) ? kTypeNames[i] : "?";
}

CallableData::~CallableData() {
	if (kind == Kind::Custom && custom.free_func)
		custom.free_func(custom.callable_userdata);
}

Callable Callable::method(ObjectId object, std::string name) {
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::Method;
	d->object = object;
	d->method = std::move(name);
	return Callable{ d };
}

Callable Callable::bind(std::vector<Value> args) const {
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::Bound;
	d->inner = data;
	d->binds = std::move(args);
	return Callable{ d };
}

bool Callable::is_custom() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::Bound)
		d = d->inner.get();
	return d && d->kind == CallableData::Kind::Custom;
}

ObjectId Callable::object() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::Bound)
		d = d->inner.get();
	return d ? d->object : 0;
}

std::string Callable::method_name() const {
	const CallableData *d = data.get();
	while (d && d->kind == CallableData::Kind::Bound)
		d = d->inner.get();
	return d && d->kind == CallableData::Kind::Method ? d->method : std::string();
}

std::vector<Value> Callable::bound_arguments() const {
	// Inner binds come last: bind(a).bind(b) called with x gives (x, b, a).
	std::vector<Value> out;
	for (const CallableData *d = data.get(); d && d->kind == CallableData::Kind::Bound; d = d->inner.get())
		out.insert(out.end(), d->binds.begin(), d->binds.end());
	return out;
}

static bool same_callable(const CallableData *a, const CallableData *b) {
	if (a == b)
		return true;
	if (!a || !b || a->kind != b->kind)
		return false;
	switch (a->kind) {
		case CallableData::Kind::Method:
			return a->object == b->object && a->method == b->method;
		case CallableData::Kind::Custom:
			if (a->custom.equal_func && a->custom.equal_func == b->custom.equal_func)
				return a->custom.equal_func(a->custom.callable_userdata, b->custom.callable_userdata);
			return a->custom.callable_userdata == b->custom.callable_userdata;
		case CallableData::Kind::Bound:
			return a->binds == b->binds && same_callable(a->inner.get(), b->inner.get());
	}
	return false;
}

bool Callable::operator==(const Callable &o) const {
	return same_callable(data.get(), o.data.get());
}

bool Array::operator==(const Array &o) const {
	return items == o.items;
}
bool Dictionary::operator==(const Dictionary &o) const {
	return items == o.items;
}
const Value *Dictionary::find(const Value &key) const {
	for (auto &[k, v] : items)
		if (k == key)
			return &v;
	return nullptr;
}

VariantType Value::type() const {
	return std::visit(
			[](const auto &x) -> VariantType {
				using T = std::decay_t<decltype(x)>;
				if constexpr (std::is_same_v<T, Nil>)
					return VariantType::Nil;
				else if constexpr (std::is_same_v<T, bool>)
					return VariantType::Bool;
				else if constexpr (std::is_same_v<T, int64_t>)
					return VariantType::Int;
				else if constexpr (std::is_same_v<T, double>)
					return VariantType::Float;
				else if constexpr (std::is_same_v<T, std::string>)
					return VariantType::String;
				else if constexpr (std::is_same_v<T, Vector2>)
					return VariantType::Vector2;
				else if constexpr (std::is_same_v<T, Vector2i>)
					return VariantType::Vector2i;
				else if constexpr (std::is_same_v<T, Rect2>)
					return VariantType::Rect2;
				else if constexpr (std::is_same_v<T, Rect2i>)
					return VariantType::Rect2i;
				else if constexpr (std::is_same_v<T, Vector3>)
					return VariantType::Vector3;
				else if constexpr (std::is_same_v<T, Color>)
					return VariantType::Color;
				else if constexpr (std::is_same_v<T, StringName>)
					return VariantType::StringName;
				else if constexpr (std::is_same_v<T, NodePath>)
					return VariantType::NodePath;
				else if constexpr (std::is_same_v<T, Rid>)
					return VariantType::Rid;
				else if constexpr (std::is_same_v<T, ObjectRef>)
					return VariantType::Object;
				else if constexpr (std::is_same_v<T, Callable>)
					return VariantType::Callable;
				else if constexpr (std::is_same_v<T, Signal>)
					return VariantType::Signal;
				else if constexpr (std::is_same_v<T, Dictionary>)
					return VariantType::Dictionary;
				else if constexpr (std::is_same_v<T, Array>)
					return VariantType::Array;
				else if constexpr (std::is_same_v<T, PackedByteArray>)
					return VariantType::PackedByteArray;
				else if constexpr (std::is_same_v<T, PackedInt32Array>)
					return VariantType::PackedInt32Array;
				else if constexpr (std::is_same_v<T, PackedInt64Array>)
					return VariantType::PackedInt64Array;
				else if constexpr (std::is_same_v<T, PackedFloat32Array>)
					return VariantType::PackedFloat32Array;
				else if constexpr (std::is_same_v<T, PackedFloat64Array>)
					return VariantType::PackedFloat64Array;
				else if constexpr (std::is_same_v<T, PackedStringArray>)
					return VariantType::PackedStringArray;
				else if constexpr (std::is_same_v<T, PackedVector2Array>)
					return VariantType::PackedVector2Array;
				else if constexpr (std::is_same_v<T, PackedColorArray>)
					return VariantType::PackedColorArray;
				else if constexpr (std::is_same_v<T, Opaque>)
					return x.type;
				else
					return VariantType::Nil;
			},
			v);
}

bool Value::operator==(const Value &o) const {
	return v == o.v;
}

static std::string num(double d) {
	char buf[64];
	std::snprintf(buf, sizeof buf, "%.6g", d);
	return buf;
}

std::string Value::to_string() const {
	return std::visit(
			[](const auto &x) -> std::string {
				using T = std::decay_t<decltype(x)>;
				if constexpr (std::is_same_v<T, Nil>)
					return "<null>";
				else if constexpr (std::is_same_v<T, bool>)
					return x ? "true" : "false";
				else if constexpr (std::is_same_v<T, int64_t>)
					return std::to_string(x);
				else if constexpr (std::is_same_v<T, double>)
					return num(x);
				else if constexpr (std::is_same_v<T, std::string>)
					return x;
				else if constexpr (std::is_same_v<T, Vector2>)
					return "(" + num(x.x) + ", " + num(x.y) + ")";
				else if constexpr (std::is_same_v<T, Vector2i>)
					return "(" + std::to_string(x.x) + ", " + std::to_string(x.y) + ")";
				else if constexpr (std::is_same_v<T, Vector3>)
					return "(" + num(x.x) + ", " + num(x.y) + ", " + num(x.z) + ")";
				else if constexpr (std::is_same_v<T, Rect2>)
					return "[P: (" + num(x.position.x) + ", " + num(x.position.y) + "), S: (" + num(x.size.x) + ", " +
							num(x.size.y) + ")]";
				else if constexpr (std::is_same_v<T, Rect2i>)
					return "[P: (" + std::to_string(x.position.x) + ", " + std::to_string(x.position.y) + "), S: (" +
							std::to_string(x.size.x) + ", " + std::to_string(x.size.y) + ")]";
				else if constexpr (std::is_same_v<T, Color>)
					return "(" + num(x.r) + ", " + num(x.g) + ", " + num(x.b) + ", " + num(x.a) + ")";
				else if constexpr (std::is_same_v<T, StringName>)
					return x.name;
				else if constexpr (std::is_same_v<T, NodePath>)
					return x.path;
				else if constexpr (std::is_same_v<T, Rid>)
					return "RID(" + std::to_string(x.id) + ")";
				else if constexpr (std::is_same_v<T, ObjectRef>)
					return x.id ? "<Object#" + std::to_string(x.id) + ">" : "<Object#null>";
				else if constexpr (std::is_same_v<T, Callable>)
					return x.is_null() ?
							"null::null" :
							(x.is_custom() ? "<CustomCallable>" :
											 "Object#" + std::to_string(x.object()) + "::" + x.method_name());
				else if constexpr (std::is_same_v<T, Signal>)
					return "Object#" + std::to_string(x.object) + "::[signal]" + x.name;
				else if constexpr (std::is_same_v<T, Array>) {
					std::string s = "[";
					for (size_t i = 0; i < x.items.size(); ++i)
						s += (i ? ", " : "") + x.items[i].to_string();
					return s + "]";
				} else if constexpr (std::is_same_v<T, Dictionary>) {
					std::string s = "{ ";
					for (size_t i = 0; i < x.items.size(); ++i)
						s += (i ? ", " : "") + x.items[i].first.to_string() + ": " + x.items[i].second.to_string();
					return s + " }";
				} else if constexpr (std::is_same_v<T, Opaque>) {
					return std::string("<") + variant_type_name(x.type) + ">";
				} else {
					std::string s = "[";
					for (size_t i = 0; i < x.items.size(); ++i)
						s += (i ? ", " : "") + Value(x.items[i]).to_string();
					return s + "]";
				}
			},
			v);
}

} // namespace standin
