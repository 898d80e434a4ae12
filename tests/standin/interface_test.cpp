// The C interface as an extension sees it: lookup by name, strings, Variants, builtin
// constructors and destructors.
#include <gtest/gtest.h>

#include <cstring>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

// These wrappers convert between a test Value and an engine Variant slot through rt, so Variants
// can be built and read without the interface.
void value_into_variant(const Value &p_v, void *p_slot) {
	rt::value_to_slot(p_v, p_slot);
}
Value variant_into_value(const void *p_slot) {
	return rt::slot_to_value(p_slot);
}

template <class T>
T get(Engine &p_e, const char *p_name) {
	auto f = reinterpret_cast<T>(p_e.proc_address(p_name));
	EXPECT_NE(f, nullptr) << p_name;
	return f;
}

EngineConfig quiet() {
	EngineConfig c;
	c.echo_log = false;
	return c;
}

// Unknown names give null. With version_query off, both version queries give null while other
// functions such as mem_alloc2 still resolve.
TEST(Interface, UnknownAndDisabledNamesGiveNull) {
	Engine e(quiet());
	EXPECT_EQ(e.proc_address("no_such_function"), nullptr);
	EXPECT_EQ(e.proc_address("classdb_register_extension_class"), nullptr); // only the 4.7 record is modelled
	EXPECT_NE(e.proc_address("get_godot_version2"), nullptr);
	EngineConfig old = quiet();
	old.version_query = false;
	Engine e2(old);
	EXPECT_EQ(e2.proc_address("get_godot_version"), nullptr);
	EXPECT_EQ(e2.proc_address("get_godot_version2"), nullptr);
	EXPECT_NE(e2.proc_address("mem_alloc2"), nullptr);
}

// The configured version comes back through get_godot_version2, packed into hex one byte each: 4,
// 5, 2 gives 0x040502. The text form contains "4.5.2".
TEST(Interface, ReportsTheConfiguredVersion) {
	EngineConfig c = quiet();
	c.major = 4;
	c.minor = 5;
	c.patch = 2;
	Engine e(c);
	GDExtensionGodotVersion2 v{};
	get<GDExtensionInterfaceGetGodotVersion2>(e, "get_godot_version2")(&v);
	EXPECT_EQ(v.major, 4u);
	EXPECT_EQ(v.minor, 5u);
	EXPECT_EQ(v.patch, 2u);
	EXPECT_EQ(v.hex, 0x040502u);
	EXPECT_NE(std::string(v.string).find("4.5.2"), std::string::npos);
}

TEST(Interface, StringsRoundTripUtf8AndReportLengths) {
	Engine e(quiet());
	auto make = get<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>(e, "string_new_with_utf8_chars_and_len2");
	auto to_utf8 = get<GDExtensionInterfaceStringToUtf8Chars>(e, "string_to_utf8_chars");
	auto to_latin1 = get<GDExtensionInterfaceStringToLatin1Chars>(e, "string_to_latin1_chars");
	auto index = get<GDExtensionInterfaceStringOperatorIndexConst>(e, "string_operator_index_const");
	auto destroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
			GDEXTENSION_VARIANT_TYPE_STRING);
	ASSERT_NE(destroy, nullptr);
	alignas(8) unsigned char s[8];
	// Worked count: "h"(1) + é(2) + "llo "(4) + ✓(3) + " t"(2) = 12 bytes, which make 9
	// characters.
	const char text[] = "h\xC3\xA9llo \xE2\x9C\x93 tail";
	EXPECT_EQ(make(s, text, 12), 0); // twelve bytes: up to "t" of "tail"
	// With a null buffer, to_utf8 only reports the full byte length.
	EXPECT_EQ(to_utf8(s, nullptr, 0), 12);
	char buf[32] = {};
	EXPECT_EQ(to_utf8(s, buf, 4), 12); // writes at most 4 bytes, no terminator
	// buf was zero-filled, so the string stops after the 4 written bytes.
	EXPECT_EQ(std::string(buf), "h\xC3\xA9l");
	// Indexing is by character, not byte: index 1 is é even though it spans bytes 1 and 2.
	EXPECT_EQ(*index(s, 1), U'\u00e9');
	EXPECT_EQ(to_latin1(s, nullptr, 0), 9); // "héllo ✓ t": one byte per character
	destroy(s);
	// Broken UTF-8 is reported, and a length beyond a terminator stops at it.
	EXPECT_NE(make(s, "a\xC3", 2), 0);
	destroy(s);
	// The length says 5, but the null at byte 2 ends the text, leaving only "ab".
	EXPECT_EQ(make(s, "ab\0cd", 5), 0);
	EXPECT_EQ(to_utf8(s, nullptr, 0), 2);
	destroy(s);
}

// Handles are compared as raw bytes. Equal text from the UTF-8 and Latin-1 constructors gives
// identical handles, while different text gives a different one.
TEST(Interface, StringNamesAreInterned) {
	Engine e(quiet());
	auto make = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	auto make_latin1 = get<GDExtensionInterfaceStringNameNewWithLatin1Chars>(e, "string_name_new_with_latin1_chars");
	alignas(8) unsigned char a[8], b[8], c[8];
	make(a, "font_size");
	make_latin1(b, "font_size", true);
	make(c, "font_sizes");
	EXPECT_EQ(std::memcmp(a, b, 8), 0);
	EXPECT_NE(std::memcmp(a, c, 8), 0);
}

// Names are counted per value that holds them, as the engine's reference counts do, so a
// leaked or twice-destroyed name shows in the counts.
TEST(Interface, StringNamesAreCountedPerValue) {
	Engine e(quiet());
	auto make = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	auto copy = get<GDExtensionInterfaceVariantGetPtrConstructor>(e, "variant_get_ptr_constructor")(
			GDEXTENSION_VARIANT_TYPE_STRING_NAME, 1);
	auto destroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
			GDEXTENSION_VARIANT_TYPE_STRING_NAME);
	// The counts are static on Engine and shared across tests, so each check is a delta from the
	// starting value.
	const StringNameCounts before = Engine::string_name_counts();
	alignas(8) unsigned char a[8], b[8], empty[8];
	make(a, "counted name");
	// Copy constructor index 1 takes the source name as its only argument. make plus copy of one
	// text adds two references but only one name.
	GDExtensionConstTypePtr args[1] = { a };
	copy(b, args);
	make(empty, "");
	EXPECT_EQ(Engine::string_name_counts().references, before.references + 2);
	EXPECT_EQ(Engine::string_name_counts().names, before.names + 1);
	// Each destroy drops one reference. Once all holders are destroyed, references, names and
	// faults are back where they started.
	destroy(a);
	EXPECT_EQ(Engine::string_name_counts().references, before.references + 1);
	destroy(b);
	destroy(empty);
	const StringNameCounts after = Engine::string_name_counts();
	EXPECT_EQ(after.references, before.references);
	EXPECT_EQ(after.names, before.names);
	EXPECT_EQ(after.faults, before.faults);
}

TEST(Interface, NamesInsideVariantsAreCountedToo) {
	Engine e(quiet());
	auto vcopy = get<GDExtensionInterfaceVariantNewCopy>(e, "variant_new_copy");
	auto vdestroy = get<GDExtensionInterfaceVariantDestroy>(e, "variant_destroy");
	const ObjectId node = e.instantiate("Node");
	// Each value holds a name somewhere: directly, as a signal name, inside an array, or as a
	// dictionary key.
	const Value values[] = { Value(StringName{ "held name" }), Value(Signal{ node, "held signal" }),
		Value(Array{ { Value(StringName{ "held in array" }) } }),
		Value(Dictionary{ { { Value(StringName{ "held key" }), Value(int64_t(1)) } } }) };
	for (const Value &v : values) {
		SCOPED_TRACE(v.to_string());
		const StringNameCounts before = Engine::string_name_counts();
		// 24 bytes is the Variant slot size used throughout these tests.
		alignas(8) unsigned char first[24], second[24];
		value_into_variant(v, first);
		// Copying must add references for the names inside. Destroying both Variants must bring
		// the count back with no new faults.
		vcopy(second, first);
		EXPECT_GT(Engine::string_name_counts().references, before.references);
		EXPECT_EQ(variant_into_value(second), v);
		vdestroy(first);
		vdestroy(second);
		const StringNameCounts after = Engine::string_name_counts();
		EXPECT_EQ(after.references, before.references);
		EXPECT_EQ(after.faults, before.faults);
	}
}

TEST(Interface, MisusedStringNamesAreFaults) {
	Engine e(quiet());
	auto make = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	auto copy = get<GDExtensionInterfaceVariantGetPtrConstructor>(e, "variant_get_ptr_constructor")(
			GDEXTENSION_VARIANT_TYPE_STRING_NAME, 1);
	auto destroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
			GDEXTENSION_VARIANT_TYPE_STRING_NAME);
	// Each case misuses a StringName in one way. The engine must count a fault and print a message
	// starting "standin: " to stderr, which the loop captures.
	struct Case {
		const char *what;
		void (*misuse)(
				GDExtensionInterfaceStringNameNewWithUtf8Chars, GDExtensionPtrConstructor, GDExtensionPtrDestructor);
	};
	const Case cases[] = {
		{ "two values share one reference (a byte copy), both destroyed",
				[](auto p_make, auto, auto p_destroy) {
					alignas(8) unsigned char a[8], alias[8];
					p_make(a, "aliased name");
					// memcpy duplicates the handle without taking a reference, so the second
					// destroy finds none left.
					std::memcpy(alias, a, 8);
					p_destroy(a);
					p_destroy(alias);
				} },
		{ "one value destroyed twice",
				[](auto p_make, auto, auto p_destroy) {
					alignas(8) unsigned char a[8];
					p_make(a, "twice destroyed");
					p_destroy(a);
					p_destroy(a);
				} },
		{ "an empty name destroyed twice",
				[](auto p_make, auto, auto p_destroy) {
					alignas(8) unsigned char a[8];
					p_make(a, "");
					p_destroy(a);
					p_destroy(a);
				} },
		{ "a destroyed value copied",
				[](auto p_make, auto p_copy, auto p_destroy) {
					alignas(8) unsigned char a[8], b[8];
					p_make(a, "copied after destroy");
					p_destroy(a);
					GDExtensionConstTypePtr args[1] = { a };
					p_copy(b, args);
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Faults are read before each case, so the check only needs an increase.
		const uint64_t faults = Engine::string_name_counts().faults;
		::testing::internal::CaptureStderr();
		c.misuse(make, copy, destroy);
		const std::string said = ::testing::internal::GetCapturedStderr();
		EXPECT_GT(Engine::string_name_counts().faults, faults);
		EXPECT_NE(said.find("standin: "), std::string::npos);
	}
}

// Every builtin the add-on uses goes into a Variant and back unchanged.
TEST(Interface, BuiltinsRoundTripThroughVariants) {
	Engine e(quiet());
	auto from = get<GDExtensionInterfaceGetVariantFromTypeConstructor>(e, "get_variant_from_type_constructor");
	auto to = get<GDExtensionInterfaceGetVariantToTypeConstructor>(e, "get_variant_to_type_constructor");
	auto vtype = get<GDExtensionInterfaceVariantGetType>(e, "variant_get_type");
	auto vdestroy = get<GDExtensionInterfaceVariantDestroy>(e, "variant_destroy");
	auto tdestroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor");
	ObjectId node = e.instantiate("Node");
	std::vector<Value> values = { Value(true), Value(int64_t(-5)), Value(2.5), Value("text \xE2\x9C\x93"),
		Value(StringName{ "name" }), Value(NodePath{ "a/b" }), Value(Vector2{ 1.5f, -2 }),
		Value(Rect2{ { 1, 2 }, { 3, 4 } }), Value(Color{ 0.1f, 0.2f, 0.3f, 0.4f }), Value(Rid{ 42 }),
		Value(ObjectRef{ node }), Value(Callable::method(node, "queue_free")), Value(Signal{ node, "ready" }),
		Value(Array{ { Value(int64_t(1)), Value("x") } }), Value(Dictionary{ { { Value("k"), Value(int64_t(2)) } } }),
		Value(PackedStringArray{ { "a", "b" } }), Value(PackedByteArray{ { 1, 2, 255 } }),
		Value(PackedInt32Array{ { -1, 7 } }), Value(PackedFloat32Array{ { 0.5f } }),
		Value(PackedColorArray{ { Color{ 1, 0, 0, 1 } } }), Value(PackedVector2Array{ { Vector2{ 1, 2 } } }) };
	for (const Value &v : values) {
		// The Value's type number is used directly as the interface's variant type.
		auto t = static_cast<GDExtensionVariantType>(v.type());
		ASSERT_NE(from(t), nullptr) << v.to_string();
		// Build the typed value through a Variant made by the test's own Value conversion.
		alignas(8) unsigned char variant[24], typed[64] = {}, variant2[24];
		// value -> Variant (engine storage) -> typed -> Variant -> value
		value_into_variant(v, variant);
		EXPECT_EQ(vtype(variant), t);
		// to(t) moves the value into a plain typed slot and from(t) builds a new Variant from it.
		// Comparing the result with v checks both directions.
		to(t)(typed, variant);
		from(t)(variant2, typed);
		EXPECT_EQ(variant_into_value(variant2), v) << v.to_string();
		vdestroy(variant);
		vdestroy(variant2);
		// tdestroy returns null for types that own no memory, and their typed slot needs no
		// cleanup.
		if (auto d = tdestroy(t)) {
			d(typed);
		}
	}
}

TEST(Interface, DestructorsExistOnlyForTypesThatOwnMemory) {
	Engine e(quiet());
	auto tdestroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor");
	// Types that own heap memory must have a destructor. Plain data types and Object must not.
	for (auto t : { GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_STRING_NAME,
				 GDEXTENSION_VARIANT_TYPE_CALLABLE, GDEXTENSION_VARIANT_TYPE_ARRAY, GDEXTENSION_VARIANT_TYPE_DICTIONARY,
				 GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY }) {
		EXPECT_NE(tdestroy(t), nullptr) << t;
	}
	for (auto t : { GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_COLOR,
				 GDEXTENSION_VARIANT_TYPE_VECTOR2, GDEXTENSION_VARIANT_TYPE_RECT2, GDEXTENSION_VARIANT_TYPE_RID,
				 GDEXTENSION_VARIANT_TYPE_OBJECT }) {
		EXPECT_EQ(tdestroy(t), nullptr) << t;
	}
}

TEST(Interface, ConstructorsByTheDataIndexes) {
	Engine e(quiet());
	auto ctor = get<GDExtensionInterfaceVariantGetPtrConstructor>(e, "variant_get_ptr_constructor");
	auto make_name = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	auto from = get<GDExtensionInterfaceGetVariantFromTypeConstructor>(e, "get_variant_from_type_constructor");
	auto vdestroy = get<GDExtensionInterfaceVariantDestroy>(e, "variant_destroy");
	// Callable index 2: from an object and a method name.
	ObjectId node = e.instantiate("Node");
	// Turns the instance id into the object pointer the constructor expects.
	GDExtensionObjectPtr obj = reinterpret_cast<GDExtensionInterfaceObjectGetInstanceFromId>(
			e.proc_address("object_get_instance_from_id"))(node);
	alignas(8) unsigned char name[8], callable[16], variant[24];
	make_name(name, "queue_free");
	// The index-2 constructor takes a pointer to the object pointer, then the method StringName.
	const void *args[] = { &obj, name };
	ASSERT_NE(ctor(GDEXTENSION_VARIANT_TYPE_CALLABLE, 2), nullptr);
	EXPECT_EQ(ctor(GDEXTENSION_VARIANT_TYPE_CALLABLE, 3), nullptr); // no such index in the data
	ctor(GDEXTENSION_VARIANT_TYPE_CALLABLE, 2)(callable, args);
	from(GDEXTENSION_VARIANT_TYPE_CALLABLE)(variant, callable);
	Value v = variant_into_value(variant);
	ASSERT_TRUE(v.is<Callable>());
	EXPECT_EQ(v.as<Callable>().object(), node);
	EXPECT_EQ(v.as<Callable>().method_name(), "queue_free");
	vdestroy(variant);
	get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
			GDEXTENSION_VARIANT_TYPE_CALLABLE)(callable);
	// Color index 4: four floats, read as the engine's float arguments (double).
	double rgba[4] = { 0.25, 0.5, 0.75, 1.0 };
	// Each argument points to a double, but the Color built from them holds floats.
	const void *cargs[] = { &rgba[0], &rgba[1], &rgba[2], &rgba[3] };
	float color[4];
	ctor(GDEXTENSION_VARIANT_TYPE_COLOR, 4)(color, cargs);
	EXPECT_FLOAT_EQ(color[0], 0.25f);
	EXPECT_FLOAT_EQ(color[3], 1.0f);
	// Array index 0, then copy (index 1) shares the same array.
	alignas(8) unsigned char a1[8], a2[8];
	// Index 0 takes no arguments, so nullptr is passed. The index-1 copy then yields a
	// byte-identical handle to the same array.
	ctor(GDEXTENSION_VARIANT_TYPE_ARRAY, 0)(a1, nullptr);
	const void *aargs[] = { a1 };
	ctor(GDEXTENSION_VARIANT_TYPE_ARRAY, 1)(a2, aargs);
	EXPECT_EQ(std::memcmp(a1, a2, 8), 0);
	auto adestroy = get<GDExtensionInterfaceVariantGetPtrDestructor>(e, "variant_get_ptr_destructor")(
			GDEXTENSION_VARIANT_TYPE_ARRAY);
	// Both holders are destroyed, one destroy per handle.
	adestroy(a1);
	adestroy(a2);
}

TEST(Interface, BuiltinMethodsByTheDataHash) {
	Engine e(quiet());
	auto lookup = get<GDExtensionInterfaceVariantGetPtrBuiltinMethod>(e, "variant_get_ptr_builtin_method");
	auto make_name = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	alignas(8) unsigned char append[8], size[8], join[8];
	make_name(append, "append");
	make_name(size, "size");
	make_name(join, "join");
	// Lookup goes by type, name and hash together. A hash one off, or a method missing from the
	// data, gives null.
	EXPECT_EQ(lookup(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, append, 816187995), nullptr); // wrong hash
	EXPECT_EQ(lookup(GDEXTENSION_VARIANT_TYPE_STRING, join, 3595973238), nullptr); // not modelled
	auto app = lookup(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, append, 816187996);
	auto count = lookup(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, size, 3173160232);
	ASSERT_NE(app, nullptr);
	ASSERT_NE(count, nullptr);
	alignas(8) unsigned char psa[16], text[8];
	rt::type_init_default(VariantType::PACKED_STRING_ARRAY, psa);
	rt::value_to_type(Value("one"), VariantType::STRING, text);
	// failed starts at 2 so the check shows append wrote its return byte; after two appends it is
	// 0.
	uint8_t failed = 2;
	const void *args[] = { text };
	// The final argument is the argument count.
	app(psa, args, &failed, 1);
	app(psa, args, &failed, 1);
	EXPECT_EQ(failed, 0);
	int64_t n = -1;
	// size takes no arguments and writes the count, 2, into n.
	count(psa, nullptr, &n, 0);
	EXPECT_EQ(n, 2);
	EXPECT_EQ(rt::type_to_value(VariantType::PACKED_STRING_ARRAY, psa), Value(PackedStringArray{ { "one", "one" } }));
	rt::type_destroy(VariantType::STRING, text);
	rt::type_destroy(VariantType::PACKED_STRING_ARRAY, psa);
	// Arrays are shared: appending through one copy shows in the other.
	alignas(8) unsigned char arr[8], arr2[8], item[24];
	rt::type_init_default(VariantType::ARRAY, arr);
	// arr2 shares arr's array after type_copy, so an append through arr shows when arr2 is read.
	rt::type_copy(VariantType::ARRAY, arr2, arr);
	rt::value_to_slot(Value(int64_t(5)), item);
	const void *aargs[] = { item };
	// nullptr is passed as the return slot for Array's append.
	lookup(GDEXTENSION_VARIANT_TYPE_ARRAY, append, 3316032543)(arr, aargs, nullptr, 1);
	EXPECT_EQ(rt::type_to_value(VariantType::ARRAY, arr2), Value(Array{ { Value(int64_t(5)) } }));
	rt::slot_destroy(item);
	rt::type_destroy(VariantType::ARRAY, arr);
	rt::type_destroy(VariantType::ARRAY, arr2);
}

TEST(Interface, VariantCallOnCallablesBindsAndCalls) {
	Engine e(quiet());
	auto vcall = get<GDExtensionInterfaceVariantCall>(e, "variant_call");
	auto make_name = get<GDExtensionInterfaceStringNameNewWithUtf8Chars>(e, "string_name_new_with_utf8_chars");
	auto vdestroy = get<GDExtensionInterfaceVariantDestroy>(e, "variant_destroy");
	ObjectId node = e.instantiate("Node");
	alignas(8) unsigned char self[24], arg[24], ret[24], name[8];
	// self is a Callable for the node's set_name. Calling its bind method through variant_call
	// returns a new Callable that carries "bound".
	value_into_variant(Value(Callable::method(node, "set_name")), self);
	value_into_variant(Value("bound"), arg);
	make_name(name, "bind");
	const void *args[] = { arg };
	GDExtensionCallError err{};
	vcall(self, name, args, 1, ret, &err);
	ASSERT_EQ(err.error, GDEXTENSION_CALL_OK);
	Value bound = variant_into_value(ret);
	ASSERT_TRUE(bound.is<Callable>());
	EXPECT_EQ(bound.as<Callable>().bound_arguments(), std::vector<Value>{ Value("bound") });
	vdestroy(ret);
	// Calling the bound callable passes the bound argument: the node is renamed.
	alignas(8) unsigned char bself[24];
	value_into_variant(bound, bself);
	make_name(name, "call");
	// Called with no arguments, the bound Callable passes "bound" to set_name, so the node is
	// renamed.
	vcall(bself, name, nullptr, 0, ret, &err);
	EXPECT_EQ(err.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ(e.call(node, "get_name"), Value(StringName{ "bound" }));
	vdestroy(ret);
	// An unknown method name puts GDEXTENSION_CALL_ERROR_INVALID_METHOD into err; ret is still
	// destroyed afterwards.
	make_name(name, "no_such_method");
	vcall(bself, name, nullptr, 0, ret, &err);
	EXPECT_EQ(err.error, GDEXTENSION_CALL_ERROR_INVALID_METHOD);
	vdestroy(ret);
	// Each Variant written in this test is destroyed exactly once at the end.
	vdestroy(bself);
	vdestroy(self);
	vdestroy(arg);
}

} // namespace
} // namespace standin
