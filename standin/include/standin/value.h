// The stand-in engine's own C++ value type: what tests hand to the engine and get back.
// It mirrors the engine's Variant types that the add-on uses; the engine-side storage of
// these values (the bytes the extension sees) lives in src/variant.*.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace standin {

// Numbers as in GDExtensionVariantType.
enum class VariantType : uint32_t {
	Nil = 0,
	Bool = 1,
	Int = 2,
	Float = 3,
	String = 4,
	Vector2 = 5,
	Vector2i = 6,
	Rect2 = 7,
	Rect2i = 8,
	Vector3 = 9,
	Vector3i = 10,
	Transform2D = 11,
	Vector4 = 12,
	Vector4i = 13,
	Plane = 14,
	Quaternion = 15,
	Aabb = 16,
	Basis = 17,
	Transform3D = 18,
	Projection = 19,
	Color = 20,
	StringName = 21,
	NodePath = 22,
	Rid = 23,
	Object = 24,
	Callable = 25,
	Signal = 26,
	Dictionary = 27,
	Array = 28,
	PackedByteArray = 29,
	PackedInt32Array = 30,
	PackedInt64Array = 31,
	PackedFloat32Array = 32,
	PackedFloat64Array = 33,
	PackedStringArray = 34,
	PackedVector2Array = 35,
	PackedVector3Array = 36,
	PackedColorArray = 37,
	PackedVector4Array = 38,
	Max = 39,
};

const char *variant_type_name(VariantType t);

using ObjectId = uint64_t; // 0 is never a live object

struct Vector2 {
	float x = 0, y = 0;
	bool operator==(const Vector2 &) const = default;
};
struct Vector2i {
	int32_t x = 0, y = 0;
	bool operator==(const Vector2i &) const = default;
};
struct Vector3 {
	float x = 0, y = 0, z = 0;
	bool operator==(const Vector3 &) const = default;
};
struct Rect2 {
	Vector2 position, size;
	bool operator==(const Rect2 &) const = default;
};
struct Rect2i {
	Vector2i position, size;
	bool operator==(const Rect2i &) const = default;
};
struct Color {
	float r = 0, g = 0, b = 0, a = 1;
	bool operator==(const Color &) const = default;
};
struct Rid {
	uint64_t id = 0;
	bool operator==(const Rid &) const = default;
};
struct StringName {
	std::string name;
	bool operator==(const StringName &) const = default;
};
struct NodePath {
	std::string path;
	bool operator==(const NodePath &) const = default;
};
// An object reference: the instance id (0 for a null object).
struct ObjectRef {
	ObjectId id = 0;
	bool operator==(const ObjectRef &) const = default;
};
struct Signal {
	ObjectId object = 0;
	std::string name;
	bool operator==(const Signal &) const = default;
};

struct Value;
struct CallableData; // engine-side; see src/callable.h

// A Callable is a handle on an engine callable: a method of an object (with bound
// arguments) or a custom callable made by the extension. Copies share the callable.
struct Callable {
	std::shared_ptr<CallableData> data;

	static Callable method(ObjectId object, std::string name);
	Callable bind(std::vector<Value> args) const;
	bool is_null() const { return !data; }
	bool is_custom() const;
	ObjectId object() const;
	std::string method_name() const;
	std::vector<Value> bound_arguments() const;
	bool operator==(const Callable &o) const;
};

struct Array {
	std::vector<Value> items;
	bool operator==(const Array &) const;
};
struct Dictionary {
	std::vector<std::pair<Value, Value>> items; // in insertion order
	bool operator==(const Dictionary &) const;
	const Value *find(const Value &key) const;
};

template <class T, int Tag>
struct Packed {
	std::vector<T> items;
	bool operator==(const Packed &) const = default;
};
using PackedByteArray = Packed<uint8_t, 29>;
using PackedInt32Array = Packed<int32_t, 30>;
using PackedInt64Array = Packed<int64_t, 31>;
using PackedFloat32Array = Packed<float, 32>;
using PackedFloat64Array = Packed<double, 33>;
using PackedStringArray = Packed<std::string, 34>;
using PackedVector2Array = Packed<Vector2, 35>;
using PackedColorArray = Packed<Color, 37>;

struct Nil {
	bool operator==(const Nil &) const = default;
};

// A builtin the stand-in does not model by field (Transform2D, Basis, Projection,
// Vector4, PackedVector3Array ...): its type and the bytes of its float_64 storage.
struct Opaque {
	VariantType type = VariantType::Nil;
	std::vector<uint8_t> bytes;
	bool operator==(const Opaque &) const = default;
};

// Strings are UTF-8 std::string; the engine side holds UTF-32 like the engine's String.
using ValueStorage = std::variant<Nil, bool, int64_t, double, std::string, Vector2, Vector2i, Rect2, Rect2i, Vector3,
		Color, StringName, NodePath, Rid, ObjectRef, Callable, Signal, Dictionary, Array, PackedByteArray,
		PackedInt32Array, PackedInt64Array, PackedFloat32Array, PackedFloat64Array, PackedStringArray,
		PackedVector2Array, PackedColorArray, Opaque>;

struct Value {
	ValueStorage v;

	Value() = default;
	Value(Nil) {}
	Value(bool b) : v(b) {}
	// Every integer is the engine's 64-bit int (an unsigned 64-bit value wraps, as in the engine).
	template <std::integral I>
	requires(!std::is_same_v<I, bool>) Value(I i) : v(static_cast<int64_t>(i)) {}
	Value(double d) : v(d) {}
	Value(const char *s) : v(std::string(s)) {}
	Value(std::string s) : v(std::move(s)) {}
	template <class T>
	requires std::is_constructible_v<ValueStorage, T> &&
			(!std::is_arithmetic_v<std::decay_t<T>>)&&(!std::is_same_v<std::decay_t<T>, Value>)Value(T &&t) :
		v(std::forward<T>(t)) {}

	VariantType type() const;
	bool is_nil() const { return std::holds_alternative<Nil>(v); }
	template <class T>
	bool is() const {
		return std::holds_alternative<T>(v);
	}
	template <class T>
	const T &as() const {
		return std::get<T>(v);
	}
	template <class T>
	T &as() {
		return std::get<T>(v);
	}
	// Convenience readers; they throw std::bad_variant_access on a type mismatch.
	bool as_bool() const { return as<bool>(); }
	int64_t as_int() const { return as<int64_t>(); }
	double as_float() const { return as<double>(); }
	const std::string &as_string() const { return as<std::string>(); }
	ObjectId as_object() const { return as<ObjectRef>().id; }

	bool operator==(const Value &o) const;
	// Text like the engine's stringify ("true", "14", "(1, 2)", "<Object#5>").
	std::string to_string() const;
};

// Mirrors GDExtensionCallError.
struct CallError {
	int error = 0; // GDExtensionCallErrorType, or whatever the callee wrote (e.g. 1337)
	int32_t argument = 0;
	int32_t expected = 0;
	bool ok() const { return error == 0; }
};

} // namespace standin
