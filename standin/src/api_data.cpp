#include "api_data.h"

#include "variant.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace standin::rt {

#include "api_additions.inc"
#include "api_table.inc"

namespace {

// The maps hold pointers into the static table arrays, so the pointers stay valid for the whole
// run and can be compared by address.
struct Index {
	std::unordered_map<std::string, const ApiClass *> classes;
	std::map<std::pair<std::string, std::string>, const ApiMethod *> methods;
	std::map<std::pair<std::string, std::string>, const ApiSignal *> signals;
	std::vector<ApiSingleton> singletons;

	Index() {
		for (const ApiClass &c : kApiClasses) {
			classes.emplace(c.name, &c);
		}
		for (const ApiMethod &m : kApiMethods) {
			methods.emplace(std::make_pair(std::string(m.cls), std::string(m.name)), &m);
		}
		// emplace keeps the first entry for a key, so an addition with the same class and name as
		// a table method does not replace the table entry.
		for (const ApiMethod &m : kApiMethodAdditions) {
			methods.emplace(std::make_pair(std::string(m.cls), std::string(m.name)), &m);
		}
		for (const ApiSignal &s : kApiSignals) {
			signals.emplace(std::make_pair(std::string(s.cls), std::string(s.name)), &s);
		}
		singletons.assign(std::begin(kApiSingletons), std::end(kApiSingletons));
	}
};

// A function-local static: the maps are built on the first lookup, and C++ makes that first
// initialisation happen once even with several threads.
const Index &index() {
	static const Index IDX;
	return IDX;
}

// Empty input gives no fields at all rather than one empty field; otherwise n separators give n+1
// fields and keep empty ones, e.g. "a;;b" gives "a", "", "b".
std::vector<std::string> split(std::string_view p_s, char p_sep) {
	std::vector<std::string> out;
	if (p_s.empty()) {
		return out;
	}
	size_t start = 0;
	while (true) {
		size_t p = p_s.find(p_sep, start);
		out.emplace_back(p_s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
		if (p == std::string_view::npos) {
			break;
		}
		start = p + 1;
	}
	return out;
}

const std::unordered_map<std::string, VariantType> &builtin_names() {
	static const std::unordered_map<std::string, VariantType> M = [] {
		std::unordered_map<std::string, VariantType> r;
		// Starting at 1 leaves NIL out of the map; every other type up to MAX is keyed by its
		// variant_type_name text.
		for (uint32_t i = 1; i < static_cast<uint32_t>(VariantType::MAX); ++i) {
			r.emplace(variant_type_name(static_cast<VariantType>(i)), static_cast<VariantType>(i));
		}
		return r;
	}();
	return M;
}

} // namespace

// The checks run in order: empty text is void, then Variant, then enum and bitfield as INT, then
// typed containers, then builtin names; anything left is treated as a class.
TypeRef parse_type(std::string_view p_text, std::string_view p_meta) {
	TypeRef t;
	t.text = std::string(p_text);
	t.meta = std::string(p_meta);
	if (p_text.empty()) {
		t.is_void = true;
		return t;
	}
	if (p_text == "Variant") {
		t.is_variant = true;
		return t;
	}
	if (p_text.starts_with("enum::") || p_text.starts_with("bitfield::")) {
		t.vt = VariantType::INT;
		return t;
	}
	if (p_text.starts_with("typedarray::")) {
		t.vt = VariantType::ARRAY;
		return t;
	}
	if (p_text.starts_with("typeddictionary::")) {
		t.vt = VariantType::DICTIONARY;
		return t;
	}
	auto &b = builtin_names();
	if (auto it = b.find(std::string(p_text)); it != b.end()) {
		t.vt = it->second;
		return t;
	}
	// Native pointers ("const void*") are not modelled; everything else names a class.
	t.vt = VariantType::OBJECT;
	t.is_object = true;
	return t;
}

const ApiClass *api_class(std::string_view p_name) {
	auto &c = index().classes;
	auto it = c.find(std::string(p_name));
	return it == c.end() ? nullptr : it->second;
}

// Returned in table order, not in the order of the unordered index.
std::vector<const ApiClass *> api_classes() {
	std::vector<const ApiClass *> out;
	for (const ApiClass &c : kApiClasses) {
		out.push_back(&c);
	}
	return out;
}

const std::vector<ApiSingleton> &api_singletons() {
	return index().singletons;
}

// An unknown class gives false, and the walk stops at the first inherits name that is not a known
// class.
bool api_inherits(std::string_view p_cls, std::string_view p_ancestor) {
	for (const ApiClass *c = api_class(p_cls); c; c = api_class(c->inherits)) {
		if (p_ancestor == c->name) {
			return true;
		}
	}
	return false;
}

// The nearest class in the chain that has a (class, name) entry wins, so a subclass declaration
// hides the ancestor's.
const ApiMethod *api_method(std::string_view p_cls, std::string_view p_name) {
	auto &m = index().methods;
	for (const ApiClass *c = api_class(p_cls); c; c = api_class(c->inherits)) {
		auto it = m.find({ c->name, std::string(p_name) });
		if (it != m.end()) {
			return it->second;
		}
	}
	return nullptr;
}

bool api_method_added_in_4_7(const ApiMethod &p_m) {
	// This address-range test works only because api_method hands out pointers into the tables
	// rather than copies.
	return &p_m >= std::begin(kApiMethodAdditions) && &p_m < std::end(kApiMethodAdditions);
}

// The main hash or any comma-separated compat hash matches, e.g. compat "123,456" with hash 456
// gives true.
bool api_hash_matches(const ApiMethod &p_m, int64_t p_hash) {
	if (p_hash == static_cast<int64_t>(p_m.hash)) {
		return true;
	}
	for (const std::string &h : split(p_m.compat_hashes, ',')) {
		if (std::strtoll(h.c_str(), nullptr, 10) == p_hash) {
			return true;
		}
	}
	return false;
}

Signature api_signature(const ApiMethod &p_m) {
	Signature s;
	for (const std::string &a : split(p_m.args, ';')) {
		// Each argument is "name|type|meta|default"; resize(4) pads missing fields with empty
		// strings, so "x|int" gets an empty meta and an empty default text.
		auto parts = split(a, '|');
		parts.resize(4);
		s.names.push_back(parts[0]);
		s.args.push_back(parse_type(parts[1], parts[2]));
		// A fourth field equal to this marker means no default (an empty optional); any other
		// text, including an empty one, is stored as the default.
		if (parts[3] == "\x01") {
			s.defaults.emplace_back();
		} else {
			s.defaults.emplace_back(parts[3]);
		}
	}
	auto r = split(p_m.ret, '|');
	s.ret = parse_type(r.empty() ? "" : r[0], r.size() > 1 ? r[1] : "");
	// Bits 1, 2, 4 and 8 are read here; bit 16 is not copied into the Signature.
	s.is_const = p_m.flags & 1;
	s.is_vararg = p_m.flags & 2;
	s.is_static = p_m.flags & 4;
	s.is_virtual = p_m.flags & 8;
	return s;
}

const ApiMethod *api_virtual(std::string_view p_cls, std::string_view p_name) {
	const ApiMethod *m = api_method(p_cls, p_name);
	// Only the nearest declaration is checked, so a non-virtual method of the same name in a
	// subclass hides an ancestor's virtual.
	return m && (m->flags & 8) ? m : nullptr;
}

const ApiSignal *api_signal(std::string_view p_cls, std::string_view p_name) {
	auto &s = index().signals;
	for (const ApiClass *c = api_class(p_cls); c; c = api_class(c->inherits)) {
		auto it = s.find({ c->name, std::string(p_name) });
		if (it != s.end()) {
			return it->second;
		}
	}
	return nullptr;
}

std::vector<TypeRef> api_signal_args(const ApiSignal &p_s) {
	std::vector<TypeRef> out;
	for (const std::string &a : split(p_s.args, ';')) {
		auto parts = split(a, '|');
		// Signal arguments are "name|type|meta"; the name is dropped and only type and meta are
		// parsed.
		parts.resize(3);
		out.push_back(parse_type(parts[1], parts[2]));
	}
	return out;
}

std::optional<int> api_builtin_size(std::string_view p_type) {
	for (const ApiBuiltinSize &s : kApiBuiltinSizes) {
		if (p_type == s.name) {
			return s.size;
		}
	}
	return std::nullopt;
}

std::optional<std::vector<std::string>> api_constructor(std::string_view p_type, int p_index) {
	for (const ApiConstructor &c : kApiConstructors) {
		if (p_type == c.type && c.index == p_index) {
			// A known constructor with no arguments gives an empty vector, which is distinct from
			// the nullopt returned for an unknown type or index.
			return split(c.args, ';');
		}
	}
	return std::nullopt;
}

const ApiBuiltinMethod *api_builtin_method(std::string_view p_type, std::string_view p_name) {
	for (const ApiBuiltinMethod &m : kApiBuiltinMethods) {
		if (p_type == m.type && p_name == m.name) {
			return &m;
		}
	}
	return nullptr;
}

} // namespace standin::rt

namespace standin::rt {

// Literal forms are tried first, then quoted text, then numbers and a few constructors for the
// parameter's type; anything unrecognised falls back to default_value of that type.
Value parse_default(const std::string &p_text, const TypeRef &p_t) {
	if (p_text == "true") {
		return Value(true);
	}
	if (p_text == "false") {
		return Value(false);
	}
	if (p_text == "null") {
		// For an object parameter "null" becomes a null object reference (id 0); for any other
		// type it becomes Nil.
		return p_t.is_object ? Value(ObjectRef{}) : Value();
	}
	if (p_text == "[]") {
		return Value(Array{});
	}
	if (p_text == "{}") {
		return Value(Dictionary{});
	}
	if (p_text.size() >= 2 && p_text.back() == '"') {
		bool name = p_text[0] == '&';
		// Strips the opening quote (or '&' plus quote) and the closing quote: "&\"abc\"" gives the
		// StringName abc, and "\"abc\"" gives the String abc unless the parameter is a StringName.
		std::string inner = p_text.substr(name ? 2 : 1, p_text.size() - (name ? 3 : 2));
		if (p_t.vt == VariantType::STRING_NAME || name) {
			return Value(StringName{ inner });
		}
		return Value(inner);
	}
	char *end = nullptr;
	if (p_t.vt == VariantType::INT) {
		// The whole text must be consumed: for an INT parameter "-1" gives -1, while "1.5" fails
		// this test and falls through to default_value.
		long long i = std::strtoll(p_text.c_str(), &end, 10);
		if (end && *end == 0) {
			return Value(int64_t(i));
		}
	}
	if (p_t.vt == VariantType::FLOAT) {
		double d = std::strtod(p_text.c_str(), &end);
		if (end && *end == 0) {
			return Value(d);
		}
	}
	if (p_t.vt == VariantType::COLOR && p_text.starts_with("Color(")) {
		Color c;
		// All four components must parse, e.g. "Color(1, 0, 0, 1)"; text with three components
		// falls through to the default.
		if (std::sscanf(p_text.c_str(), "Color(%f, %f, %f, %f)", &c.r, &c.g, &c.b, &c.a) == 4) {
			return Value(c);
		}
	}
	if (p_t.vt == VariantType::VECTOR2 && p_text.starts_with("Vector2(")) {
		Vector2 v;
		if (std::sscanf(p_text.c_str(), "Vector2(%f, %f)", &v.x, &v.y) == 2) {
			return Value(v);
		}
	}
	return default_value(p_t.vt);
}

} // namespace standin::rt
