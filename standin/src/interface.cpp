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

// All interface functions act on the engine that current_engine returns and dereference it
// directly. Only get_proc_address checks it for null.
EngineImpl &e() {
	return *current_engine();
}

// Works because VariantType uses the same numbering as GDExtensionVariantType. The cast itself
// checks no range.
VT vt(GDExtensionVariantType p_t) {
	return static_cast<VT>(p_t);
}

// Converts each argument slot into a Value, in order. A p_count of 0 gives an empty vector.
std::vector<Value> values_of(const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count) {
	std::vector<Value> out;
	for (GDExtensionInt i = 0; i < p_count; ++i) {
		out.push_back(slot_to_value(p_args[i]));
	}
	return out;
}

// A null p_e is allowed. The code goes through memcpy into the enum field, so an integer outside
// the C enum's values is stored unchanged.
void set_error(GDExtensionCallError *p_e, const CallError &p_c) {
	if (!p_e) {
		return;
	}
	int32_t code = p_c.error; // may lie outside the enum's values (1337): stored as the integer
	std::memcpy(&p_e->error, &code, sizeof code);
	p_e->argument = p_c.argument;
	p_e->expected = p_c.expected;
}

// --- version, memory, printing ---------------------------------------------------------

std::string version_string() {
	// A zero patch is left out: 4, 3, 0 gives "v4.3", while 4, 3, 1 gives "v4.3.1", each followed
	// by the fixed suffix.
	auto &c = e().cfg;
	return "Godot Engine v" + std::to_string(c.major) + "." + std::to_string(c.minor) +
			(c.patch ? "." + std::to_string(c.patch) : "") + ".stable.standin";
}

void get_godot_version(GDExtensionGodotVersion *p_r) {
	// The returned char pointer must outlive the call, so the text lives in a function-local
	// static. The pointer stays valid until the next call rewrites it.
	static std::string text;
	text = version_string();
	auto &c = e().cfg;
	*p_r = { c.major, c.minor, c.patch, text.c_str() };
}

void get_godot_version2(GDExtensionGodotVersion2 *p_r) {
	static std::string text;
	text = version_string();
	auto &c = e().cfg;
	p_r->major = c.major;
	p_r->minor = c.minor;
	p_r->patch = c.patch;
	// One byte per part, so 4.3.1 packs to 0x040301.
	p_r->hex = (c.major << 16) | (c.minor << 8) | c.patch;
	p_r->status = "stable";
	p_r->build = "standin";
	p_r->hash = "";
	p_r->timestamp = 0;
	p_r->string = text.c_str();
}

// Every block carries a 16-byte header (its size), padded or not, so that blocks from
// mem_alloc and mem_alloc2 free alike.
constexpr size_t K_PAD = 16;
// The pad flag is ignored, since every block gets the same header. The caller's pointer is K_PAD
// bytes past the malloc result. A failed malloc returns nullptr.
void *mem_alloc2(size_t p_bytes, GDExtensionBool) {
	auto *p = static_cast<unsigned char *>(std::malloc(p_bytes + K_PAD));
	if (!p) {
		return nullptr;
	}
	std::memcpy(p, &p_bytes, sizeof p_bytes);
	return p + K_PAD;
}
// A null pointer allocates a new block. Otherwise the header's address is reallocated and the new
// size written into it. On failure the old block is kept and nullptr is returned, as std::realloc
// does.
void *mem_realloc2(void *p_ptr, size_t p_bytes, GDExtensionBool p_pad) {
	if (!p_ptr) {
		return mem_alloc2(p_bytes, p_pad);
	}
	auto *p = static_cast<unsigned char *>(std::realloc(static_cast<unsigned char *>(p_ptr) - K_PAD, p_bytes + K_PAD));
	if (!p) {
		return nullptr;
	}
	std::memcpy(p, &p_bytes, sizeof p_bytes);
	return p + K_PAD;
}
// Steps back over the header to the address malloc returned. A null pointer is ignored.
void mem_free2(void *p_ptr, GDExtensionBool) {
	if (p_ptr) {
		std::free(static_cast<unsigned char *>(p_ptr) - K_PAD);
	}
}
// The unpadded functions forward to the padded ones, so a block from one family can be freed or
// resized by the other.
void *mem_alloc(size_t p_bytes) {
	return mem_alloc2(p_bytes, false);
}
void *mem_realloc(void *p_ptr, size_t p_bytes) {
	return mem_realloc2(p_ptr, p_bytes, false);
}
void mem_free(void *p_ptr) {
	mem_free2(p_ptr, false);
}

// Null strings become empty, so every LogLine field is set before add_log records the line.
void print(LogLine::Kind p_kind, const char *p_desc, const char *p_msg, const char *p_fn, const char *p_file,
		int32_t p_line, GDExtensionBool p_notify) {
	LogLine l;
	l.kind = p_kind;
	l.description = p_desc ? p_desc : "";
	l.message = p_msg ? p_msg : "";
	l.function = p_fn ? p_fn : "";
	l.file = p_file ? p_file : "";
	l.line = p_line;
	l.editor_notify = p_notify;
	e().add_log(std::move(l));
}
// The six print functions differ only in the LogLine kind and whether a message is passed. The
// variants without a message pass nullptr, which becomes empty.
void print_error(const char *p_d, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::ERROR, p_d, nullptr, p_f, p_file, p_line, p_n);
}
void print_error_with_message(
		const char *p_d, const char *p_m, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::ERROR, p_d, p_m, p_f, p_file, p_line, p_n);
}
void print_warning(const char *p_d, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::WARNING, p_d, nullptr, p_f, p_file, p_line, p_n);
}
void print_warning_with_message(
		const char *p_d, const char *p_m, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::WARNING, p_d, p_m, p_f, p_file, p_line, p_n);
}
void print_script_error(const char *p_d, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::SCRIPT_ERROR, p_d, nullptr, p_f, p_file, p_line, p_n);
}
void print_script_error_with_message(
		const char *p_d, const char *p_m, const char *p_f, const char *p_file, int32_t p_line, GDExtensionBool p_n) {
	print(LogLine::Kind::SCRIPT_ERROR, p_d, p_m, p_f, p_file, p_line, p_n);
}

// --- Variant ---------------------------------------------------------------------------

void variant_new_copy(GDExtensionUninitializedVariantPtr p_d, GDExtensionConstVariantPtr p_s) {
	slot_copy(p_d, p_s);
}
void variant_new_nil(GDExtensionUninitializedVariantPtr p_d) {
	slot_init_nil(p_d);
}
void variant_destroy(GDExtensionVariantPtr p_p) {
	slot_destroy(p_p);
}
GDExtensionVariantType variant_get_type(GDExtensionConstVariantPtr p_p) {
	// Reads the type directly from the slot's type field, without converting the value.
	return static_cast<GDExtensionVariantType>(static_cast<const VariantSlot *>(p_p)->type);
}
GDExtensionBool variant_can_convert(GDExtensionVariantType p_f, GDExtensionVariantType p_t) {
	return can_convert(vt(p_f), vt(p_t));
}
GDExtensionBool variant_can_convert_strict(GDExtensionVariantType p_f, GDExtensionVariantType p_t) {
	return can_convert_strict(vt(p_f), vt(p_t));
}
void variant_stringify(GDExtensionConstVariantPtr p_p, GDExtensionStringPtr p_r) {
	// r is an initialised String.
	string_destroy(p_r);
	// to_string yields UTF-8, which is widened to the String's UTF-32 text.
	string_init(p_r, utf8_to_utf32(slot_to_value(p_p).to_string()));
}
GDExtensionBool variant_booleanize(GDExtensionConstVariantPtr p_p) {
	return booleanize(slot_to_value(p_p));
}
// Returns 0 for any variant that is not an object.
GDObjectInstanceID variant_get_object_instance_id(GDExtensionConstVariantPtr p_p) {
	const VariantSlot *s = static_cast<const VariantSlot *>(p_p);
	// The id of a freed object too: the caller tells freed from live with object_get_instance_from_id.
	return s->vtype() == VT::OBJECT ? slot_object_id(s) : 0;
}
void variant_get_type_name(GDExtensionVariantType p_t, GDExtensionUninitializedStringPtr p_r) {
	string_init(p_r, utf8_to_utf32(variant_type_name(vt(p_t))));
}
// Hashes the value's text form, cut to 32 bits, so two values with the same text always hash the
// same.
GDExtensionInt variant_hash(GDExtensionConstVariantPtr p_p) {
	return static_cast<GDExtensionInt>(std::hash<std::string>{}(slot_to_value(p_p).to_string()) & 0xffffffffu);
}
// Compares the two converted Values with Value's operator==.
GDExtensionBool variant_hash_compare(GDExtensionConstVariantPtr p_a, GDExtensionConstVariantPtr p_b) {
	return slot_to_value(p_a) == slot_to_value(p_b);
}

// On a count mismatch it sets TOO_FEW or TOO_MANY with the expected count and returns false. On a
// match it leaves p_err alone. Callers put it after the name test with &&, so only a matching name
// can set an error.
bool expect_args(const std::vector<Value> &p_args, size_t p_n, CallError &p_err) {
	if (p_args.size() == p_n) {
		return true;
	}
	p_err.error =
			p_args.size() < p_n ? GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS : GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
	p_err.expected = static_cast<int32_t>(p_n);
	return false;
}

// Unwraps BOUND layers, so a.bind(1).bind(2) reaches the method or custom data underneath. Empty
// callable data gives nullptr.
const CallableData *innermost(const Callable &p_c) {
	const CallableData *d = p_c.data.get();
	while (d && d->kind == CallableData::Kind::BOUND) {
		d = d->inner.get();
	}
	return d;
}

// call, call_deferred and bind accept any number of arguments. callv and bindv need exactly one
// Array. Every remaining query takes none.
Value callable_method(const Callable &p_c, const std::string &p_m, std::vector<Value> &p_args, CallError &p_err) {
	if (p_m == "call") {
		return e().call_callable(p_c, p_args, p_err);
	}
	// Queued as a message instead of being called now, and returns nil at once.
	if (p_m == "call_deferred") {
		e().push_message(p_c, p_args);
		return Value();
	}
	if (p_m == "bind") {
		return Value(p_c.bind(p_args));
	}
	// With a wrong count, expect_args has already set the error and this branch is skipped. The
	// check below then returns, because p_err is no longer ok.
	if ((p_m == "callv" || p_m == "bindv") && expect_args(p_args, 1, p_err)) {
		if (!p_args[0].is<Array>()) {
			p_err.error = GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT;
			p_err.expected = static_cast<int32_t>(VT::ARRAY);
			return Value();
		}
		if (p_m == "callv") {
			return e().call_callable(p_c, p_args[0].as<Array>().items, p_err);
		}
		return Value(p_c.bind(p_args[0].as<Array>().items));
	}
	// Reached after a failed callv or bindv count, or for the queries that take no arguments. A
	// query given arguments fails with TOO_MANY_ARGUMENTS.
	if (!p_err.ok() || !expect_args(p_args, 0, p_err)) {
		return Value();
	}
	// Looks beneath the bindings. A custom callable without an is_valid_func counts as valid, and
	// otherwise its callback decides. A method callable is valid while its object still resolves.
	if (p_m == "is_valid") {
		const CallableData *d = innermost(p_c);
		if (!d) {
			return Value(false);
		}
		if (d->kind == CallableData::Kind::CUSTOM) {
			return Value(!d->custom.is_valid_func || d->custom.is_valid_func(d->custom.callable_userdata));
		}
		return Value(e().get(d->object) != nullptr);
	}
	if (p_m == "is_null") {
		return Value(p_c.is_null());
	}
	if (p_m == "is_custom") {
		return Value(p_c.is_custom());
	}
	if (p_m == "get_object") {
		// A freed object reads as an empty ObjectRef, while get_object_id below still returns the
		// stored id.
		return Value(ObjectRef{ e().get(p_c.object()) ? p_c.object() : 0 });
	}
	if (p_m == "get_object_id") {
		return Value(int64_t(p_c.object()));
	}
	if (p_m == "get_method") {
		return Value(StringName{ p_c.method_name() });
	}
	if (p_m == "get_bound_arguments") {
		return Value(Array{ p_c.bound_arguments() });
	}
	// Any name not handled above is an invalid method.
	p_err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	return Value();
}

// Builtin methods through a Variant: the few that the binding layer needs. Arrays and
// dictionaries are changed in place, since they are shared.
Value builtin_call(VariantSlot *p_s, const std::string &p_m, std::vector<Value> &p_args, CallError &p_err) {
	switch (p_s->vtype()) {
		case VT::CALLABLE:
			return callable_method(slot_to_value(p_s).as<Callable>(), p_m, p_args, p_err);
		case VT::ARRAY: {
			// The slot holds a pointer to the shared ArrayData, so a change made here is seen by
			// every copy that shares it.
			ArrayData *d = *reinterpret_cast<ArrayData **>(p_s->data);
			if ((p_m == "append" || p_m == "push_back") && expect_args(p_args, 1, p_err)) {
				// An empty slot is appended first, then filled in place by value_to_slot.
				d->items.emplace_back();
				value_to_slot(p_args[0], &d->items.back());
				return Value();
			}
			if (p_m == "size" && expect_args(p_args, 0, p_err)) {
				return Value(int64_t(d->items.size()));
			}
			if (p_m == "is_empty" && expect_args(p_args, 0, p_err)) {
				return Value(d->items.empty());
			}
			if (p_m == "clear" && expect_args(p_args, 0, p_err)) {
				d->items.clear();
				return Value();
			}
			// resize needs an integer, and a negative size clamps to 0, so resize(-3) empties the
			// array. A non-integer argument falls through to INVALID_METHOD.
			if (p_m == "resize" && expect_args(p_args, 1, p_err) && p_args[0].is<int64_t>()) {
				d->items.resize(static_cast<size_t>(std::max<int64_t>(0, p_args[0].as_int())));
				return Value(int64_t(0));
			}
			break;
		}
		case VT::DICTIONARY: {
			DictData *d = *reinterpret_cast<DictData **>(p_s->data);
			if (p_m == "size" && expect_args(p_args, 0, p_err)) {
				return Value(int64_t(d->items.size()));
			}
			if (p_m == "has" && expect_args(p_args, 1, p_err)) {
				// The key is turned into a slot so that DictData::find compares it in the stored
				// form.
				VariantSlot key;
				value_to_slot(p_args[0], &key);
				return Value(d->find(key) != nullptr);
			}
			// Keys come back in the order of items, which is insertion order.
			if (p_m == "keys" && expect_args(p_args, 0, p_err)) {
				Array a;
				for (auto &kv : d->items) {
					a.items.push_back(slot_to_value(&kv.first));
				}
				return Value(a);
			}
			break;
		}
		case VT::STRING:
			if (p_m == "length" && expect_args(p_args, 0, p_err)) {
				// Counts UTF-32 code points, not UTF-8 bytes.
				return Value(int64_t(string_text(p_s->data).size()));
			}
			break;
		case VT::PACKED_STRING_ARRAY: {
			auto &vec = packed_vec<StringCell>(p_s->data);
			if (p_m == "size" && expect_args(p_args, 0, p_err)) {
				return Value(int64_t(vec.size()));
			}
			if ((p_m == "append" || p_m == "push_back") && expect_args(p_args, 1, p_err) &&
					p_args[0].is<std::string>()) {
				vec.emplace_back();
				string_init(&vec.back().p, utf8_to_utf32(p_args[0].as_string()));
				return Value(false);
			}
			break;
		}
		case VT::SIGNAL: {
			Value v = slot_to_value(p_s);
			const Signal &sig = v.as<Signal>();
			// emit forwards all arguments. A signal whose object no longer resolves does nothing
			// and still returns nil.
			if (p_m == "emit") {
				if (rt::Object *o = e().get(sig.object)) {
					e().emit(o, sig.name, p_args);
				}
				return Value();
			}
			break;
		}
		case VT::OBJECT: {
			// Object methods go to the engine's call_method. A null or freed object gives
			// INSTANCE_IS_NULL.
			rt::Object *o = live_object_by_id(slot_object_id(p_s));
			if (!o) {
				p_err.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
				return Value();
			}
			return e().call_method(o, p_m, p_args, p_err);
		}
		default:
			break;
	}
	// An error that expect_args already set (a known name with the wrong count) is kept. Only when
	// there is none does the call become INVALID_METHOD.
	if (p_err.ok()) {
		p_err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	}
	return Value();
}

// On any error the result slot gets nil rather than a partial value, and p_r is written in every
// case.
void variant_call(GDExtensionVariantPtr p_self, GDExtensionConstStringNamePtr p_method,
		const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionUninitializedVariantPtr p_r,
		GDExtensionCallError *p_e) {
	std::vector<Value> a = values_of(p_args, p_count);
	CallError err;
	Value ret = builtin_call(static_cast<VariantSlot *>(p_self), name_utf8(p_method), a, err);
	set_error(p_e, err);
	value_to_slot(err.ok() ? ret : Value(), p_r);
}

// One function per builtin type for the from/to Variant constructors and destructors.
template <size_t T>
void from_type_fn(GDExtensionUninitializedVariantPtr p_v, GDExtensionTypePtr p_p) {
	slot_from_type(p_v, VT(T), p_p);
}
template <size_t T>
void to_type_fn(GDExtensionUninitializedTypePtr p_p, GDExtensionVariantPtr p_v) {
	type_from_slot(VT(T), p_p, p_v);
}
template <size_t T>
void destructor_fn(GDExtensionTypePtr p_p) {
	type_destroy(VT(T), p_p);
}

// Each table holds one template instantiation per type index, so every function pointer carries
// its type as a template parameter. The static constexpr tables are built at compile time.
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
// The tables cover every type index below VT::MAX.
constexpr size_t K_TYPES = static_cast<size_t>(VT::MAX);

// Index 0, indexes out of range and unsupported types get no function, so their lookups return
// nullptr.
bool valid_type(GDExtensionVariantType p_t) {
	return p_t > 0 && size_t(p_t) < K_TYPES && type_supported(VT(p_t));
}

GDExtensionVariantFromTypeConstructorFunc get_variant_from_type_constructor(GDExtensionVariantType p_t) {
	static constexpr auto TABLE = from_type_table(std::make_index_sequence<K_TYPES>());
	return valid_type(p_t) ? TABLE[p_t] : nullptr;
}
GDExtensionTypeFromVariantConstructorFunc get_variant_to_type_constructor(GDExtensionVariantType p_t) {
	static constexpr auto TABLE = to_type_table(std::make_index_sequence<K_TYPES>());
	return valid_type(p_t) ? TABLE[p_t] : nullptr;
}
// Only these types get a destructor pointer, and any other type gets nullptr from
// variant_get_ptr_destructor. The packed types are taken as one contiguous range of the enum.
bool has_destructor(VT p_t) {
	return p_t == VT::STRING || p_t == VT::STRING_NAME || p_t == VT::NODE_PATH || p_t == VT::CALLABLE ||
			p_t == VT::SIGNAL || p_t == VT::DICTIONARY || p_t == VT::ARRAY ||
			(p_t >= VT::PACKED_BYTE_ARRAY && p_t <= VT::PACKED_VECTOR4_ARRAY);
}
GDExtensionPtrDestructor variant_get_ptr_destructor(GDExtensionVariantType p_t) {
	static constexpr auto TABLE = destructor_table(std::make_index_sequence<K_TYPES>());
	return valid_type(p_t) && has_destructor(VT(p_t)) ? TABLE[p_t] : nullptr;
}

// The lookup by name and hash is left to builtin_method.
GDExtensionPtrBuiltInMethod variant_get_ptr_builtin_method(
		GDExtensionVariantType p_t, GDExtensionConstStringNamePtr p_m, GDExtensionInt p_hash) {
	return valid_type(p_t) ? builtin_method(VT(p_t), name_utf8(p_m), p_hash) : nullptr;
}

// Builtin constructors by the data's indexes: arguments are read by the declared types.
Value construct_value(VT p_t, const std::vector<Value> &p_a) {
	// Reads an argument as a float whether it arrived as a double or as an integer.
	auto f = [&](size_t p_i) {
		return static_cast<float>(p_a[p_i].is<double>() ? p_a[p_i].as_float() : double(p_a[p_i].as_int()));
	};
	// No arguments give the type's default. One argument is converted, and a failed conversion
	// also gives the default.
	if (p_a.empty()) {
		return default_value(p_t);
	}
	if (p_a.size() == 1) {
		std::optional<Value> c = convert(p_a[0], p_t);
		return c ? *c : default_value(p_t);
	}
	switch (p_t) {
		case VT::COLOR:
			// Color(color, alpha) keeps the colour and replaces only the alpha. Red with 0.5 gives
			// red at half alpha.
			if (p_a[0].is<Color>()) {
				Color c = p_a[0].as<Color>();
				c.a = f(1);
				return Value(c);
			}
			// Three components get an alpha of 1.0.
			return Value(Color{ f(0), f(1), f(2), p_a.size() > 3 ? f(3) : 1.0f });
		case VT::VECTOR2:
			return Value(Vector2{ f(0), f(1) });
		case VT::VECTOR2I:
			return Value(Vector2i{ int32_t(p_a[0].as_int()), int32_t(p_a[1].as_int()) });
		case VT::RECT2:
			// Two arguments are read as position and size Vector2s, and otherwise as four numbers.
			if (p_a.size() == 2) {
				return Value(Rect2{ p_a[0].as<Vector2>(), p_a[1].as<Vector2>() });
			}
			return Value(Rect2{ { f(0), f(1) }, { f(2), f(3) } });
		case VT::CALLABLE:
			// The second argument is read as a StringName, the method name here and the signal
			// name below.
			return Value(Callable::method(p_a[0].as_object(), p_a[1].as<StringName>().name));
		case VT::SIGNAL:
			return Value(Signal{ p_a[0].as_object(), p_a[1].as<StringName>().name });
		case VT::ARRAY:
		case VT::DICTIONARY:
			return p_a[0]; // typed containers: the element type is not modelled
		default:
			return default_value(p_t);
	}
}

// Reads each argument by the type the constructor's declaration lists. With no declaration at that
// index, no argument is read, and the default is built.
void construct_builtin(VT p_t, int p_index, void *p_base, const GDExtensionConstTypePtr *p_args) {
	auto decl = api_constructor(variant_type_name(p_t), p_index);
	std::vector<Value> a;
	for (size_t i = 0; decl && i < decl->size(); ++i) {
		TypeRef tr = parse_type((*decl)[i]);
		a.push_back(tr.is_variant ? slot_to_value(p_args[i]) : type_to_value(tr.vt, p_args[i]));
	}
	// A copy constructor (one argument of the same type) copies the storage directly instead of
	// going through Value.
	if (a.size() == 1 && a[0].type() == p_t && p_t != VT::OBJECT) {
		type_copy(p_t, p_base, p_args[0]); // shares an Array or Dictionary, as the engine's copy does
		return;
	}
	// Writes the result into the uninitialised base buffer.
	value_to_type(construct_value(p_t, a), p_t, p_base);
}

template <size_t T, size_t I>
void constructor_fn(GDExtensionUninitializedTypePtr p_base, const GDExtensionConstTypePtr *p_args) {
	construct_builtin(VT(T), int(I), p_base, p_args);
}
// Constructor indexes 0 to 15 have functions, and variant_get_ptr_constructor rejects any higher
// index.
constexpr size_t K_MAX_CTOR = 16;
template <size_t T, size_t... I>
constexpr auto ctor_row(std::index_sequence<I...>) {
	return std::array<GDExtensionPtrConstructor, K_MAX_CTOR>{ &constructor_fn<T, I>... };
}
template <size_t... T>
constexpr auto ctor_table(std::index_sequence<T...>) {
	return std::array<std::array<GDExtensionPtrConstructor, K_MAX_CTOR>, sizeof...(T)>{ ctor_row<T>(
			std::make_index_sequence<K_MAX_CTOR>())... };
}

// Returns nullptr unless the type is valid, the index is below K_MAX_CTOR, and the data declares a
// constructor for the type at that index.
GDExtensionPtrConstructor variant_get_ptr_constructor(GDExtensionVariantType p_t, int32_t p_index) {
	static constexpr auto TABLE = ctor_table(std::make_index_sequence<K_TYPES>());
	if (!valid_type(p_t) || p_index < 0 || size_t(p_index) >= K_MAX_CTOR) {
		return nullptr;
	}
	if (!api_constructor(variant_type_name(VT(p_t)), p_index)) {
		return nullptr;
	}
	return TABLE[p_t][p_index];
}

// Zero arguments give the default. One argument must convert, or the call fails with
// INVALID_ARGUMENT at argument 0. Several arguments need a declared constructor with that many
// parameters.
void variant_construct(GDExtensionVariantType p_t, GDExtensionUninitializedVariantPtr p_r,
		const GDExtensionConstVariantPtr *p_args, int32_t p_count, GDExtensionCallError *p_e) {
	CallError err;
	std::vector<Value> a = values_of(p_args, p_count);
	Value out;
	if (p_count == 1 && !convert(a[0], VT(p_t))) {
		err = { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, 0, static_cast<int32_t>(p_t) };
	} else if (p_count > 1) {
		// A constructor of the data with as many arguments, each convertible strictly.
		bool found = false;
		// Constructors are tried in index order, and the first whose parameters all accept their
		// arguments wins. A Variant parameter takes anything, and the others need a strict
		// conversion.
		for (size_t i = 0; i < K_MAX_CTOR && !found; ++i) {
			auto decl = api_constructor(variant_type_name(VT(p_t)), int(i));
			if (!decl || decl->size() != size_t(p_count)) {
				continue;
			}
			std::vector<Value> converted;
			for (int k = 0; k < p_count; ++k) {
				TypeRef tr = parse_type((*decl)[k]);
				if (tr.is_variant) {
					converted.push_back(a[k]);
					continue;
				}
				if (!can_convert_strict(a[k].type(), tr.vt)) {
					// A failed conversion stops this constructor early. converted is then short,
					// and the next index is tried.
					break;
				}
				converted.push_back(*convert(a[k], tr.vt));
			}
			if (converted.size() == size_t(p_count)) {
				found = true;
				out = construct_value(VT(p_t), converted);
			}
		}
		// Finding no match is reported as INVALID_METHOD, and the result slot gets nil.
		if (!found) {
			err = { GDEXTENSION_CALL_ERROR_INVALID_METHOD, 0, 0 };
		}
	} else {
		out = construct_value(VT(p_t), a);
	}
	set_error(p_e, err);
	value_to_slot(err.ok() ? out : Value(), p_r);
}

// --- String ----------------------------------------------------------------------------

std::string_view bounded(const char *p_s, GDExtensionInt p_len) {
	// Null gives an empty view, and a negative length means the text ends at its NUL. Otherwise
	// the text stops at the first NUL within p_len bytes: ("abc", 2) gives "ab".
	if (!p_s) {
		return {};
	}
	if (p_len < 0) {
		return std::string_view(p_s);
	}
	return std::string_view(p_s, strnlen(p_s, static_cast<size_t>(p_len)));
}
void string_new_with_latin1_chars(GDExtensionUninitializedStringPtr p_r, const char *p_s) {
	// A null pointer yields an empty String.
	string_init(p_r, latin1_to_utf32(p_s ? p_s : ""));
}
void string_new_with_utf8_chars(GDExtensionUninitializedStringPtr p_r, const char *p_s) {
	string_init(p_r, utf8_to_utf32(p_s ? p_s : ""));
}
void string_new_with_latin1_chars_and_len(
		GDExtensionUninitializedStringPtr p_r, const char *p_s, GDExtensionInt p_len) {
	string_init(p_r, latin1_to_utf32(bounded(p_s, p_len)));
}
void string_new_with_utf8_chars_and_len(GDExtensionUninitializedStringPtr p_r, const char *p_s, GDExtensionInt p_len) {
	string_init(p_r, utf8_to_utf32(bounded(p_s, p_len)));
}
GDExtensionInt string_new_with_utf8_chars_and_len2(
		GDExtensionUninitializedStringPtr p_r, const char *p_s, GDExtensionInt p_len) {
	// Malformed UTF-8 is reported through errors, yet the String is still created from what was
	// decoded.
	bool errors = false;
	string_init(p_r, utf8_to_utf32(bounded(p_s, p_len), &errors));
	return errors ? 1 : 0; // OK, or a parse error
}
void string_new_with_utf32_chars(GDExtensionUninitializedStringPtr p_r, const char32_t *p_s) {
	string_init(p_r, p_s ? std::u32string(p_s) : std::u32string());
}
void string_new_with_utf32_chars_and_len(
		GDExtensionUninitializedStringPtr p_r, const char32_t *p_s, GDExtensionInt p_n) {
	std::u32string t;
	// Stops after p_n characters or at the first NUL, whichever comes first.
	for (GDExtensionInt i = 0; p_s && i < p_n && p_s[i]; ++i) {
		t.push_back(p_s[i]);
	}
	string_init(p_r, std::move(t));
}
// Copies at most p_max bytes and adds no terminator. It returns the full length, so a null buffer
// just measures. "hello" with p_max 3 writes "hel" and returns 5.
GDExtensionInt copy_out(const std::string &p_bytes, char *p_r, GDExtensionInt p_max) {
	if (p_r && p_max > 0) {
		std::memcpy(p_r, p_bytes.data(), std::min<size_t>(p_bytes.size(), static_cast<size_t>(p_max)));
	}
	return static_cast<GDExtensionInt>(p_bytes.size());
}
GDExtensionInt string_to_utf8_chars(GDExtensionConstStringPtr p_p, char *p_r, GDExtensionInt p_max) {
	return copy_out(string_utf8(p_p), p_r, p_max);
}
GDExtensionInt string_to_latin1_chars(GDExtensionConstStringPtr p_p, char *p_r, GDExtensionInt p_max) {
	std::string out;
	for (char32_t c : string_text(p_p)) {
		// Code points above 255 become '?'.
		out.push_back(c < 256 ? static_cast<char>(c) : '?');
	}
	return copy_out(out, p_r, p_max);
}
GDExtensionInt string_to_utf32_chars(GDExtensionConstStringPtr p_p, char32_t *p_r, GDExtensionInt p_max) {
	const std::u32string &t = string_text(p_p);
	// The same rule as copy_out, counted in char32_t units instead of bytes.
	if (p_r && p_max > 0) {
		std::memcpy(p_r, t.data(), std::min<size_t>(t.size(), static_cast<size_t>(p_max)) * sizeof(char32_t));
	}
	return static_cast<GDExtensionInt>(t.size());
}
// Gives writable access to the String's own text. An empty String or an index out of range gives
// nullptr.
char32_t *string_operator_index(GDExtensionStringPtr p_p, GDExtensionInt p_i) {
	auto *d = *static_cast<StringData **>(p_p);
	if (!d || p_i < 0 || p_i >= GDExtensionInt(d->text.size())) {
		return nullptr;
	}
	return &d->text[static_cast<size_t>(p_i)];
}
const char32_t *string_operator_index_const(GDExtensionConstStringPtr p_p, GDExtensionInt p_i) {
	const std::u32string &t = string_text(p_p);
	// Unlike the writable form, an index equal to the length is allowed and points at the
	// terminator that c_str provides.
	if (p_i < 0 || p_i > GDExtensionInt(t.size())) {
		return nullptr;
	}
	return t.c_str() + p_i;
}
// The text is copied before string_destroy releases the old storage, then the String is rebuilt
// from the copy.
void string_append(GDExtensionStringPtr p_p, std::u32string_view p_more) {
	std::u32string t = string_text(p_p);
	t.append(p_more);
	string_destroy(p_p);
	string_init(p_p, std::move(t));
}
void string_operator_plus_eq_string(GDExtensionStringPtr p_p, GDExtensionConstStringPtr p_b) {
	// The other String's text is copied before p_p is rebuilt, so appending a String to itself
	// reads its old text.
	string_append(p_p, std::u32string(string_text(p_b)));
}
void string_operator_plus_eq_char(GDExtensionStringPtr p_p, char32_t p_c) {
	string_append(p_p, std::u32string(1, p_c));
}
void string_operator_plus_eq_cstr(GDExtensionStringPtr p_p, const char *p_s) {
	// The C string is read as Latin-1, not UTF-8.
	string_append(p_p, latin1_to_utf32(p_s ? p_s : ""));
}
void string_operator_plus_eq_c32str(GDExtensionStringPtr p_p, const char32_t *p_s) {
	string_append(p_p, p_s ? p_s : U"");
}
// Size 4 keeps three characters, and a size of 0 or less empties the String. The result is always
// 0.
GDExtensionInt string_resize(GDExtensionStringPtr p_p, GDExtensionInt p_size) {
	std::u32string t = string_text(p_p);
	t.resize(p_size > 0 ? static_cast<size_t>(p_size - 1) : 0); // the size counts the terminator
	string_destroy(p_p);
	string_init(p_p, std::move(t));
	return 0;
}

void string_name_new_with_latin1_chars(GDExtensionUninitializedStringNamePtr p_r, const char *p_s, GDExtensionBool) {
	// Latin-1 input is widened and then encoded as UTF-8 before name_init. The final flag is
	// ignored.
	name_init(p_r, utf32_to_utf8(latin1_to_utf32(p_s ? p_s : "")));
}
void string_name_new_with_utf8_chars(GDExtensionUninitializedStringNamePtr p_r, const char *p_s) {
	name_init(p_r, p_s ? p_s : "");
}
void string_name_new_with_utf8_chars_and_len(
		GDExtensionUninitializedStringNamePtr p_r, const char *p_s, GDExtensionInt p_len) {
	name_init(p_r, bounded(p_s, p_len));
}

// --- Array, Dictionary, packed arrays --------------------------------------------------

GDExtensionVariantPtr array_operator_index(GDExtensionTypePtr p_p, GDExtensionInt p_i) {
	// Indexes into the shared ArrayData. Null storage or an index out of range gives nullptr.
	ArrayData *a = *static_cast<ArrayData **>(p_p);
	if (!a || p_i < 0 || p_i >= GDExtensionInt(a->items.size())) {
		return nullptr;
	}
	return &a->items[static_cast<size_t>(p_i)];
}
GDExtensionVariantPtr array_operator_index_const(GDExtensionConstTypePtr p_p, GDExtensionInt p_i) {
	// Uses the writable lookup and casts away const.
	return array_operator_index(const_cast<void *>(p_p), p_i);
}
// The source's count rises before the target's old array is released, so referencing an array into
// itself cannot free it midway.
void array_ref(GDExtensionTypePtr p_p, GDExtensionConstTypePtr p_from) {
	ArrayData *src = *static_cast<ArrayData *const *>(p_from);
	if (src) {
		++src->refs;
	}
	type_destroy(VT::ARRAY, p_p);
	*static_cast<ArrayData **>(p_p) = src;
}
void array_set_typed(
		GDExtensionTypePtr, GDExtensionVariantType, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {}

// A missing key is inserted with a new nil slot, and that slot is returned, so indexing to write
// creates the entry. Null storage gives nullptr.
GDExtensionVariantPtr dictionary_operator_index(GDExtensionTypePtr p_p, GDExtensionConstVariantPtr p_key) {
	DictData *d = *static_cast<DictData **>(p_p);
	if (!d) {
		return nullptr;
	}
	const VariantSlot &k = *static_cast<const VariantSlot *>(p_key);
	if (VariantSlot *v = d->find(k)) {
		return v;
	}
	d->items.emplace_back(k, std::make_unique<VariantSlot>());
	return d->items.back().second.get();
}
// The const form never inserts: a missing key gives nullptr.
GDExtensionVariantPtr dictionary_operator_index_const(GDExtensionConstTypePtr p_p, GDExtensionConstVariantPtr p_key) {
	DictData *d = *static_cast<DictData *const *>(p_p);
	return d ? d->find(*static_cast<const VariantSlot *>(p_key)) : nullptr;
}

// A null vector or an index out of range gives nullptr.
template <class T>
T *packed_index(GDExtensionTypePtr p_p, GDExtensionInt p_i) {
	auto *s = static_cast<PackedStorage<T> *>(p_p);
	if (!s->vec || p_i < 0 || p_i >= GDExtensionInt(s->vec->size())) {
		return nullptr;
	}
	return &(*s->vec)[static_cast<size_t>(p_i)];
}
// R is the element type the caller sees. The string, vector and colour arrays expose void
// pointers.
template <class T, class R>
R *packed_index_fn(GDExtensionTypePtr p_p, GDExtensionInt p_i) {
	return reinterpret_cast<R *>(packed_index<T>(p_p, p_i));
}
template <class T, class R>
R *packed_index_const_fn(GDExtensionConstTypePtr p_p, GDExtensionInt p_i) {
	return reinterpret_cast<R *>(packed_index<T>(const_cast<void *>(p_p), p_i));
}

// --- objects ---------------------------------------------------------------------------

void object_method_bind_call(GDExtensionMethodBindPtr p_mb, GDExtensionObjectPtr p_inst,
		const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionUninitializedVariantPtr p_r,
		GDExtensionCallError *p_e) {
	// A static method runs with a null object. An instance method on a null or freed object fails
	// with INSTANCE_IS_NULL. On any error the result slot gets nil.
	auto *bind = static_cast<const MethodBind *>(p_mb);
	CallError err;
	Value ret;
	rt::Object *o = live_object(p_inst);
	if (!bind) {
		err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	} else if (!o && !bind->sig.is_static) {
		err.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
	} else {
		ret = e().call_engine_method(o, *bind, values_of(p_args, p_count), err);
	}
	set_error(p_e, err);
	value_to_slot(err.ok() ? ret : Value(), p_r);
}

// A Variant parameter is read as a slot, and any other by its declared builtin type.
Value arg_from_ptr(const TypeRef &p_t, const void *p_p) {
	if (p_t.is_variant) {
		return slot_to_value(p_p);
	}
	return type_to_value(p_t.vt, p_p);
}

// A method returning a reference-counted object writes a Ref<T> into the caller's buffer:
// the caller owns that reference and gives it back with RefCounted.unreference.
void take_ref_for_caller(ObjectId p_id) {
	// Only classes that the data marks as reference-counted gain a count. Others come back as bare
	// pointers.
	rt::Object *o = live_object_by_id(p_id);
	if (!o) {
		return;
	}
	const ApiClass *c = api_class(o->engine_class);
	if (c && c->refcounted) {
		++o->refcount;
	}
}

// The return buffer of a ptrcall holds an initialised value of the return type, as in
// the engine; it is replaced.
void ret_to_ptr(const TypeRef &p_t, const Value &p_v, void *p_r) {
	// A void method or a null buffer writes nothing.
	if (p_t.is_void || !p_r) {
		return;
	}
	if (p_t.is_variant) {
		slot_destroy(p_r);
		value_to_slot(p_v, p_r);
		return;
	}
	// A value that does not convert to the return type writes that type's default.
	std::optional<Value> c = convert(p_v, p_t.vt);
	// An object buffer holds a bare pointer, so it is overwritten without being destroyed first.
	if (p_t.vt != VT::OBJECT) {
		type_destroy(p_t.vt, p_r);
	}
	value_to_type(c ? *c : default_value(p_t.vt), p_t.vt, p_r);
	// The caller's reference is taken only after a successful conversion.
	if (p_t.vt == VT::OBJECT && c) {
		take_ref_for_caller(c->as<ObjectRef>().id);
	}
}

void object_method_bind_ptrcall(GDExtensionMethodBindPtr p_mb, GDExtensionObjectPtr p_inst,
		const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr p_r) {
	auto *bind = static_cast<const MethodBind *>(p_mb);
	if (!bind) {
		return;
	}
	rt::Object *o = live_object(p_inst);
	// These failures go to engine_error and leave the return buffer untouched.
	if (!o && !bind->sig.is_static) {
		e().engine_error("ptrcall of " + bind->cls + "::" + bind->name + " on a null or freed object");
		return;
	}
	if (bind->sig.is_vararg) {
		// Vararg methods have only the Variant call (object_method_bind_call).
		e().engine_error("ptrcall of the vararg method " + bind->cls + "::" + bind->name + " is not supported");
		return;
	}
	std::vector<Value> a;
	// Reads exactly as many arguments as the signature declares, one pointer each from p_args.
	for (size_t i = 0; i < bind->sig.args.size(); ++i) {
		a.push_back(arg_from_ptr(bind->sig.args[i], p_args[i]));
	}
	CallError err;
	// A ptrcall has no error output, so err is not reported. ret_to_ptr writes whatever value came
	// back.
	Value ret = e().call_engine_method(o, *bind, std::move(a), err);
	ret_to_ptr(bind->sig.ret, ret, p_r);
}

// Null or freed pointers are ignored.
void object_destroy(GDExtensionObjectPtr p_p) {
	if (rt::Object *o = live_object(p_p)) {
		e().destroy(o);
	}
}

GDExtensionObjectPtr global_get_singleton(GDExtensionConstStringNamePtr p_name) {
	return e().singleton(name_utf8(p_name));
}

// One binding per token. An existing binding is returned. Otherwise the create callback, if given,
// makes one, and its callbacks are stored for the free path.
void *object_get_instance_binding(
		GDExtensionObjectPtr p_p, void *p_token, const GDExtensionInstanceBindingCallbacks *p_cb) {
	rt::Object *o = live_object(p_p);
	if (!o) {
		return nullptr;
	}
	auto it = o->bindings.find(p_token);
	if (it != o->bindings.end()) {
		return it->second.binding;
	}
	if (!p_cb || !p_cb->create_callback) {
		return nullptr;
	}
	void *b = p_cb->create_callback(p_token, p_p);
	o->bindings[p_token] = Binding{ b, *p_cb };
	return b;
}
void object_set_instance_binding(
		GDExtensionObjectPtr p_p, void *p_token, void *p_binding, const GDExtensionInstanceBindingCallbacks *p_cb) {
	if (rt::Object *o = live_object(p_p)) {
		// Replaces any earlier binding for the token. Null callbacks are stored as a zeroed
		// struct.
		o->bindings[p_token] = Binding{ p_binding, p_cb ? *p_cb : GDExtensionInstanceBindingCallbacks{} };
	}
}
void object_free_instance_binding(GDExtensionObjectPtr p_p, void *p_token) {
	rt::Object *o = live_object(p_p);
	if (!o) {
		return;
	}
	auto it = o->bindings.find(p_token);
	if (it == o->bindings.end()) {
		return;
	}
	// The binding is copied and erased before free_callback runs, so the callback sees the object
	// without it.
	Binding b = it->second;
	o->bindings.erase(it);
	if (b.callbacks.free_callback) {
		b.callbacks.free_callback(p_token, p_p, b.binding);
	}
}
// Attaches the instance only when the extension class inherits the object's engine class. Either
// error leaves the object unchanged.
void object_set_instance(
		GDExtensionObjectPtr p_p, GDExtensionConstStringNamePtr p_cls, GDExtensionClassInstancePtr p_inst) {
	rt::Object *o = live_object(p_p);
	const ExtensionClass *c = e().ext_class(name_utf8(p_cls));
	if (!o || !c) {
		e().engine_error("object_set_instance: unknown object or class \"" + name_utf8(p_cls) + "\"");
		return;
	}
	if (!e().inherits(c->name, o->engine_class)) {
		e().engine_error("object_set_instance: class \"" + c->name + "\" does not extend \"" + o->engine_class + "\"");
		return;
	}
	o->ext = c;
	o->instance = p_inst;
}
GDExtensionBool object_get_class_name(
		GDExtensionConstObjectPtr p_p, GDExtensionClassLibraryPtr p_lib, GDExtensionUninitializedStringNamePtr p_r) {
	rt::Object *o = live_object(p_p);
	if (!o) {
		return false;
	}
	// The nearest class the asking library knows: its own extension class, else the engine class.
	name_init(p_r, o->ext && o->ext->library == p_lib ? o->ext->name : o->engine_class);
	return true;
}
// The tag is a NameEntry. The cast returns the same pointer when the object's class_name()
// inherits the tag's name, and nullptr otherwise.
GDExtensionObjectPtr object_cast_to(GDExtensionConstObjectPtr p_p, void *p_tag) {
	rt::Object *o = live_object(p_p);
	if (!o || !p_tag) {
		return nullptr;
	}
	return e().inherits(o->class_name(), static_cast<const NameEntry *>(p_tag)->utf8) ? o : nullptr;
}
// An id that does not resolve gives nullptr.
GDExtensionObjectPtr object_get_instance_from_id(GDObjectInstanceID p_id) {
	return live_object_by_id(p_id);
}
GDObjectInstanceID object_get_instance_id(GDExtensionConstObjectPtr p_p) {
	rt::Object *o = live_object(p_p);
	return o ? o->id : 0;
}
// The Ref buffer holds a raw object pointer, and one that does not resolve reads as null.
GDExtensionObjectPtr ref_get_object(GDExtensionConstRefPtr p_r) {
	return p_r ? live_object(*static_cast<void *const *>(p_r)) : nullptr;
}
// The Ref counts the reference it holds: the new object gains one, the old one loses its.
void ref_set_object(GDExtensionRefPtr p_r, GDExtensionObjectPtr p_o) {
	if (!p_r) {
		return;
	}
	rt::Object *old = live_object(*static_cast<void *const *>(p_r));
	rt::Object *now = live_object(p_o);
	// Setting the same object again changes no count.
	if (now == old) {
		return;
	}
	// Only reference-counted classes gain a count, matching take_ref_for_caller.
	if (now) {
		const ApiClass *c = api_class(now->engine_class);
		if (c && c->refcounted) {
			++now->refcount;
		}
	}
	*static_cast<void **>(p_r) = now;
	// The old object's reference is given back through release_reference after the new pointer is
	// stored.
	if (old) {
		e().release_reference(old);
	}
}

// --- callables -------------------------------------------------------------------------

void callable_custom_create2(GDExtensionUninitializedTypePtr p_r, GDExtensionCallableCustomInfo2 *p_info) {
	// The whole info struct is copied, so its callbacks and userdata live on with the shared data.
	// Placement new builds the shared_ptr in the uninitialised buffer.
	auto d = std::make_shared<CallableData>();
	d->kind = CallableData::Kind::CUSTOM;
	d->custom = *p_info;
	d->object = p_info->object_id;
	new (p_r) std::shared_ptr<CallableData>(std::move(d));
}
void callable_custom_create(GDExtensionUninitializedTypePtr p_r, GDExtensionCallableCustomInfo *p_info) {
	// The older info struct is copied over the front of a zeroed Info2, so the fields that Info2
	// adds stay zero.
	GDExtensionCallableCustomInfo2 i2{};
	std::memcpy(static_cast<void *>(&i2), p_info, sizeof *p_info);
	callable_custom_create2(p_r, &i2);
}
// Userdata is returned only for a custom callable made with the same token, and nullptr otherwise.
void *callable_custom_get_userdata(GDExtensionConstTypePtr p_p, void *p_token) {
	auto &d = *static_cast<const std::shared_ptr<CallableData> *>(p_p);
	return d && d->kind == CallableData::Kind::CUSTOM && d->custom.token == p_token ? d->custom.callable_userdata :
																					  nullptr;
}

void get_library_path(GDExtensionClassLibraryPtr, GDExtensionUninitializedStringPtr p_r) {
	string_init(p_r, utf8_to_utf32(e().library_path.string()));
}

// The call is traced. A null pointer keeps the earlier callbacks.
void register_main_loop_callbacks(GDExtensionClassLibraryPtr, const GDExtensionMainLoopCallbacks *p_cb) {
	e().add_trace("register_main_loop_callbacks");
	if (p_cb) {
		e().main_loop = *p_cb;
	}
}

// Casts each function to the common pointer type that get_proc_address returns.
template <class F>
GDExtensionInterfaceFunctionPtr fp(F p_f) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(p_f);
}

} // namespace

void add_classdb_functions(std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &p_t);

namespace {

// Built once, on first use. The F macro maps each name to the function of the same name. Per-type
// index functions for packed arrays and the entries that add_classdb_functions adds are added
// below.
const std::unordered_map<std::string, GDExtensionInterfaceFunctionPtr> &table() {
	static const auto T = [] {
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
		// Each packed type gets its own instantiation, and the element type picks the storage
		// layout.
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
	return T;
}

} // namespace

// A null name or no current engine gives nullptr. When cfg.version_query is off, the two version
// functions are hidden, as in an engine that lacks them.
GDExtensionInterfaceFunctionPtr get_proc_address(const char *p_name) {
	EngineImpl *e = current_engine();
	if (!p_name || !e) {
		return nullptr;
	}
	std::string n(p_name);
	if (!e->cfg.version_query && (n == "get_godot_version" || n == "get_godot_version2")) {
		return nullptr;
	}
	auto &t = table();
	auto it = t.find(n);
	return it == t.end() ? nullptr : it->second;
}

} // namespace standin
