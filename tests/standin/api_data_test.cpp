// Engine facts the stand-in takes from extension_api-4.6.3.json: method binds by hash,
// virtual hashes, builtin sizes.
#include <gtest/gtest.h>

#include "api_data.h"
#include "engine_impl.h"
#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

// Builds engine StringNames from C strings by calling the interface's
// string_name_new_with_utf8_chars through the engine's proc_address table, so the tests can pass
// class and method names the way an extension would.
struct Names {
	GDExtensionInterfaceStringNameNewWithUtf8Chars make;
	explicit Names(Engine &p_e) :
		make(reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8Chars>(
				p_e.proc_address("string_name_new_with_utf8_chars"))) {}
	// Each call fills a fresh zeroed 8-byte buffer, the StringName size the builtin-size test
	// below checks, and returns it by value for the caller to pass as a pointer.
	std::array<unsigned char, 8> operator()(const char *p_s) const {
		std::array<unsigned char, 8> n{};
		make(n.data(), p_s);
		return n;
	}
};

// One lookup case: the class and method names, the hash handed to classdb_get_method_bind, and
// whether a non-null bind is expected.
struct BindCase {
	const char *cls;
	const char *method;
	// The hash is 64-bit because values such as 3927539163 do not fit a signed 32-bit int.
	int64_t hash;
	bool found;
};

class MethodBindTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(MethodBindTest, BindExistsOnlyForTheDataHash) {
	EngineConfig cfg;
	cfg.echo_log = false;
	// Each case builds its own engine, so no lookup sees state left by another case.
	Engine e(cfg);
	Names name(e);
	auto get_bind =
			reinterpret_cast<GDExtensionInterfaceClassdbGetMethodBind>(e.proc_address("classdb_get_method_bind"));
	// Stops the case before a null function pointer is called.
	ASSERT_NE(get_bind, nullptr);
	const BindCase &c = GetParam();
	auto cls = name(c.cls), method = name(c.method);
	// Only the nullness of the bind is compared, so this checks that a bind exists for the pair
	// and hash, not which bind comes back.
	EXPECT_EQ(get_bind(cls.data(), method.data(), c.hash) != nullptr, c.found)
			<< c.cls << "::" << c.method << " " << c.hash;
}

// The first two cases differ only by one in the hash, so the lookup must match the hash exactly.
// Object::connect accepts two different hashes. Control::add_child passes with Node's hash, so the
// lookup follows the base class. A virtual, an unknown method and an unknown class all give null.
INSTANTIATE_TEST_SUITE_P(Hashes, MethodBindTest,
		::testing::Values(BindCase{ "Engine", "is_editor_hint", 36873697, true },
				BindCase{ "Engine", "is_editor_hint", 36873698, false },
				BindCase{ "OS", "has_feature", 3927539163, true }, BindCase{ "Object", "connect", 1518946055, true },
				BindCase{ "Object", "connect", 1469446357, true }, // compatibility hash of 4.x
				BindCase{ "Object", "connect", 0, false }, BindCase{ "Object", "emit_signal", 4047867050, true },
				BindCase{ "Object", "call_deferred", 3400424181, true },
				BindCase{ "Object", "notification", 4023243586, true },
				BindCase{ "Node", "add_child", 3863233950, true },
				BindCase{ "Control", "add_child", 3863233950, true }, // inherited from Node
				BindCase{ "CanvasItem", "draw_rect", 2773573813, true },
				BindCase{ "Control", "grab_focus", 107499316, true },
				BindCase{ "Control", "get_theme_color", 2798751242, true },
				BindCase{ "EditorSettings", "set_setting", 402577236, true },
				BindCase{ "Node", "_ready", 3218959716, false }, // virtuals have no bind
				BindCase{ "Node", "no_such_method", 0, false }, BindCase{ "NoSuchClass", "free", 0, false }));

// Virtual hashes come from rt::api_virtual, not from the bind table tested above.
TEST(ApiData, VirtualHashesAreTheDataOnes) {
	struct V {
		const char *cls, *name;
		uint32_t hash;
	};
	for (V v : { V{ "Node", "_ready", 3218959716u }, V{ "Node", "_process", 373806689u },
				 V{ "CanvasItem", "_draw", 3218959716u }, V{ "Control", "_gui_input", 3754044979u },
				 V{ "Node", "_enter_tree", 3218959716u }, V{ "Node", "_exit_tree", 3218959716u },
				 V{ "Control", "_ready", 3218959716u } }) {
		const rt::ApiMethod *m = rt::api_virtual(v.cls, v.name);
		// Stops before m is dereferenced when the virtual is missing.
		ASSERT_NE(m, nullptr) << v.cls << "." << v.name;
		EXPECT_EQ(m->hash, v.hash) << v.cls << "." << v.name;
	}
	// A plain method gives null here even though it has a bind.
	EXPECT_EQ(rt::api_virtual("Node", "add_child"), nullptr);
}

// Checks that the sizes read from the data and the ones rt::type_size uses agree type by type, so
// a mismatch in either table fails the test.
TEST(ApiData, BuiltinSizesMatchTheFloat64Configuration) {
	struct S {
		const char *name;
		VariantType type;
		int size;
	};
	// The sizes the extension allocates for each type, as listed for float_64.
	for (S s : { S{ "String", VariantType::STRING, 8 }, S{ "StringName", VariantType::STRING_NAME, 8 },
				 S{ "Callable", VariantType::CALLABLE, 16 }, S{ "Array", VariantType::ARRAY, 8 },
				 S{ "Dictionary", VariantType::DICTIONARY, 8 },
				 S{ "PackedStringArray", VariantType::PACKED_STRING_ARRAY, 16 },
				 S{ "PackedByteArray", VariantType::PACKED_BYTE_ARRAY, 16 },
				 S{ "PackedInt32Array", VariantType::PACKED_INT32_ARRAY, 16 },
				 S{ "PackedFloat32Array", VariantType::PACKED_FLOAT32_ARRAY, 16 },
				 S{ "PackedColorArray", VariantType::PACKED_COLOR_ARRAY, 16 },
				 S{ "PackedVector2Array", VariantType::PACKED_VECTOR2_ARRAY, 16 }, S{ "Color", VariantType::COLOR, 16 },
				 S{ "Vector2", VariantType::VECTOR2, 8 }, S{ "Rect2", VariantType::RECT2, 16 },
				 S{ "RID", VariantType::RID, 8 }, S{ "Object", VariantType::OBJECT, 8 },
				 S{ "Signal", VariantType::SIGNAL, 16 }, S{ "NodePath", VariantType::NODE_PATH, 8 },
				 S{ "Transform2D", VariantType::TRANSFORM2_D, 24 }, S{ "Projection", VariantType::PROJECTION, 64 } }) {
		EXPECT_EQ(rt::api_builtin_size(s.name), s.size) << s.name;
		EXPECT_EQ(rt::type_size(s.type), size_t(s.size)) << s.name;
	}
	// Variant is checked apart because it has no VariantType entry. Both the data size and the
	// layout of rt::VariantSlot must be 24 bytes.
	EXPECT_EQ(rt::api_builtin_size("Variant"), 24);
	EXPECT_EQ(sizeof(rt::VariantSlot), 24u);
}

TEST(ApiData, EveryModelledEngineMethodIsDeclaredWhereItIsRegistered) {
	EngineConfig cfg;
	cfg.echo_log = false;
	Engine e(cfg);
	// Each key pairs the class a method is registered under with the method name.
	for (auto &[key, fn] : e.get_impl().engine_methods) {
		const rt::ApiMethod *m = rt::api_method(key.first, key.second);
		ASSERT_NE(m, nullptr) << key.first << "::" << key.second << " is not in the data";
		// The data must declare the method on that same class. A method registered on a subclass
		// whose declaration lives on a base class fails here.
		EXPECT_STREQ(m->cls, key.first.c_str()) << key.second << " is declared by " << m->cls;
		EXPECT_FALSE(m->flags & 8) << key.first << "::" << key.second << " is a virtual";
	}
}

TEST(ApiData, DefaultArgumentsComeFromTheData) {
	const rt::ApiMethod *m = rt::api_method("CanvasItem", "draw_rect");
	ASSERT_NE(m, nullptr);
	// The signature gives one optional default per argument, in argument order.
	rt::Signature s = rt::api_signature(*m);
	ASSERT_EQ(s.args.size(), 5u);
	// The first argument (the rect) has no default, so a caller must always pass it.
	EXPECT_FALSE(s.defaults[0].has_value());
	// parse_default reads the default text in the data as the argument's type. For example, the
	// width default becomes the float -1.0.
	EXPECT_EQ(rt::parse_default(*s.defaults[2], s.args[2]), Value(true)); // filled
	EXPECT_EQ(rt::parse_default(*s.defaults[3], s.args[3]), Value(-1.0)); // width
	EXPECT_EQ(rt::parse_default(*s.defaults[4], s.args[4]), Value(false)); // antialiased
	const rt::ApiMethod *c = rt::api_method("Object", "connect");
	rt::Signature cs = rt::api_signature(*c);
	// An enum return type is mapped to INT.
	EXPECT_EQ(cs.ret.vt, VariantType::INT); // enum::Error
	EXPECT_EQ(cs.args[1].vt, VariantType::CALLABLE);
	// The argument's meta string is kept beside its Variant type.
	EXPECT_EQ(cs.args[2].meta, "uint32");
}

} // namespace
} // namespace standin
