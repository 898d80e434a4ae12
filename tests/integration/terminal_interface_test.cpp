// The Terminal class as the engine's class database knows it, and its call boundary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "addon_fixture.h"

namespace corvane_test {
namespace {

using standin::CallError;
using standin::ObjectId;
using standin::Value;
using standin::VariantType;
using ::testing::HasSubstr;

constexpr uint32_t USAGE_DEFAULT = 6;
constexpr uint32_t METADATA_INT32 = 3;
constexpr uint32_t METADATA_UINT32 = 7;

// Each test gets a freshly loaded add-on and one Terminal instance. TearDown frees the instance
// only while it is still alive, so a test that frees it itself leaves nothing for TearDown to do.
class TerminalInterface : public ::testing::Test {
protected:
	void SetUp() override {
		engine = load_addon();
		terminal = engine->instantiate("Terminal");
		ASSERT_NE(terminal, 0u);
	}
	void TearDown() override {
		if (engine->is_alive(terminal)) {
			engine->free(terminal);
		}
	}

	// Calls p_method through the variant entry point with no arguments. A nonzero error is
	// recorded as a non-fatal failure tagged with the method name, and the value is returned
	// either way so the caller can still compare it.
	Value get(const char *p_method) {
		CallError err;
		Value v = engine->call(terminal, p_method, {}, &err);
		EXPECT_EQ(err.error, 0) << p_method;
		return v;
	}

	std::unique_ptr<standin::Engine> engine;
	ObjectId terminal = 0;
};

TEST_F(TerminalInterface, PropertiesInRegistrationOrderWithHintsAndDefaults) {
	// One row per property, in the order the class registered them. Row i is checked against
	// cls->properties[i], so adding or reordering a property means editing this table at the same
	// position.
	struct Row {
		const char *name;
		VariantType type;
		uint32_t hint;
		const char *hint_string;
		uint32_t metadata;
		Value default_value;
	};
	const Row rows[] = {
		{ "font_size", VariantType::INT, 0, "", METADATA_INT32, Value(14) },
		{ "ligatures", VariantType::BOOL, 0, "", 0, Value(true) },
		{ "scrollback", VariantType::INT, 0, "", METADATA_UINT32, Value(1000) },
		{ "shell", VariantType::STRING, 0, "", 0, Value("") },
		{ "working_directory", VariantType::STRING, 0, "", 0, Value("") },
		{ "login_shell", VariantType::BOOL, 0, "", 0, Value(true) },
		{ "color_scheme", VariantType::INT, 2, "Auto,Dark,Light", METADATA_INT32, Value(0) },
		{ "run_in_editor", VariantType::BOOL, 0, "", 0, Value(false) },
	};
	const standin::ExtensionClass *cls = engine->find_class("Terminal");
	ASSERT_NE(cls, nullptr);
	// Asserting the count first keeps the indexed loop from reading past the end of properties
	// when fewer are registered.
	ASSERT_EQ(cls->properties.size(), std::size(rows));
	for (size_t i = 0; i < std::size(rows); ++i) {
		const Row &row = rows[i];
		SCOPED_TRACE(row.name);
		const standin::ExtensionProperty &p = cls->properties[i];
		EXPECT_EQ(p.info.name, row.name);
		EXPECT_EQ(p.info.type, row.type);
		EXPECT_EQ(p.info.hint, row.hint);
		EXPECT_EQ(p.info.hint_string, row.hint_string);
		EXPECT_EQ(p.info.usage, USAGE_DEFAULT);
		EXPECT_EQ(p.info.class_name, "");
		// Accessor names are derived from the property name: "font_size" needs "get_font_size" and
		// "set_font_size".
		EXPECT_EQ(p.getter, std::string("get_") + row.name);
		EXPECT_EQ(p.setter, std::string("set_") + row.name);

		const standin::ExtensionMethod *getter = cls->find_method(p.getter);
		const standin::ExtensionMethod *setter = cls->find_method(p.setter);
		ASSERT_NE(getter, nullptr);
		ASSERT_NE(setter, nullptr);
		EXPECT_EQ(getter->flags, 5u);
		EXPECT_EQ(setter->flags, 1u);
		EXPECT_TRUE(getter->has_return);
		EXPECT_EQ(getter->return_info.type, row.type);
		// The getter's return metadata and the setter's argument metadata must both match the row.
		// For example, scrollback carries METADATA_UINT32 on both sides, while boolean and string
		// rows expect 0.
		EXPECT_EQ(getter->return_metadata, row.metadata);
		ASSERT_EQ(setter->arguments.size(), 1u);
		EXPECT_EQ(setter->arguments[0].name, row.name);
		EXPECT_EQ(setter->arguments[0].type, row.type);
		EXPECT_EQ(setter->arguments[0].usage, USAGE_DEFAULT);
		EXPECT_EQ(setter->argument_metadata[0], row.metadata);
		EXPECT_FALSE(setter->has_return);

		// The default is read once through the variant call and once through the pointer call, so
		// both entry points must give the same value.
		EXPECT_EQ(get(p.getter.c_str()), row.default_value);
		EXPECT_EQ(engine->ptrcall(terminal, p.getter), row.default_value);
	}
	// A fresh Terminal that has run nothing already reports itself as exited.
	EXPECT_TRUE(get("is_exited").as_bool());
}

TEST_F(TerminalInterface, MethodsAndSignalsInRegistrationOrder) {
	const standin::ExtensionClass *cls = engine->find_class("Terminal");
	ASSERT_NE(cls, nullptr);
	// The two methods that are not accessors come first, then each getter/setter pair in the same
	// order as the property table above.
	const std::vector<std::string> expected_methods = { "is_exited", "on_editor_settings_changed", "get_font_size",
		"set_font_size", "get_ligatures", "set_ligatures", "get_scrollback", "set_scrollback", "get_shell", "set_shell",
		"get_working_directory", "set_working_directory", "get_login_shell", "set_login_shell", "get_color_scheme",
		"set_color_scheme", "get_run_in_editor", "set_run_in_editor" };
	// Every method is also checked to have no default arguments and not to be vararg, so both
	// entry points always see a fixed parameter count.
	std::vector<std::string> methods;
	for (const auto &m : cls->methods) {
		methods.push_back(m.name);
		EXPECT_TRUE(m.default_arguments.empty()) << m.name;
		EXPECT_FALSE(m.is_vararg()) << m.name;
	}
	EXPECT_EQ(methods, expected_methods);
	EXPECT_EQ(cls->find_method("is_exited")->flags, 5u);
	EXPECT_EQ(cls->find_method("is_exited")->return_info.type, VariantType::BOOL);
	EXPECT_EQ(cls->find_method("on_editor_settings_changed")->flags, 1u);
	EXPECT_FALSE(cls->find_method("on_editor_settings_changed")->has_return);

	ASSERT_EQ(cls->signals.size(), 3u);
	EXPECT_EQ(cls->signals[0].name, "title_changed");
	ASSERT_EQ(cls->signals[0].arguments.size(), 1u);
	EXPECT_EQ(cls->signals[0].arguments[0].name, "title");
	EXPECT_EQ(cls->signals[0].arguments[0].type, VariantType::STRING);
	EXPECT_EQ(cls->signals[1].name, "bell");
	EXPECT_TRUE(cls->signals[1].arguments.empty());
	EXPECT_EQ(cls->signals[2].name, "exited");
	ASSERT_EQ(cls->signals[2].arguments.size(), 1u);
	EXPECT_EQ(cls->signals[2].arguments[0].name, "code");
	EXPECT_EQ(cls->signals[2].arguments[0].type, VariantType::INT);

	// Methods are registered before signals, and every accessor pair just before its property.
	const int last_own_method = trace_index(*engine, "register_method Terminal::on_editor_settings_changed");
	const int first_signal = trace_index(*engine, "register_signal Terminal::title_changed");
	const int first_getter = trace_index(*engine, "register_method Terminal::get_font_size");
	const int setter = trace_index(*engine, "register_method Terminal::set_font_size");
	const int property = trace_index(*engine, "register_property Terminal::font_size");
	ASSERT_GE(last_own_method, 0);
	EXPECT_LT(last_own_method, first_signal);
	EXPECT_LT(first_signal, first_getter);
	// Adjacent trace indices mean nothing else is registered between the getter, the setter and
	// the property itself.
	EXPECT_EQ(first_getter + 1, setter);
	EXPECT_EQ(setter + 1, property);
}

TEST_F(TerminalInterface, SettersStoreWhatTheyAreGiven) {
	struct Case {
		const char *setter;
		const char *getter;
		Value value;
	};
	// The cases include the ends of each field's width: -2147483648 is the smallest signed 32-bit
	// value for font_size, and 4294967295 the largest unsigned 32-bit value for scrollback. Both
	// must round-trip unchanged. The working directory literal is split so that the letter after a
	// hex escape, such as the 'c' of "code", is not absorbed into that escape.
	const Case cases[] = {
		{ "set_font_size", "get_font_size", Value(200) }, // only the start-up limits the size
		{ "set_font_size", "get_font_size", Value(int64_t(-2147483648LL)) },
		{ "set_color_scheme", "get_color_scheme", Value(5) }, // outside the hint, still stored
		{ "set_scrollback", "get_scrollback", Value(int64_t(4294967295LL)) },
		{ "set_scrollback", "get_scrollback", Value(0) },
		{ "set_shell", "get_shell", Value("/usr/bin/fish -l 'quoted arg'") },
		{ "set_working_directory", "get_working_directory",
				Value("res://sub dir/\xc3\xbc"
					  "n\xc3\xaf"
					  "code") },
		{ "set_ligatures", "get_ligatures", Value(false) },
		{ "set_login_shell", "get_login_shell", Value(false) },
		{ "set_run_in_editor", "get_run_in_editor", Value(true) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.setter) + " " + c.value.to_string());
		CallError err;
		// A setter must report no error and return Nil, and the matching getter must then return
		// exactly the value passed in.
		const Value result = engine->call(terminal, c.setter, { c.value }, &err);
		EXPECT_EQ(err.error, 0);
		EXPECT_TRUE(result.is_nil());
		EXPECT_EQ(get(c.getter), c.value);
	}
	// No case, including values outside the color_scheme hint, may log an error.
	EXPECT_THAT(error_texts(*engine), ::testing::IsEmpty());
}

TEST_F(TerminalInterface, FailedVariantCallsReport1337AndChangeNothing) {
	// Non-default values are stored first, so the final checks can tell a failed call that reset a
	// field from one that left it alone.
	engine->call(terminal, "set_scrollback", { Value(5000) });
	engine->call(terminal, "set_shell", { Value("/bin/bash") });
	struct Case {
		const char *method;
		std::vector<Value> args;
		const char *reason;
	};
	// The first four cases fail converting argument 0. Here -1 and 4294967296 lie outside
	// scrollback's unsigned 32-bit range, 3000000000 exceeds font_size's signed 32-bit range, and
	// an Array is not a string. The remaining cases pass a wrong argument count.
	const Case cases[] = {
		{ "set_scrollback", { Value(-1) }, "argument 0" },
		{ "set_scrollback", { Value(int64_t(4294967296LL)) }, "argument 0" },
		{ "set_font_size", { Value(int64_t(3000000000LL)) }, "argument 0" },
		{ "set_shell", { Value(standin::Array{}) }, "argument 0" },
		{ "set_scrollback", {}, "function has 1 parameter, but received 0 arguments" },
		{ "set_scrollback", { Value(1), Value(2) }, "function has 1 parameter, but received 2 arguments" },
		{ "get_font_size", { Value(1) }, "function has 0 parameters, but received 1 argument" },
		{ "is_exited", { Value(1) }, "function has 0 parameters, but received 1 argument" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reason);
		engine->clear_log();
		// The result starts as something other than Nil, so that a failed call that writes
		// any result shows.
		CallError err;
		const Value untouched = engine->call(terminal, c.method, c.args, &err, Value("before the call"));
		// Every failure reports the same error code, with argument and expected left at 0, so only
		// the logged message tells the causes apart.
		EXPECT_EQ(err.error, 1337);
		EXPECT_EQ(err.argument, 0);
		EXPECT_EQ(err.expected, 0);
		EXPECT_EQ(untouched, Value("before the call"));
		const auto errors = error_texts(*engine);
		// Each failed call logs exactly one error line, naming the method as "Terminal::name()"
		// and including the reason text.
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_THAT(errors[0], HasSubstr(std::string("Terminal::") + c.method + "()"));
		EXPECT_THAT(errors[0], HasSubstr(c.reason));
	}
	EXPECT_EQ(get("get_scrollback"), Value(5000));
	EXPECT_EQ(get("get_shell"), Value("/bin/bash"));
	EXPECT_EQ(get("get_font_size"), Value(14));
}

TEST_F(TerminalInterface, StrictConversionAcceptsWhatTheEngineConverts) {
	// A float converts strictly to an int and a StringName to a String; the converted value
	// then holds to the field's width like an int would.
	CallError err;
	engine->call(terminal, "set_font_size", { Value(16.0) }, &err);
	EXPECT_EQ(err.error, 0);
	EXPECT_EQ(get("get_font_size"), Value(16));
	engine->call(terminal, "set_shell", { Value(standin::StringName{ "/bin/zsh" }) }, &err);
	EXPECT_EQ(err.error, 0);
	EXPECT_EQ(get("get_shell"), Value("/bin/zsh"));
	// -3.0 converts to the integer -3, which is below scrollback's unsigned range, so the call
	// fails and the default 1000 remains.
	engine->call(terminal, "set_scrollback", { Value(-3.0) }, &err);
	EXPECT_EQ(err.error, 1337);
	EXPECT_EQ(get("get_scrollback"), Value(1000));
}

// The pointer entry point reports no error code. Values outside a field's width are dropped, each
// with its own error line, and the fields keep 77 and the default 14.
TEST_F(TerminalInterface, PointerCallOutsideTheWidthStoresNothing) {
	bool ok = false;
	engine->ptrcall(terminal, "set_scrollback", { Value(77) }, &ok);
	ASSERT_TRUE(ok);
	EXPECT_EQ(engine->ptrcall(terminal, "get_scrollback"), Value(77));

	engine->clear_log();
	engine->ptrcall(terminal, "set_scrollback", { Value(-1) }, &ok);
	// 2147483648 is one past the largest signed 32-bit value, so font_size rejects it.
	engine->ptrcall(terminal, "set_font_size", { Value(int64_t(2147483648LL)) }, &ok);
	EXPECT_EQ(engine->ptrcall(terminal, "get_scrollback"), Value(77));
	EXPECT_EQ(engine->ptrcall(terminal, "get_font_size"), Value(14));
	const auto errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_THAT(errors[0], HasSubstr("Terminal::set_scrollback()"));
	EXPECT_THAT(errors[1], HasSubstr("Terminal::set_font_size()"));
}

TEST_F(TerminalInterface, StringsSurviveBothEntryPoints) {
	// The path mixes a multi-byte UTF-8 sequence with spaces. It is written through the pointer
	// call and read back through both entry points.
	const std::string text = "/opt/tools/\xc3\x9fhell with spaces";
	bool ok = false;
	engine->ptrcall(terminal, "set_shell", { Value(text) }, &ok);
	ASSERT_TRUE(ok);
	EXPECT_EQ(get("get_shell"), Value(text));
	EXPECT_EQ(engine->ptrcall(terminal, "get_shell"), Value(text));
}

// A Terminal never added to the tree reads as exited on both entry points, and the
// settings-changed handler still runs on it without error.
TEST_F(TerminalInterface, NodeNeverAddedToTreeHasExited) {
	EXPECT_TRUE(get("is_exited").as_bool());
	EXPECT_TRUE(engine->ptrcall(terminal, "is_exited").as_bool());
	CallError err;
	engine->call(terminal, "on_editor_settings_changed", {}, &err);
	EXPECT_EQ(err.error, 0);
}

} // namespace
} // namespace corvane_test
