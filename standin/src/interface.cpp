// The GDExtension C interface: every function the stand-in answers, by name. A name that
// is not in the table gets nullptr from get_proc_address, as from an engine without it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "callable.h"
#include "engine_impl.h"
#include "registry.h"
#include "text.h"

namespace standin {

using namespace rt;
using VT = VariantType;

namespace {

EngineImpl &E() {
	return *current_engine();
}

VT vt(GDExtensionVariantType t) {
	return static_cast<VT>(t);
}

std::vector<Value> values_of(const GDExtensionConstVariantPtr *args, GDExtensionInt count) {
	std::vector<Value> out;
	for (GDExtensionInt i = 0; i < count; ++i)
		out.push_back(slot_to_value(args[i]));
	return out;
}

void set_error(GDExtensionCallError *e, const CallError &c) {
	if (!e)
		return;
	int32_t code = c.error; // may lie outside the enum's values (1337): stored as the integer
	std::memcpy(&e->error, &code, sizeof code);
	e->argument = c.argument;
	e->expected = c.expected;
}

// --- version, memory, printing ---------------------------------------------------------

std::string version_string() {
	auto &c = E().cfg;
	return "Godot Engine v" + std::to_string(c.major) + "." + std::to_string(c.minor) +
			(c.patch ? "." + std::to_string(c.patch) : "") + ".stable.standin";
}

void get_godot_version(GDExtensionGodotVersion *r) {
	static std::string text;
	text = version_string();
	auto &c = E().cfg;
	*r = { c.major, c.minor, c.patch, text.c_str() };
}

void get_godot_version2(GDExtensionGodotVersion2 *r) {
	static std::string text;
	text = version_string();
	auto &c = E().cfg;
	r->major = c.major;
	r->minor = c.minor;
	r->patch = c.patch;
	r->hex = (c.major << 16) | (c.minor << 8) | c.patch;
	r->status = "stable";
	r->build = "standin";
	r->hash = "";
	r->timestamp = 0;
	r->string = text.c_str();
}

// Every block carries a 16-byte header (its size), padded or not, so that blocks from
// mem_alloc and mem_alloc2 free alike.
constexpr size_t kPad = 16;
void *mem_alloc2(size_t bytes, GDExtensionBool) {
	auto *p = static_cast<unsigned char *>(std::malloc(bytes + kPad));
	if (!p)
		return nullptr;
	std::memcpy(p, &bytes, sizeof bytes);
	return p + kPad;
}
void *mem_realloc2(void *ptr, size_t bytes, GDExtensionBool pad) {
	if (!ptr)
		return mem_alloc2(bytes, pad);
	auto *p = static_cast<unsigned char *>(std::realloc(static_cast<unsigned char *>(ptr) - kPad, bytes + kPad));
	if (!p)
		return nullptr;
	std::memcpy(p, &bytes, sizeof bytes);
	return p + kPad;
}
void mem_free2(void *ptr, GDExtensionBool) {
	if (ptr)
		std::free(static_cast<unsigned char *>(ptr) - kPad);
}
void *mem_alloc(size_t bytes) {
	return mem_alloc2(bytes, false);
}
void *mem_realloc(void *ptr, size_t bytes) {
	return mem_realloc2(ptr, bytes, false);
}
void mem_free(void *ptr) {
	mem_free2(ptr, false);
}

void print(LogLine::Kind kind, const char *desc, const char *msg, const char *fn, const char *file, int32_t line,
		GDExtensionBool notify) {
	LogLine l;
	l.kind = kind;
	l.description = desc ? desc : "";
	l.message = msg ? msg : "";
	l.function = fn ? fn : "";
	l.file = file ? file : "";
	l.line = line;
	l.editor_notify = notify;
	E().add_log(std::move(l));
}
void print_error(const char *d, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::Error, d, nullptr, f, file, line, n);
}
void print_error_with_message(
		const char *d, const char *m, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::Error, d, m, f, file, line, n);
}
void print_warning(const char *d, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::Warning, d, nullptr, f, file, line, n);
}
void print_warning_with_message(
		const char *d, const char *m, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::Warning, d, m, f, file, line, n);
}
void print_script_error(const char *d, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::ScriptError, d, nullptr, f, file, line, n);
}
void print_script_error_with_message(
		const char *d, const char *m, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	print(LogLine::Kind::ScriptError, d, m, f, file, line, n);
}

// --- Variant ---------------------------------------------------------------------------

void variant_new_copy(GDExtensionUninitializedVariantPtr d, GDExtensionConstVariantPtr s) {
	slot_copy(d, s);
}
void variant_new_nil(GDExtensionUninitializedVariantPtr d) {
	slot_init_nil(d);
}
void variant_destroy(GDExtensionVariantPtr p) {
	slot_destroy(p);
}
GDExtensionVariantType variant_get_type(GDExtensionConstVariantPtr p) {
	return static_cast<GDExtensionVariantType>(static_cast<const VariantSlot *>(p)->type);
}
GDExtensionBool variant_can_convert(GDExtensionVariantType f, GDExtensionVariantType t) {
	return can_convert(vt(f), vt(t));
}
GDExtensionBool variant_can_convert_strict(GDExtensionVariantType f, GDExtensionVariantType t) {
	return can_convert_strict(vt(f), vt(t));
}
void variant_stringify(GDExtensionConstVariantPtr p, GDExtensionStringPtr r) {
	// r is an initialised String.
	string_destroy(r);
	string_init(r, utf8_to_utf32(slot_to_value(p).to_string()));
}
GDExtensionBool variant_booleanize(GDExtensionConstVariantPtr p) {
	return booleanize(slot_to_value(p));
}
GDObjectInstanceID variant_get_object_instance_id(GDExtensionConstVariantPtr p) {
	const VariantSlot *s = static_cast<const VariantSlot *>(p);
	return s->vtype() == VT::Object && live_object_by_id(slot_object_id(s)) ? slot_object_id(s) : 0;
}
void variant_get_type_name(GDExtensionVariantType t, GDExtensionUninitializedStringPtr r) {
	string_init(r, utf8_to_utf32(variant_type_name(vt(t))));
}
GDExtensionInt variant_hash(GDExtensionConstVariantPtr p) {
	return static_cast<GDExtensionInt>(std::hash<std::string>{}(slot_to_value(p).to_string()) & 0xffffffffu);
}
GDExtensionBool variant_hash_compare(GDExtensionConstVariantPtr a, GDExtensionConstVariantPtr b) {
	return slot_to_value(a) == slot_to_value(b);
}

bool expect_args(const std::vector<Value> &args, size_t n, CallError &err) {
	if (args.size() == n)
		return true;
	err.error = args.size() < n ? GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS : GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
	err.expected = static_cast<int32_t>(n);
	return false;
}

const CallableData *innermost(const Callable &c) {
	const CallableData *d = c.data.get();
	while (d && d->kind == CallableData::Kind::Bound)
		d = d->inner.get();
	return d;
}

Value callable_method(const Callable &c, const std::string &m, std::vector<Value> &args, CallError &err) {
	if (m == "call")
		return E().call_callable(c, args, err);
	if (m == "call_deferred") {
		E().push_message(c, args);
		return Value();
	}
	if (m == "bind")
		return Value(c.bind(args));
	if ((m == "callv" || m == "bindv") && expect_args(args, 1, err)) {
		if (!args[0].is<Array>()) {
			err.error = GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT;
			err.expected = static_cast<int32_t>(VT::Array);
			return Value();
		}
		if (m == "callv")
			return E().call_callable(c, args[0].as<Array>().items, err);
		return Value(c.bind(args[0].as<Array>().items));
	}
	if (!err.ok() || !expect_args(args, 0, err))
		return Value();
	if (m == "is_valid") {
		const CallableData *d = innermost(c);
		if (!d)
			return Value(false);
		if (d->kind == CallableData::Kind::Custom)
			return Value(!d->custom.is_valid_func || d->custom.is_valid_func(d->custom.callable_userdata));
		return Value(E().get(d->object) != nullptr);
	}
	if (m == "is_null")
		return Value(c.is_null());
	if (m == "is_custom")
		return Value(c.is_custom());
	if (m == "get_object")
		return Value(ObjectRef{ E().get(c.object()) ? c.object() : 0 });
	if (m == "get_object_id")
		return Value(int64_t(c.object()));
	if (m == "get_method")
		return Value(StringName{ c.method_name() });
	if (m == "get_bound_arguments")
		return Value(Array{ c.bound_arguments() });
	err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	return Value();
}

// Builtin methods through a Variant: the few that the binding layer needs. Arrays and
// dictionaries are changed in place, since they are shared.
Value builtin_call(VariantSlot *s, const std::string &m, std::vector<Value> &args, CallError &err) {
	switch (s->vtype()) {
		case VT::Callable:
			return callable_method(slot_to_value(s).as<Callable>(), m, args, err);
		case VT::Array: {
			ArrayData *d = *reinterpret_cast<ArrayData **>(s->data);
			if ((m == "append" || m == "push_back") && expect_args(args, 1, err)) {
				d->items.emplace_back();
				value_to_slot(args[0], &d->items.back());
				return Value();
			}
			if (m == "size" && expect_args(args, 0, err))
				return Value(int64_t(d->items.size()));
			if (m == "is_empty" && expect_args(args, 0, err))
				return Value(d->items.empty());
			if (m == "clear" && expect_args(args, 0, err)) {
				d->items.clear();
				return Value();
			}
			if (m == "resize" && expect_args(args, 1, err) && args[0].is<int64_t>()) {
				d->items.resize(static_cast<size_t>(std::max<int64_t>(0, args[0].as_int())));
				return Value(int64_t(0));
			}
			break;
		}
		case VT::Dictionary: {
			DictData *d = *reinterpret_cast<DictData **>(s->data);
			if (m == "size" && expect_args(args, 0, err))
				return Value(int64_t(d->items.size()));
			if (m == "has" && expect_args(args, 1, err)) {
				VariantSlot key;
				value_to_slot(args[0], &key);
				return Value(d->find(key) != nullptr);
			}
			if (m == "keys" && expect_args(args, 0, err)) {
				Array a;
				for (auto &kv : d->items)
					a.items.push_back(slot_to_value(&kv.first));
				return Value(a);
			}
			break;
		}
		case VT::String:
			if (m == "length" && expect_args(args, 0, err))
				return Value(int64_t(string_text(s->data).size()));
			break;
		case VT::PackedStringArray: {
			auto &vec = packed_vec<StringCell>(s->data);
			if (m == "size" && expect_args(args, 0, err))
				return Value(int64_t(vec.size()));
			if ((m == "append" || m == "push_back") && expect_args(args, 1, err) && args[0].is<std::string>()) {
				vec.emplace_back();
				string_init(&vec.back().p, utf8_to_utf32(args[0].as_string()));
				return Value(false);
			}
			break;
		}
		case VT::Signal: {
			Value v = slot_to_value(s);
			const Signal &sig = v.as<Signal>();
			if (m == "emit") {
				if (rt::Object *o = E().get(sig.object))
					E().emit(o, sig.name, args);
				return Value();
			}
			break;
		}
		case VT::Object: {
			rt::Object *o = live_object_by_id(slot_object_id(s));
			if (!o) {
				err.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
				return Value();
			}
			return E().call_method(o, m, args, err);
		}
		default:
			break;
	}
	if (err.ok())
		err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	return Value();
}

void variant_call(GDExtensionVariantPtr self, GDExtensionConstStringNamePtr method,
		const GDExtensionConstVariantPtr *args, GDExtensionInt count, GDExtensionUninitializedVariantPtr r,
		GDExtensionCallError *e) {
	std::vector<Value> a = values_of(args, count);
	CallError err;
	Value ret = builtin_call(static_cast<VariantSlot *>(self), name_utf8(method), a, err);
	set_error(e, err);
	value_to_slot(err.ok() ? ret : Value(), r);
}

// One function per builtin type for the from/to Variant constructors and destructors.
template <size_t T>
void from_type_fn(GDExtensionUninitializedVariantPtr v, GDExtensionTypePtr p) {
	slot_from_type(v, VT(T), p);
}
template <size_t T>
void to_type_fn(GDExtensionUninitializedTypePtr p, GDExtensionVariantPtr v) {
	type_from_slot(VT(T), p, v);
}
template <size_t T>
void destructor_fn(GDExtensionTypePtr p) {
	type_destroy(VT(T), p);
}

template <size_t... I>
constexpr auto from_type_table(std::index_sequence<I...>) {
	return std::array<GDExtensionVariantFromTypeConstructorFunc, sizeof...(I)>{ &from_type_fn<I>... };
}
template <size_t... I>
constexpr auto to_type_table(std::index_sequence<I...>) {
	return std::array<GDExtensionTypeFromVariantConstructorFunc, sizeof...(I)>{ &to_type_fn<I>... };
}
template <size_t... I>
constexpr auto destructor_table(std::index_sequence<I...>) {
	return std::array<GDExtensionPtrDestructor, sizeof...(I)>{ &destructor_fn<I>... };
}
constexpr size_t kTypes = static_cast<size_t>(VT::Max);

bool valid_type(GDExtensionVariantType t) {
	return t > 0 && size_t(t) < kTypes && type_supported(VT(t));
}

GDExtensionVariantFromTypeConstructorFunc get_variant_from_type_constructor(GDExtensionVariantType t) {
	static constexpr auto table = from_type_table(std::make_index_sequence<kTypes>());
	return valid_type(t) ? table[t] : nullptr;
}
GDExtensionTypeFromVariantConstructorFunc get_variant_to_type_constructor(GDExtensionVariantType t) {
	static constexpr auto table = to_type_table(std::make_index_sequence<kTypes>());
	return valid_type(t) ? table[t] : nullptr;
}
bool has_destructor(VT t) {
	return t == VT::String || t == VT::StringName || t == VT::NodePath || t == VT::Callable || t == VT::Signal ||
			t == VT::Dictionary || t == VT::Array || (t >= VT::PackedByteArray && t <= VT::PackedVector4Array);
}
GDExtensionPtrDestructor variant_get_ptr_destructor(GDExtensionVariantType t) {
	static constexpr auto table = destructor_table(std::make_index_sequence<kTypes>());
	return valid_type(t) && has_destructor(VT(t)) ? table[t] : nullptr;
}

GDExtensionPtrBuiltInMethod variant_get_ptr_builtin_method(
		GDExtensionVariantType t, GDExtensionConstStringNamePtr m, GDExtensionInt hash) {
	return valid_type(t) ? builtin_method(VT(t), name_utf8(m), hash) : nullptr;
}

// Builtin constructors by the data's indexes: arguments are read by the declared types.
Value construct_value(VT t, const std::vector<Value> &a) {
	auto f = [&](size_t i) { return static_cast<float>(a[i].is<double>() ? a[i].as_float() : double(a[i].as_int())); };
	if (a.empty())
		return default_value(t);
	if (a.size() == 1) {
		std::optional<Value> c = convert(a[0], t);
		return c ? *c : default_value(t);
	}
	switch (t) {
		case VT::Color:
			if (a[0].is<Color>()) {
				Color c = a[0].as<Color>();
				c.a = f(1);
				return Value(c);
			}
			return Value(Color{ f(0), f(1), f(2), a.size() > 3 ? f(3) : 1.0f });
		case VT::Vector2:
			return Value(Vector2{ f(0), f(1) });
		case VT::Vector2i:
			return Value(Vector2i{ int32_t(a[0].as_int()), int32_t(a[1].as_int()) });
		case VT::Rect2:
			if (a.size() == 2)
				return Value(Rect2{ a[0].as<Vector2>(), a[1].as<Vector2>() });
			return Value(Rect2{ { f(0), f(1) }, { f(2), f(3) } });
		case VT::Callable:
			return Value(Callable::method(a[0].as_object(), a[1].as<StringName>().name));
		case VT::Signal:
			return Value(Signal{ a[0].as_object(), a[1].as<StringName>().name });
		case VT::Array:
		case VT::Dictionary:
			return a[0]; // typed containers: the element type is not modelled
		default:
			return default_value(t);
	}
}

void construct_builtin(VT t, int index, void *base, const GDExtensionConstTypePtr *args) {
	auto decl = api_constructor(variant_type_name(t), index);
	std::vector<Value> a;
	for (size_t i = 0; decl && i < decl->size(); ++i) {
		TypeRef tr = parse_type((*decl)[i]);
		a.push_back(tr.is_variant ? slot_to_value(args[i]) : type_to_value(tr.vt, args[i]));
	}
	if (a.size() == 1 && a[0].type() == t && t != VT::Object) {
		type_copy(t, base, args[0]); // shares an Array or Dictionary, as the engine's copy does
		return;
	}
	value_to_type(construct_value(t, a), t, base);
}

template <size_t T, size_t I>
void constructor_fn(GDExtensionUninitializedTypePtr base, const GDExtensionConstTypePtr *args) {
	construct_builtin(VT(T), int(I), base, args);
}
constexpr size_t kMaxCtor = 16;
template <size_t T, size_t... I>
constexpr auto ctor_row(std::index_sequence<I...>) {
	return std::array<GDExtensionPtrConstructor, kMaxCtor>{ &constructor_fn<T, I>... };
}
template <size_t... T>
constexpr auto ctor_table(std::index_sequence<T...>) {
	return std::array<std::array<GDExtensionPtrConstructor, kMaxCtor>, sizeof...(T)>{ ctor_row<T>(
			std::make_index_sequence<kMaxCtor>())... };
}

GDExtensionPtrConstructor variant_get_ptr_constructor(GDExtensionVariantType t, int32_t index) {
	static constexpr auto table = ctor_table(std::make_index_sequence<kTypes>());
	if (!valid_type(t) || index < 0 || size_t(index) >= kMaxCtor)
		return nullptr;
	if (!api_constructor(variant_type_name(VT(t)), index))
		return nullptr;
	return table[t][index];
}

void variant_construct(GDExtensionVariantType t, GDExtensionUninitializedVariantPtr r,
		const GDExtensionConstVariantPtr *args, int32_t count, GDExtensionCallError *e) {
	CallError err;
	std::vector<Value> a = values_of(args, count);
	Value out;
	if (count == 1 && !convert(a[0], VT(t))) {
		err = { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, 0, static_cast<int32_t>(t) };
	} else if (count > 1) {
		// A constructor of the data with as many arguments, each convertible strictly.
		bool found = false;
		for (size_t i = 0; i < kMaxCtor && !found; ++i) {
			auto decl = api_constructor(variant_type_name(VT(t)), int(i));
			if (!decl || decl->size() != size_t(count))
				continue;
			std::vector<Value> converted;
			for (int k = 0; k < count; ++k) {
				TypeRef tr = parse_type((*decl)[k]);
				if (tr.is_variant) {
					converted.push_back(a[k]);
					continue;
				}
				if (!can_convert_strict(a[k].type(), tr.vt))
					break;
				converted.push_back(*convert(a[k], tr.vt));
			}
			if (converted.size() == size_t(count)) {
				found = true;
				out = construct_value(VT(t), converted);
			}
		}
		if (!found)
			err = { GDEXTENSION_CALL_ERROR_INVALID_METHOD, 0, 0 };
	} else {
		out = construct_value(VT(t), a);
	}
	set_error(e, err);
	value_to_slot(err.ok() ? out : Value(), r);
}

// --- String ----------------------------------------------------------------------------

std::string_view bounded(const char *s, GDExtensionInt len) {
	if (!s)
		return {};
	if (len < 0)
		return std::string_view(s);
	return std::string_view(s, strnlen(s, static_cast<size_t>(len)));
}
void string_new_with_latin1_chars(GDExtensionUninitializedStringPtr r, const char *s) {
	string_init(r, latin1_to_utf32(s ? s : ""));
}
void string_new_with_utf8_chars(GDExtensionUninitializedStringPtr r, const char *s) {
	string_init(r, utf8_to_utf32(s ? s : ""));
}
void string_new_with_latin1_chars_and_len(GDExtensionUninitializedStringPtr r, const char *s, GDExtensionInt len) {
	string_init(r, latin1_to_utf32(bounded(s, len)));
}
void string_new_with_utf8_chars_and_len(GDExtensionUninitializedStringPtr r, const char *s, GDExtensionInt len) {
	string_init(r, utf8_to_utf32(bounded(s, len)));
}
GDExtensionInt string_new_with_utf8_chars_and_len2(
		GDExtensionUninitializedStringPtr r, const char *s, GDExtensionInt len) {
	bool errors = false;
	string_init(r, utf8_to_utf32(bounded(s, len), &errors));
	return errors ? 1 : 0; // OK, or a parse error
}
void string_new_with_utf32_chars(GDExtensionUninitializedStringPtr r, const char32_t *s) {
	string_init(r, s ? std::u32string(s) : std::u32string());
}
void string_new_with_utf32_chars_and_len(GDExtensionUninitializedStringPtr r, const char32_t *s, GDExtensionInt n) {
	std::u32string t;
	for (GDExtensionInt i = 0; s && i < n && s[i]; ++i)
		t.push_back(s[i]);
	string_init(r, std::move(t));
}
GDExtensionInt copy_out(const std::string &bytes, char *r, GDExtensionInt max) {
	if (r && max > 0)
		std::memcpy(r, bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(max)));
	return static_cast<GDExtensionInt>(bytes.size());
}
GDExtensionInt string_to_utf8_chars(GDExtensionConstStringPtr p, char *r, GDExtensionInt max) {
	return copy_out(string_utf8(p), r, max);
}
GDExtensionInt string_to_latin1_chars(GDExtensionConstStringPtr p, char *r, GDExtensionInt max) {
	std::string out;
	for (char32_t c : string_text(p))
		out.push_back(c < 256 ? static_cast<char>(c) : '?');
	return copy_out(out, r, max);
}
GDExtensionInt string_to_utf32_chars(GDExtensionConstStringPtr p, char32_t *r, GDExtensionInt max) {
	const std::u32string &t = string_text(p);
	if (r && max > 0)
		std::memcpy(r, t.data(), std::min<size_t>(t.size(), static_cast<size_t>(max)) * sizeof(char32_t));
	return static_cast<GDExtensionInt>(t.size());
}
char32_t *string_operator_index(GDExtensionStringPtr p, GDExtensionInt i) {
	auto *d = *static_cast<StringData **>(p);
	if (!d || i < 0 || i >= GDExtensionInt(d->text.size()))
		return nullptr;
	return &d->text[static_cast<size_t>(i)];
}
const char32_t *string_operator_index_const(GDExtensionConstStringPtr p, GDExtensionInt i) {
	const std::u32string &t = string_text(p);
	if (i < 0 || i > GDExtensionInt(t.size()))
		return nullptr;
	return t.c_str() + i;
}
void string_append(GDExtensionStringPtr p, std::u32string_view more) {
	std::u32string t = string_text(p);
	t.append(more);
	string_destroy(p);
	string_init(p, std::move(t));
}
void string_operator_plus_eq_string(GDExtensionStringPtr p, GDExtensionConstStringPtr b) {
	string_append(p, std::u32string(string_text(b)));
}
void string_operator_plus_eq_char(GDExtensionStringPtr p, char32_t c) {
	string_append(p, std::u32string(1, c));
}
void string_operator_plus_eq_cstr(GDExtensionStringPtr p, const char *s) {
	string_append(p, latin1_to_utf32(s ? s : ""));
}
void string_operator_plus_eq_c32str(GDExtensionStringPtr p, const char32_t *s) {
	string_append(p, s ? s : U"");
}
GDExtensionInt string_resize(GDExtensionStringPtr p, GDExtensionInt size) {
	std::u32string t = string_text(p);
	t.resize(size > 0 ? static_cast<size_t>(size - 1) : 0); // the size counts the terminator
	string_destroy(p);
	string_init(p, std::move(t));
	return 0;
}

void string_name_new_with_latin1_chars(GDExtensionUninitializedStringNamePtr r, const char *s, GDExtensionBool) {
	name_init(r, utf32_to_utf8(latin1_to_utf32(s ? s : "")));
}
void string_name_new_with_utf8_chars(GDExtensionUninitializedStringNamePtr r, const char *s) {
	name_init(r, s ? s : "");
}
void string_name_new_with_utf8_chars_and_len(
		GDExtensionUninitializedStringNamePtr r, const char *s, GDExtensionInt len) {
	name_init(r, bounded(s, len));
}

// --- Array, Dictionary, packed arrays --------------------------------------------------

GDExtensionVariantPtr array_operator_index(GDExtensionTypePtr p, GDExtensionInt i) {
	ArrayData *a = *static_cast<ArrayData **>(p);
	if (!a || i < 0 || i >= GDExtensionInt(a->items.size()))
		return nullptr;
	return &a->items[static_cast<size_t>(i)];
}
GDExtensionVariantPtr array_operator_index_const(GDExtensionConstTypePtr p, GDExtensionInt i) {
	return array_operator_index(const_cast<void *>(p), i);
}
void array_ref(GDExtensionTypePtr p, GDExtensionConstTypePtr from) {
	ArrayData *src = *static_cast<ArrayData *const *>(from);
	if (src)
		++src->refs;
	type_destroy(VT::Array, p);
	*static_cast<ArrayData **>(p) = src;
}
void array_set_typed(
		GDExtensionTypePtr, GDExtensionVariantType, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {}

GDExtensionVariantPtr dictionary_operator_index(GDExtensionTypePtr p, GDExtensionConstVariantPtr key) {
	DictData *d = *static_cast<DictData **>(p);
	if (!d)
		return nullptr;
	const VariantSlot &k = *static_cast<const VariantSlot *>(key);
	if (VariantSlot *v = d->find(k))
		return v;
	d->items.emplace_back(k, std::make_unique<VariantSlot>());
	return d->items.back().second.get();
}
GDExtensionVariantPtr dictionary_operator_index_const(GDExtensionConstTypePtr p, GDExtensionConstVariantPtr key) {
	DictData *d = *static_cast<DictData *const *>(p);
	return d ? d->find(*static_cast<const VariantSlot *>(key)) : nullptr;
}

template <class T>
T *packed_index(GDExtensionTypePtr p, GDExtensionInt i) {
	auto *s = static_cast<PackedStorage<T> *>(p);
	if (!s->vec || i < 0 || i >= GDExtensionInt(s->vec->size()))
		return nullptr;
	return &(*s->vec)[static_cast<size_t>(i)];
}
template <class T, class R>
R *packed_index_fn(GDExtensionTypePtr p, GDExtensionInt i) {
	return reinterpret_cast<R *>(packed_index<T>(p, i));
}
template <class T, class R>
R *packed_index_const_fn(GDExtensionConstTypePtr p, GDExtensionInt i) {
	return reinterpret_cast<R *>(packed_index<T>(const_cast<void *>(p), i));
}

// --- objects ---------------------------------------------------------------------------

void object_method_bind_call(GDExtensionMethodBindPtr mb, GDExtensionObjectPtr inst,
		const GDExtensionConstVariantPtr *args, GDExtensionInt count, GDExtensionUninitializedVariantPtr r,
		GDExtensionCallError *e) {
	auto *bind = static_cast<const MethodBind *>(mb);
	CallError err;
	Value ret;
	rt::Object *o = live_object(inst);
	if (!bind)
		err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	else if (!o && !bind->sig.is_static)
		err.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
	else
		ret = E().call_engine_method(o, *bind, values_of(args, count), err);
	set_error(e, err);
	value_to_slot(err.ok() ? ret : Value(), r);
}

Value arg_from_ptr(const TypeRef &t, const void *p) {
	if (t.is_variant)
		return slot_to_value(p);
	return type_to_value(t.vt, p);
}

// A method returning a reference-counted object writes a Ref<T> into the caller's buffer:
// the caller owns that reference and gives it back with RefCounted.unreference.
void take_ref_for_caller(ObjectId id) {
	rt::Object *o = live_object_by_id(id);
	if (!o)
		return;
	const ApiClass *c = api_class(o->engine_class);
	if (c && c->refcounted)
		++o->refcount;
}

// The return buffer of a ptrcall holds an initialised value of the return type, as in
// the engine; it is replaced.
void ret_to_ptr(const TypeRef &t, const Value &v, void *r) {
	if (t.is_void || !r)
		return;
	if (t.is_variant) {
		slot_destroy(r);
		value_to_slot(v, r);
		return;
	}
	std::optional<Value> c = convert(v, t.vt);
	if (t.vt != VT::Object)
		type_destroy(t.vt, r);
	value_to_type(c ? *c : default_value(t.vt), t.vt, r);
	if (t.vt == VT::Object && c)
		take_ref_for_caller(c->as<ObjectRef>().id);
}

void object_method_bind_ptrcall(GDExtensionMethodBindPtr mb, GDExtensionObjectPtr inst,
		const GDExtensionConstTypePtr *args, GDExtensionTypePtr r) {
	auto *bind = static_cast<const MethodBind *>(mb);
	if (!bind)
		return;
	rt::Object *o = live_object(inst);
	if (!o && !bind->sig.is_static) {
		E().engine_error("ptrcall of " + bind->cls + "::" + bind->name + " on a null or freed object");
		return;
	}
	if (bind->sig.is_vararg) {
		// Vararg methods have only the Variant call (object_method_bind_call).
		E().engine_error("ptrcall of the vararg method " + bind->cls + "::" + bind->name + " is not supported");
		return;
	}
	std::vector<Value> a;
	for (size_t i = 0; i < bind->sig.args.size(); ++i)
		a.push_back(arg_from_ptr(bind->sig.args[i], args[i]));
	CallError err;
	Value ret = E().call_engine_method(o, *bind, std::move(a), err);
	ret_to_ptr(bind->sig.ret, ret, r);
}

void object_destroy(GDExtensionObjectPtr p) {
	if (rt::Object *o = live_object(p))
		E().destroy(o);
}

GDExtensionObjectPtr global_get_singleton(GDExtensionConstStringNamePtr name) {
	return E().singleton(name_utf8(name));
}

void *object_get_instance_binding(GDExtensionObjectPtr p, void *token, const GDExtensionInstanceBindingCallbacks *cb) {
	rt::Object *o = live_object(p);
	if (!o)
		return nullptr;
	auto it = o->bindings.find(token);
	if (it != o->bindings.end())
		return it->second.binding;
	if (!cb || !cb->create_callback)
		return nullptr;
	void *b = cb->create_callback(token, p);
	o->bindings[token] = Binding{ b, *cb };
	return b;
}
void object_set_instance_binding(
		GDExtensionObjectPtr p, void *token, void *binding, const GDExtensionInstanceBindingCallbacks *cb) {
	if (rt::Object *o = live_object(p))
		o->bindings[token] = Binding{ binding, cb ? *cb : GDExtensionInstanceBindingCallbacks{} };
}
void object_free_instance_binding(GDExtensionObjectPtr p, void *token) {
	rt::Object *o = live_object(p);
	if (!o)
		return;
	auto it = o->bindings.find(token);
	if (it == o->bindings.end())
		return;
	Binding b = it->second;
	o->bindings.erase(it);
	if (b.callbacks.free_callback)
		b.callbacks.free_callback(token, p, b.binding);
}
void object_set_instance(GDExtensionObjectPtr p, GDExtensionConstStringNamePtr cls, GDExtensionClassInstancePtr inst) {
	rt::Object *o = live_object(p);
	const ExtensionClass *c = E().ext_class(name_utf8(cls));
	if (!o || !c) {
		E().engine_error("object_set_instance: unknown object or class \"" + name_utf8(cls) + "\"");
		return;
	}
	if (!E().inherits(c->name, o->engine_class)) {
		E().engine_error("object_set_instance: class \"" + c->name + "\" does not extend \"" + o->engine_class + "\"");
		return;
	}
	o->ext = c;
	o->instance = inst;
}
GDExtensionBool object_get_class_name(
		GDExtensionConstObjectPtr p, GDExtensionClassLibraryPtr lib, GDExtensionUninitializedStringNamePtr r) {
	rt::Object *o = live_object(p);
	if (!o)
		return false;
	// The nearest class the asking library knows: its own extension class, else the engine class.
	name_init(r, o->ext && o->ext->library == lib ? o->ext->name : o->engine_class);
	return true;
}
GDExtensionObjectPtr object_cast_to(GDExtensionConstObjectPtr p, void *tag) {
	rt::Object *o = live_object(p);
	if (!o || !tag)
		return nullptr;
	return E().inherits(o->class_name(), static_cast<const NameEntry *>(tag)->utf8) ? o : nullptr;
}
GDExtensionObjectPtr object_get_instance_from_id(GDObjectInstanceID id) {
	return live_object_by_id(id);
}
GDObjectInstanceID object_get_instance_id(GDExtensionConstObjectPtr p) {
	rt::Object *o = live_object(p);
	return o ? o->id : 0;
}
GDExtensionObjectPtr ref_get_object(GDExtensionConstRefPtr r) {
	return r ? live_object(*static_cast<void *const *>(r)) : nullptr;
}
void ref_set_object(GDExtensionRefPtr r, GDExtensionObjectPtr o) {
	if (r)
		*static_cast<void **>(r) = o;
}

// --- callables -------------------------------------------------------------------------

void callable_custom_create2(GDExtensionUninitializedTypePtr r, GDExtensionCallableCustomInfo2 *info) {
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::Custom;
	d->custom = *info;
	d->object = info->object_id;
	new (r) std::shared_ptr<CallableData>(std::move(d));
}
void callable_custom_create(GDExtensionUninitializedTypePtr r, GDExtensionCallableCustomInfo *info) {
	GDExtensionCallableCustomInfo2 i2{};
	std::memcpy(static_cast<void *>(&i2), info, sizeof *info);
	callable_custom_create2(r, &i2);
}
void *callable_custom_get_userdata(GDExtensionConstTypePtr p, void *token) {
	auto &d = *static_cast<const std::shared_ptr<CallableData> *>(p);
	return d && d->kind == CallableData::Kind::Custom && d->custom.token == token ? d->custom.callable_userdata :
																					nullptr;
}

void get_library_path(GDExtensionClassLibraryPtr, GDExtensionUninitializedStringPtr r) {
	string_init(r, utf8_to_utf32(E().library_path.string()));
}

void register_main_loop_callbacks(GDExtensionClassLibraryPtr, const GDExtensionMainLoopCallbacks *cb) {
	E().add_trace("register_main_loop_callbacks");
	if (cb)
		E().main_loop = *cb;
}

template <class F>
GDExtensionInterfaceFunctionPtr fp(F f) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(f);
}

} // namespace

void add_classdb_functions(std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &t);

namespace {

const std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &table() {
	static const auto t = [] {
		std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> m;
#define F(name) m[#name] = fp(&name)
		F(get_godot_version);
		F(get_godot_version2);
		F(mem_alloc);
		F(mem_realloc);
		F(mem_free);
		F(mem_alloc2);
		F(mem_realloc2);
		F(mem_free2);
		F(print_error);
		F(print_error_with_message);
		F(print_warning);
		F(print_warning_with_message);
		F(print_script_error);
		F(print_script_error_with_message);
		F(variant_new_copy);
		F(variant_new_nil);
		F(variant_destroy);
		F(variant_get_type);
		F(variant_can_convert);
		F(variant_can_convert_strict);
		F(variant_stringify);
		F(variant_booleanize);
		F(variant_call);
		F(variant_get_object_instance_id);
		F(variant_get_type_name);
		F(variant_hash);
		F(variant_hash_compare);
		F(get_variant_from_type_constructor);
		F(get_variant_to_type_constructor);
		F(variant_get_ptr_constructor);
		F(variant_get_ptr_destructor);
		F(variant_construct);
		F(variant_get_ptr_builtin_method);
		F(string_new_with_latin1_chars);
		F(string_new_with_utf8_chars);
		F(string_new_with_latin1_chars_and_len);
		F(string_new_with_utf8_chars_and_len);
		F(string_new_with_utf8_chars_and_len2);
		F(string_new_with_utf32_chars);
		F(string_new_with_utf32_chars_and_len);
		F(string_to_utf8_chars);
		F(string_to_latin1_chars);
		F(string_to_utf32_chars);
		F(string_operator_index);
		F(string_operator_index_const);
		F(string_operator_plus_eq_string);
		F(string_operator_plus_eq_char);
		F(string_operator_plus_eq_cstr);
		F(string_operator_plus_eq_c32str);
		F(string_resize);
		F(string_name_new_with_latin1_chars);
		F(string_name_new_with_utf8_chars);
		F(string_name_new_with_utf8_chars_and_len);
		F(array_operator_index);
		F(array_operator_index_const);
		F(array_ref);
		F(array_set_typed);
		F(dictionary_operator_index);
		F(dictionary_operator_index_const);
		F(object_method_bind_call);
		F(object_method_bind_ptrcall);
		F(object_destroy);
		F(global_get_singleton);
		F(object_get_instance_binding);
		F(object_set_instance_binding);
		F(object_free_instance_binding);
		F(object_set_instance);
		F(object_get_class_name);
		F(object_cast_to);
		F(object_get_instance_from_id);
		F(object_get_instance_id);
		F(ref_get_object);
		F(ref_set_object);
		F(callable_custom_create);
		F(callable_custom_create2);
		F(callable_custom_get_userdata);
		F(get_library_path);
		F(register_main_loop_callbacks);
#undef F
		m["packed_byte_array_operator_index"] = fp(&packed_index_fn<uint8_t, uint8_t>);
		m["packed_byte_array_operator_index_const"] = fp(&packed_index_const_fn<uint8_t, const uint8_t>);
		m["packed_int32_array_operator_index"] = fp(&packed_index_fn<int32_t, int32_t>);
		m["packed_int32_array_operator_index_const"] = fp(&packed_index_const_fn<int32_t, const int32_t>);
		m["packed_int64_array_operator_index"] = fp(&packed_index_fn<int64_t, int64_t>);
		m["packed_int64_array_operator_index_const"] = fp(&packed_index_const_fn<int64_t, const int64_t>);
		m["packed_float32_array_operator_index"] = fp(&packed_index_fn<float, float>);
		m["packed_float32_array_operator_index_const"] = fp(&packed_index_const_fn<float, const float>);
		m["packed_float64_array_operator_index"] = fp(&packed_index_fn<double, double>);
		m["packed_float64_array_operator_index_const"] = fp(&packed_index_const_fn<double, const double>);
		m["packed_string_array_operator_index"] = fp(&packed_index_fn<StringCell, void>);
		m["packed_string_array_operator_index_const"] = fp(&packed_index_const_fn<StringCell, void>);
		m["packed_vector2_array_operator_index"] = fp(&packed_index_fn<Vector2, void>);
		m["packed_vector2_array_operator_index_const"] = fp(&packed_index_const_fn<Vector2, void>);
		m["packed_color_array_operator_index"] = fp(&packed_index_fn<Color, void>);
		m["packed_color_array_operator_index_const"] = fp(&packed_index_const_fn<Color, void>);
		add_classdb_functions(m);
		return m;
	}();
	return t;
}

} // namespace

GDExtensionInterfaceFunctionPtr get_proc_address(const char *name) {
	EngineImpl *e = current_engine();
	if (!name || !e)
		return nullptr;
	std::string n(name);
	if (!e->cfg.version_query && (n == "get_godot_version" || n == "get_godot_version2"))
		return nullptr;
	auto &t = table();
	auto it = t.find(n);
	return it == t.end() ? nullptr : it->second;
}

} // namespace standin
