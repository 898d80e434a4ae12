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
	NIL = 0,
	BOOL = 1,
	INT = 2,
	FLOAT = 3,
	STRING = 4,
	VECTOR2 = 5,
	VECTOR2I = 6,
	RECT2 = 7,
	RECT2I = 8,
	VECTOR3 = 9,
	VECTOR3I = 10,
	TRANSFORM2_D = 11,
	VECTOR4 = 12,
	VECTOR4I = 13,
	PLANE = 14,
	QUATERNION = 15,
	AABB = 16,
	BASIS = 17,
	TRANSFORM3_D = 18,
	PROJECTION = 19,
	COLOR = 20,
	STRING_NAME = 21,
	NODE_PATH = 22,
	RID = 23,
	OBJECT = 24,
	CALLABLE = 25,
	SIGNAL = 26,
	DICTIONARY = 27,
	ARRAY = 28,
	PACKED_BYTE_ARRAY = 29,
	PACKED_INT32_ARRAY = 30,
	PACKED_INT64_ARRAY = 31,
	PACKED_FLOAT32_ARRAY = 32,
	PACKED_FLOAT64_ARRAY = 33,
	PACKED_STRING_ARRAY = 34,
	PACKED_VECTOR2_ARRAY = 35,
	PACKED_VECTOR3_ARRAY = 36,
	PACKED_COLOR_ARRAY = 37,
	PACKED_VECTOR4_ARRAY = 38,
	MAX = 39,
};

const char *variant_type_name(VariantType p_t);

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

	static Callable method(ObjectId p_object, std::string p_name);
	Callable bind(std::vector<Value> p_args) const;
	bool is_null() const { return !data; }
	bool is_custom() const;
	ObjectId object() const;
	std::string method_name() const;
	std::vector<Value> bound_arguments() const;
	bool operator==(const Callable &p_o) const;
};

struct Array {
	std::vector<Value> items;
	bool operator==(const Array &) const;
};
struct Dictionary {
	std::vector<std::pair<Value, Value>> items; // in insertion order
	bool operator==(const Dictionary &) const;
	const Value *find(const Value &p_key) const;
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
	VariantType type = VariantType::NIL;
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
	Value(bool p_b) : v(p_b) {}
	// Every integer is the engine's 64-bit int (an unsigned 64-bit value wraps, as in the engine).
	template <std::integral I>
	requires(!std::is_same_v<I, bool>) Value(I p_i) : v(static_cast<int64_t>(p_i)) {}
	Value(double p_d) : v(p_d) {}
	Value(const char *p_s) : v(std::string(p_s)) {}
	Value(std::string p_s) : v(std::move(p_s)) {}
	template <class T>
	requires std::is_constructible_v<ValueStorage, T> &&
			(!std::is_arithmetic_v<std::decay_t<T>>)&&(!std::is_same_v<std::decay_t<T>, Value>)Value(T &&p_t) :
		v(std::forward<T>(p_t)) {}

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

	bool operator==(const Value &p_o) const;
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
