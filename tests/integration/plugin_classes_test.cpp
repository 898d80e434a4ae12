// TerminalTabs and TerminalPanel as the engine's class database knows them: their class
// settings, their methods with the parameters the engine is told of, the virtual methods
// they answer, and the call boundary of their methods.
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
constexpr uint32_t USAGE_DEFAULT_NIL_IS_VARIANT = 6 + 131072;
constexpr uint32_t META_NONE = 0;
constexpr uint32_t META_INT32 = 3;
constexpr uint32_t META_INT64 = 4;
constexpr uint32_t READY_HASH = 3218959716;
constexpr int CALL_FAILED = 1337;

struct Param {
	const char *name;
	VariantType type;
	uint32_t usage;
	uint32_t metadata;
};
const Param TAB = { "tab", VariantType::INT, USAGE_DEFAULT, META_INT32 };
const Param TO = { "to", VariantType::INT, USAGE_DEFAULT, META_INT32 };
const Param CODE = { "code", VariantType::INT, USAGE_DEFAULT, META_INT64 };
const Param TITLE = { "title", VariantType::STRING, USAGE_DEFAULT, META_NONE };
const Param PATH = { "path", VariantType::STRING, USAGE_DEFAULT, META_NONE };
const Param TERMINAL = { "terminal", VariantType::NIL, USAGE_DEFAULT_NIL_IS_VARIANT, META_NONE };
const Param CONTROL = { "control", VariantType::NIL, USAGE_DEFAULT_NIL_IS_VARIANT, META_NONE };

struct MethodRow {
	const char *name;
	std::vector<Param> params;
};

void expect_methods(const standin::ExtensionClass &p_cls, const std::vector<MethodRow> &p_rows) {
	ASSERT_EQ(p_cls.methods.size(), p_rows.size());
	for (size_t i = 0; i < p_rows.size(); ++i) {
		const MethodRow &row = p_rows[i];
		const standin::ExtensionMethod &m = p_cls.methods[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(m.name, row.name);
		EXPECT_EQ(m.flags, 1u) << "METHOD_FLAG_NORMAL";
		EXPECT_FALSE(m.has_return);
		EXPECT_TRUE(m.default_arguments.empty());
		ASSERT_EQ(m.arguments.size(), row.params.size());
		for (size_t k = 0; k < row.params.size(); ++k) {
			const Param &want = row.params[k];
			EXPECT_EQ(m.arguments[k].name, want.name);
			EXPECT_EQ(m.arguments[k].type, want.type) << want.name;
			EXPECT_EQ(m.arguments[k].usage, want.usage) << want.name;
			EXPECT_EQ(m.arguments[k].hint, 0u);
			EXPECT_EQ(m.arguments[k].hint_string, "");
			EXPECT_EQ(m.arguments[k].class_name, "");
			EXPECT_EQ(m.argument_metadata[k], want.metadata) << want.name;
		}
	}
}

TEST(PluginClasses, TheTabStripAndThePlugInAreInternalToolClasses) {
	auto engine = load_addon(config(true));
	const standin::ExtensionClass *tabs = engine->find_class("TerminalTabs");
	const standin::ExtensionClass *panel = engine->find_class("TerminalPanel");
	ASSERT_NE(tabs, nullptr);
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(tabs->parent, "VBoxContainer");
	EXPECT_EQ(panel->parent, "EditorPlugin");
	for (const standin::ExtensionClass *cls : { tabs, panel }) {
		SCOPED_TRACE(cls->name);
		EXPECT_FALSE(cls->is_exposed());
		EXPECT_FALSE(cls->is_abstract());
		EXPECT_FALSE(cls->is_virtual());
		EXPECT_FALSE(cls->is_runtime());
		EXPECT_TRUE(cls->properties.empty());
		EXPECT_TRUE(cls->signals.empty());
	}
	EXPECT_NE(tabs->info.notification_func, nullptr);
	EXPECT_EQ(panel->info.notification_func, nullptr);
	EXPECT_EQ(engine->editor_plugins(), std::vector<std::string>{ "TerminalPanel" });
	// Both can be made by the system's own code.
	for (const char *name : { "TerminalTabs", "TerminalPanel" }) {
		const ObjectId object = engine->instantiate(name);
		EXPECT_NE(object, 0u) << name;
		engine->free(object);
	}
	EXPECT_TRUE(error_texts(*engine).empty());
}

TEST(PluginClasses, AnExportTemplateRegistersOnlyTheTabStrip) {
	standin::EngineConfig cfg = config(false);
	cfg.editor_build = false;
	auto engine = load_addon(cfg);
	EXPECT_NE(engine->find_class("TerminalTabs"), nullptr);
	EXPECT_EQ(engine->find_class("TerminalPanel"), nullptr);
	EXPECT_TRUE(engine->editor_plugins().empty());
}

TEST(PluginClasses, MethodsInRegistrationOrderWithTheirParameters) {
	auto engine = load_addon(config(true));
	expect_methods(*engine->find_class("TerminalTabs"),
			{
					{ "add_terminal", {} },
					{ "deferred_autocreate", {} },
					{ "on_tab_changed", { TAB } },
					{ "on_tab_close", { TAB } },
					{ "on_title_changed", { TITLE, TERMINAL } },
					{ "on_exited", { CODE, TERMINAL } },
					{ "on_tab_rearranged", { TO } },
			});
	expect_methods(*engine->find_class("TerminalPanel"),
			{
					{ "cmd_new_dock_terminal", {} },
					{ "cmd_new_panel_terminal", {} },
					{ "cmd_new_main_terminal", {} },
					{ "on_exited", { CODE, TERMINAL } },
					{ "on_scene_saved", { PATH } },
					{ "on_editor_settings_changed", {} },
					{ "on_focus_changed", { CONTROL } },
					{ "on_title_changed", { TITLE, TERMINAL } },
			});
}

TEST(PluginClasses, VirtualsAnswerByNameAndHashOnly) {
	struct Row {
		const char *cls;
		const char *name;
		uint32_t hash;
		bool answered;
	};
	const Row rows[] = {
		{ "TerminalTabs", "_ready", READY_HASH, true },
		{ "TerminalTabs", "_ready", 373806689, false },
		{ "TerminalTabs", "_process", 373806689, false },
		{ "TerminalTabs", "_enter_tree", READY_HASH, false },
		{ "TerminalTabs", "_draw", READY_HASH, false },
		{ "TerminalPanel", "_ready", READY_HASH, true },
		{ "TerminalPanel", "_enter_tree", READY_HASH, true },
		{ "TerminalPanel", "_exit_tree", READY_HASH, true },
		{ "TerminalPanel", "_shortcut_input", 3754044979, true },
		{ "TerminalPanel", "_has_main_screen", 36873697, true },
		{ "TerminalPanel", "_get_plugin_name", 201670096, true },
		{ "TerminalPanel", "_get_plugin_icon", 3635182373, true },
		{ "TerminalPanel", "_make_visible", 2586408642, true },
		{ "TerminalPanel", "_ready", 1, false },
		{ "TerminalPanel", "_make_visible", READY_HASH, false },
		{ "TerminalPanel", "_process", 373806689, false },
		{ "TerminalPanel", "_gui_input", 3754044979, false },
		{ "TerminalPanel", "_get_plugin_nam", 201670096, false },
	};
	auto engine = load_addon(config(true));
	for (const Row &row : rows) {
		EXPECT_EQ(engine->has_virtual(row.cls, row.name, row.hash), row.answered)
				<< row.cls << "." << row.name << " " << row.hash;
	}
}

class TabStripBoundary : public ::testing::Test {
protected:
	void SetUp() override {
		engine = load_addon(config(true));
		tabs = engine->instantiate("TerminalTabs");
		engine->add_to_tree(tabs, engine->base_control());
		body = engine->children_of(tabs).at(1);
		empty_state = engine->children_of(body).at(1);
		engine->clear_log();
	}

	// A Variant call: its error code, with the result Variant holding a marker before.
	int call(const char *p_method, std::vector<Value> p_args, Value *r_result = nullptr) {
		CallError err;
		const Value result = engine->call(tabs, p_method, std::move(p_args), &err, Value("untouched"));
		if (r_result) {
			*r_result = result;
		}
		return err.error;
	}

	std::unique_ptr<standin::Engine> engine;
	ObjectId tabs = 0;
	ObjectId body = 0;
	ObjectId empty_state = 0;
};

TEST_F(TabStripBoundary, WrongArgumentsFailWithOneLineAndRunNoBody) {
	struct Case {
		const char *method;
		std::vector<Value> args;
		const char *reason;
	};
	const Case cases[] = {
		{ "on_tab_changed", {}, "function has 1 parameter, but received 0 arguments" },
		{ "on_tab_changed", { Value(0), Value(1) }, "function has 1 parameter, but received 2 arguments" },
		{ "on_tab_close", { Value(int64_t(2147483648)) }, "does not fit" },
		{ "on_tab_rearranged", { Value(int64_t(-2147483649)) }, "does not fit" },
		{ "on_tab_close", { Value(standin::Array{}) }, "cannot convert Array to int" },
		{ "on_title_changed", { Value(standin::Array{}), Value() }, "argument 0" },
		{ "on_exited", { Value("3"), Value() }, "argument 0" },
		{ "add_terminal", { Value() }, "function has 0 parameters, but received 1 argument" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		engine->clear_log();
		Value result;
		EXPECT_EQ(call(c.method, c.args, &result), CALL_FAILED);
		EXPECT_EQ(result, Value("untouched"));
		const std::vector<std::string> errors = error_texts(*engine);
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_THAT(errors[0], HasSubstr(std::string("TerminalTabs::") + c.method + "()"));
		EXPECT_THAT(errors[0], HasSubstr(c.reason));
	}
	// No body ran: the strip has no tab and its terminal area no child.
	EXPECT_EQ(engine->children_of(engine->children_of(body).at(0)).size(), 0u);
	EXPECT_TRUE(engine->call(empty_state, "is_visible").as_bool());
}

TEST_F(TabStripBoundary, ValuesThatConvertOrAreVariantsPassTheBoundary) {
	struct Case {
		const char *method;
		std::vector<Value> args;
	};
	const Case cases[] = {
		{ "on_tab_close", { Value(-1) } },
		{ "on_tab_close", { Value(2147483647) } },
		{ "on_tab_changed", { Value(true) } },
		{ "on_tab_rearranged", { Value(2.0) } },
		{ "on_title_changed", { Value("title"), Value() } },
		{ "on_title_changed", { Value(standin::StringName{ "title" }), Value(7) } },
		{ "on_exited", { Value(int64_t(1) << 40), Value("not a terminal") } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Value result;
		EXPECT_EQ(call(c.method, c.args, &result), 0);
		EXPECT_TRUE(result.is_nil());
	}
	EXPECT_TRUE(engine->log().empty());
}

TEST_F(TabStripBoundary, APointerCallWithAnIndexPastThirtyTwoBitsRunsNoBody) {
	bool called = false;
	engine->ptrcall(tabs, "on_tab_changed", { Value(int64_t(1) << 32) }, &called);
	EXPECT_TRUE(called);
	const std::vector<std::string> errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], HasSubstr("TerminalTabs::on_tab_changed()"));
}

TEST(PlugInBoundary, SceneSavedTakesTextAndRefusesAnArray) {
	auto engine = load_addon(config(true));
	const ObjectId panel = engine->instantiate("TerminalPanel");
	CallError err;
	engine->call(panel, "on_scene_saved", { Value("res://main.tscn") }, &err);
	EXPECT_EQ(err.error, 0);
	EXPECT_TRUE(engine->log().empty());
	engine->call(panel, "on_scene_saved", { Value(standin::Array{}) }, &err);
	EXPECT_EQ(err.error, CALL_FAILED);
	const std::vector<std::string> errors = error_texts(*engine);
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_THAT(errors[0], HasSubstr("TerminalPanel::on_scene_saved()"));
	engine->free(panel);
}

TEST(PlugInVirtuals, MainScreenNameAndIcon) {
	auto engine = load_addon(config(true));
	const ObjectId panel = engine->instantiate("TerminalPanel");
	Value result;
	ASSERT_TRUE(engine->call_virtual(panel, "_has_main_screen", {}, &result));
	EXPECT_EQ(result, Value(true));
	ASSERT_TRUE(engine->call_virtual(panel, "_get_plugin_name", {}, &result));
	EXPECT_EQ(result, Value("Terminal"));

	struct Case {
		const char *what;
		bool terminal_icon;
		bool window_icon;
		const char *expected; // which icon, or null
	};
	const Case cases[] = {
		{ "both icons", true, true, "Terminal" },
		{ "no Terminal icon", false, true, "Window" },
		{ "neither", false, false, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ObjectId terminal = c.terminal_icon ? engine->set_theme_icon("EditorIcons", "Terminal") : 0;
		const ObjectId window = c.window_icon ? engine->set_theme_icon("EditorIcons", "Window") : 0;
		ASSERT_TRUE(engine->call_virtual(panel, "_get_plugin_icon", {}, &result));
		const ObjectId expected = c.expected == nullptr ? 0 : std::string(c.expected) == "Terminal" ? terminal : window;
		EXPECT_EQ(result, Value(standin::ObjectRef{ expected }));
		// The plug-in keeps no reference: only the theme's is left.
		if (expected) {
			EXPECT_EQ(engine->call(expected, "get_reference_count"), Value(1));
		}
		engine->erase_theme_icon("EditorIcons", "Terminal");
		engine->erase_theme_icon("EditorIcons", "Window");
	}
	EXPECT_TRUE(engine->log().empty());
	engine->free(panel);
}

} // namespace
} // namespace corvane_test
