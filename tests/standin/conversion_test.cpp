// The Variant conversion rules the stand-in answers with (see standin/README.md).
#include <gtest/gtest.h>

#include <limits>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

using VT = VariantType;

// Expected answers of variant_can_convert_strict and variant_can_convert for one pair of types.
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
	// VariantType values are passed straight through as the interface's type numbers.
	auto f = static_cast<GDExtensionVariantType>(c.from), t = static_cast<GDExtensionVariantType>(c.to);
	// The interface returns a GDExtensionBool, so it is narrowed to bool before comparing.
	EXPECT_EQ(bool(strict(f, t)), c.strict)
			<< variant_type_name(c.from) << " -> " << variant_type_name(c.to) << " strict";
	EXPECT_EQ(bool(lenient(f, t)), c.lenient)
			<< variant_type_name(c.from) << " -> " << variant_type_name(c.to) << " lenient";
	// Whatever converts strictly also converts under the lenient rules.
	if (c.strict) {
		// This checks the table itself: a case marked strict but not lenient fails whatever the
		// engine answers.
		EXPECT_TRUE(c.lenient);
	}
}

// For example, STRING to INT passes only under the lenient rules. NIL converts to OBJECT but not
// to INT, while INT converts to NIL under both rules.
INSTANTIATE_TEST_SUITE_P(Rules, ConversionTest,
		::testing::Values(
				// the number family
				ConvCase{ VT::INT, VT::FLOAT, true, true }, ConvCase{ VT::FLOAT, VT::INT, true, true },
				ConvCase{ VT::BOOL, VT::INT, true, true }, ConvCase{ VT::INT, VT::BOOL, true, true },
				ConvCase{ VT::FLOAT, VT::BOOL, true, true }, ConvCase{ VT::STRING, VT::INT, false, true },
				ConvCase{ VT::STRING, VT::BOOL, false, true },
				// text family
				ConvCase{ VT::STRING, VT::STRING_NAME, true, true },
				ConvCase{ VT::STRING_NAME, VT::STRING, true, true }, ConvCase{ VT::STRING, VT::NODE_PATH, true, true },
				ConvCase{ VT::NODE_PATH, VT::STRING, true, true }, ConvCase{ VT::INT, VT::STRING, false, true },
				ConvCase{ VT::ARRAY, VT::STRING, false, true },
				// objects and nil
				ConvCase{ VT::NIL, VT::OBJECT, true, true }, ConvCase{ VT::NIL, VT::INT, false, false },
				ConvCase{ VT::OBJECT, VT::INT, false, false }, ConvCase{ VT::INT, VT::NIL, true, true },
				// containers
				ConvCase{ VT::ARRAY, VT::PACKED_STRING_ARRAY, true, true },
				ConvCase{ VT::PACKED_BYTE_ARRAY, VT::ARRAY, true, true },
				ConvCase{ VT::ARRAY, VT::DICTIONARY, false, false }, ConvCase{ VT::ARRAY, VT::INT, false, false },
				ConvCase{ VT::DICTIONARY, VT::ARRAY, false, false }, ConvCase{ VT::ARRAY, VT::STRING, false, true },
				// vectors and colours
				ConvCase{ VT::VECTOR2I, VT::VECTOR2, true, true }, ConvCase{ VT::RECT2, VT::RECT2I, true, true },
				ConvCase{ VT::VECTOR2, VT::RECT2, false, false }, ConvCase{ VT::STRING, VT::COLOR, true, true },
				ConvCase{ VT::COLOR, VT::INT, false, false }, ConvCase{ VT::OBJECT, VT::RID, true, true }));

TEST(Conversion, ConvertedValues) {
	struct Case {
		Value in;
		VT to;
		Value out;
	};
	// Float to int truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
	for (const Case &c : { Case{ Value(int64_t(3)), VT::FLOAT, Value(3.0) },
				 Case{ Value(2.9), VT::INT, Value(int64_t(2)) }, Case{ Value(-2.9), VT::INT, Value(int64_t(-2)) },
				 Case{ Value(true), VT::INT, Value(int64_t(1)) }, Case{ Value(int64_t(0)), VT::BOOL, Value(false) },
				 Case{ Value("abc"), VT::STRING_NAME, Value(StringName{ "abc" }) },
				 Case{ Value(StringName{ "x" }), VT::STRING, Value("x") },
				 Case{ Value(int64_t(14)), VT::STRING, Value("14") },
				 Case{ Value(Vector2i{ 3, -4 }), VT::VECTOR2, Value(Vector2{ 3, -4 }) },
				 // Out of range, the engine's cast gives the lowest value whatever the sign.
				 Case{ Value(1e300), VT::INT, Value(INT64_MIN) }, Case{ Value(-1e300), VT::INT, Value(INT64_MIN) },
				 Case{ Value(9.2233720368547758e18), VT::INT, Value(INT64_MIN) },
				 Case{ Value(std::numeric_limits<double>::infinity()), VT::INT, Value(INT64_MIN) },
				 Case{ Value(std::numeric_limits<double>::quiet_NaN()), VT::INT, Value(INT64_MIN) },
				 Case{ Value(9.2233720368547748e18), VT::INT, Value(int64_t(9223372036854774784)) },
				 Case{ Value(-9.2233720368547758e18), VT::INT, Value(INT64_MIN) },
				 Case{ Value(Array{ { Value("a"), Value("b") } }), VT::PACKED_STRING_ARRAY,
						 Value(PackedStringArray{ { "a", "b" } }) },
				 Case{ Value(PackedInt32Array{ { 1, 2 } }), VT::ARRAY,
						 Value(Array{ { Value(int64_t(1)), Value(int64_t(2)) } }) } }) {
		auto r = rt::convert(c.in, c.to);
		// Stops before r is dereferenced when no conversion exists.
		ASSERT_TRUE(r.has_value()) << c.in.to_string() << " -> " << variant_type_name(c.to);
		EXPECT_EQ(*r, c.out) << c.in.to_string() << " -> " << variant_type_name(c.to) << " gave " << r->to_string();
	}
	// An empty Array gives no INT, which agrees with the ARRAY to INT entry in the table.
	EXPECT_FALSE(rt::convert(Value(Array{}), VT::INT).has_value());
	// An element that cannot become an int32 fails the whole conversion, even though ARRAY to
	// packed-array conversions are allowed.
	EXPECT_FALSE(rt::convert(Value(Array{ { Value(Array{}) } }), VT::PACKED_INT32_ARRAY).has_value());
}

} // namespace
} // namespace standin
