// The Variant conversion rules the stand-in answers with (see standin/README.md).
#include <gtest/gtest.h>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

using VT = VariantType;

struct ConvCase {
	VT from, to;
	bool strict, lenient;
};

class ConversionTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTest, TableEntry) {
	EngineConfig cfg;
	cfg.echo_log = false;
	Engine e(cfg);
	auto strict =
			reinterpret_cast<GDExtensionInterfaceVariantCanConvertStrict>(e.proc_address("variant_can_convert_strict"));
	auto lenient = reinterpret_cast<GDExtensionInterfaceVariantCanConvert>(e.proc_address("variant_can_convert"));
	const ConvCase &c = GetParam();
	auto f = static_cast<GDExtensionVariantType>(c.from), t = static_cast<GDExtensionVariantType>(c.to);
	EXPECT_EQ(bool(strict(f, t)), c.strict)
			<< variant_type_name(c.from) << " -> " << variant_type_name(c.to) << " strict";
	EXPECT_EQ(bool(lenient(f, t)), c.lenient)
			<< variant_type_name(c.from) << " -> " << variant_type_name(c.to) << " lenient";
	// Whatever converts strictly also converts under the lenient rules.
	if (c.strict) {
		EXPECT_TRUE(c.lenient);
	}
}

INSTANTIATE_TEST_SUITE_P(Rules, ConversionTest,
		::testing::Values(
				// the number family
				ConvCase{ VT::Int, VT::Float, true, true }, ConvCase{ VT::Float, VT::Int, true, true },
				ConvCase{ VT::Bool, VT::Int, true, true }, ConvCase{ VT::Int, VT::Bool, true, true },
				ConvCase{ VT::Float, VT::Bool, true, true }, ConvCase{ VT::String, VT::Int, false, true },
				ConvCase{ VT::String, VT::Bool, false, true },
				// text family
				ConvCase{ VT::String, VT::StringName, true, true }, ConvCase{ VT::StringName, VT::String, true, true },
				ConvCase{ VT::String, VT::NodePath, true, true }, ConvCase{ VT::NodePath, VT::String, true, true },
				ConvCase{ VT::Int, VT::String, false, true }, ConvCase{ VT::Array, VT::String, false, true },
				// objects and nil
				ConvCase{ VT::Nil, VT::Object, true, true }, ConvCase{ VT::Nil, VT::Int, false, false },
				ConvCase{ VT::Object, VT::Int, false, false }, ConvCase{ VT::Int, VT::Nil, true, true },
				// containers
				ConvCase{ VT::Array, VT::PackedStringArray, true, true },
				ConvCase{ VT::PackedByteArray, VT::Array, true, true },
				ConvCase{ VT::Array, VT::Dictionary, false, false }, ConvCase{ VT::Array, VT::Int, false, false },
				ConvCase{ VT::Dictionary, VT::Array, false, false }, ConvCase{ VT::Array, VT::String, false, true },
				// vectors and colours
				ConvCase{ VT::Vector2i, VT::Vector2, true, true }, ConvCase{ VT::Rect2, VT::Rect2i, true, true },
				ConvCase{ VT::Vector2, VT::Rect2, false, false }, ConvCase{ VT::String, VT::Color, true, true },
				ConvCase{ VT::Color, VT::Int, false, false }, ConvCase{ VT::Object, VT::Rid, true, true }));

TEST(Conversion, ConvertedValues) {
	struct Case {
		Value in;
		VT to;
		Value out;
	};
	for (const Case &c : { Case{ Value(int64_t(3)), VT::Float, Value(3.0) },
				 Case{ Value(2.9), VT::Int, Value(int64_t(2)) }, Case{ Value(-2.9), VT::Int, Value(int64_t(-2)) },
				 Case{ Value(true), VT::Int, Value(int64_t(1)) }, Case{ Value(int64_t(0)), VT::Bool, Value(false) },
				 Case{ Value("abc"), VT::StringName, Value(StringName{ "abc" }) },
				 Case{ Value(StringName{ "x" }), VT::String, Value("x") },
				 Case{ Value(int64_t(14)), VT::String, Value("14") },
				 Case{ Value(Vector2i{ 3, -4 }), VT::Vector2, Value(Vector2{ 3, -4 }) },
				 Case{ Value(1e300), VT::Int, Value(INT64_MAX) },
				 Case{ Value(Array{ { Value("a"), Value("b") } }), VT::PackedStringArray,
						 Value(PackedStringArray{ { "a", "b" } }) },
				 Case{ Value(PackedInt32Array{ { 1, 2 } }), VT::Array,
						 Value(Array{ { Value(int64_t(1)), Value(int64_t(2)) } }) } }) {
		auto r = rt::convert(c.in, c.to);
		ASSERT_TRUE(r.has_value()) << c.in.to_string() << " -> " << variant_type_name(c.to);
		EXPECT_EQ(*r, c.out) << c.in.to_string() << " -> " << variant_type_name(c.to) << " gave " << r->to_string();
	}
	EXPECT_FALSE(rt::convert(Value(Array{}), VT::Int).has_value());
	EXPECT_FALSE(rt::convert(Value(Array{ { Value(Array{}) } }), VT::PackedInt32Array).has_value());
}

} // namespace
} // namespace standin
