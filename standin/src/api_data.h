// The engine facts of extension_api-4.6.3.json that the stand-in uses, read from the
// generated table api_table.inc (see tools/gen_api_table.py).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/value.h"

namespace standin::rt {

struct ApiClass {
	const char *name;
	const char *inherits;
	const char *api_type;
	bool refcounted;
	bool instantiable;
};
struct ApiSingleton {
	const char *name;
	const char *type;
};
struct ApiMethod {
	const char *cls;
	const char *name;
	uint32_t hash;
	const char *compat_hashes;
	int flags; // 1 const, 2 vararg, 4 static, 8 virtual, 16 required
	const char *ret;
	const char *args;
};
struct ApiSignal {
	const char *cls;
	const char *name;
	const char *args;
};
struct ApiBuiltinSize {
	const char *name;
	int size;
};
struct ApiConstructor {
	const char *type;
	int index;
	const char *args;
};
struct ApiBuiltinMethod {
	const char *type;
	const char *name;
	uint32_t hash;
	int flags;
	const char *ret;
	const char *args;
};

// A type as the data writes it: "int", "float", "String", "enum::Error", "Node",
// "typedarray::String", "Variant"; with its meta ("int32", "double", ...).
struct TypeRef {
	std::string text;
	std::string meta;
	VariantType vt = VariantType::NIL;
	bool is_variant = false; // "Variant": passed as a Variant
	bool is_object = false; // a class: passed as an object pointer
	bool is_void = false;
};
TypeRef parse_type(std::string_view p_text, std::string_view p_meta = {});

struct Signature {
	std::vector<std::string> names;
	std::vector<TypeRef> args;
	std::vector<std::optional<std::string>> defaults; // default values as the data writes them
	TypeRef ret;
	bool is_const = false, is_vararg = false, is_static = false, is_virtual = false;
};

const ApiClass *api_class(std::string_view p_name);
std::vector<const ApiClass *> api_classes();
const std::vector<ApiSingleton> &api_singletons();
bool api_inherits(std::string_view p_cls, std::string_view p_ancestor); // cls itself counts
// The method as declared by cls or its nearest ancestor; nullptr when unknown.
const ApiMethod *api_method(std::string_view p_cls, std::string_view p_name);
bool api_hash_matches(const ApiMethod &p_m, int64_t p_hash);
// One of the 4.7 methods that the 4.6.3 data lacks (api_additions.inc).
bool api_method_added_in_4_7(const ApiMethod &p_m);
Signature api_signature(const ApiMethod &p_m);
// A virtual method of cls or an ancestor (name with its leading underscore).
const ApiMethod *api_virtual(std::string_view p_cls, std::string_view p_name);
const ApiSignal *api_signal(std::string_view p_cls, std::string_view p_name); // also inherited
std::vector<TypeRef> api_signal_args(const ApiSignal &p_s);
std::optional<int> api_builtin_size(std::string_view p_type);
// Argument types of a builtin constructor; nullopt when the index does not exist.
std::optional<std::vector<std::string>> api_constructor(std::string_view p_type, int p_index);
// A default value as the data writes it ("true", "-1.0", "&\"\"", "null") for a parameter of type t.
Value parse_default(const std::string &p_text, const TypeRef &p_t);
const ApiBuiltinMethod *api_builtin_method(std::string_view p_type, std::string_view p_name);

} // namespace standin::rt
