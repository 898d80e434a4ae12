// The editor UI classes of the stand-in: a TabBar's tabs and the signals it reports,
// settings of controls, theme icons, visibility that reaches a subtree, child order, the
// calls waiting in the message queue and the ids of freed objects in Variants.
#include <gtest/gtest.h>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

using rt::slot_destroy;
using rt::value_to_slot;
using rt::VariantSlot;

EngineConfig quiet(bool p_editor = false) {
	EngineConfig c;
	c.echo_log = false;
	c.editor = p_editor;
	return c;
}

// The signals an object emitted since the last clear, as "name(args)".
std::vector<std::string> signals_of(const Engine &p_e, ObjectId p_id) {
	std::vector<std::string> out;
	for (const SignalEmission &s : p_e.emissions()) {
		if (s.object != p_id) {
			continue;
		}
		std::string text = s.signal + "(";
		for (size_t i = 0; i < s.args.size(); ++i) {
			text += (i ? "," : "") + s.args[i].to_string();
		}
		out.push_back(text + ")");
	}
	return out;
}

std::vector<std::string> titles_of(Engine &p_e, ObjectId p_bar) {
	std::vector<std::string> out;
	const int64_t count = p_e.call(p_bar, "get_tab_count").as_int();
	for (int64_t i = 0; i < count; ++i) {
		out.push_back(p_e.call(p_bar, "get_tab_title", { Value(i) }).as_string());
	}
	return out;
}

class TabBarTest : public ::testing::Test {
protected:
	void SetUp() override {
		bar = engine.instantiate("TabBar");
		ASSERT_NE(bar, 0u);
		engine.add_to_tree(bar);
		engine.clear_emissions();
	}

	void add(const std::string &p_title) { engine.call(bar, "add_tab", { Value(p_title) }); }
	int64_t current() { return engine.call(bar, "get_current_tab").as_int(); }
	std::vector<std::string> titles() { return titles_of(engine, bar); }

	Engine engine{ quiet() };
	ObjectId bar = 0;
};

TEST_F(TabBarTest, TheFirstTabBecomesCurrentAndLaterOnesDoNot) {
	add("a");
	EXPECT_EQ(current(), 0);
	EXPECT_EQ(signals_of(engine, bar), std::vector<std::string>{ "tab_changed(0)" });
	engine.clear_emissions();
	add("b");
	add("c");
	EXPECT_EQ(current(), 0);
	EXPECT_TRUE(signals_of(engine, bar).empty());
	EXPECT_EQ(titles(), (std::vector<std::string>{ "a", "b", "c" }));
}

TEST_F(TabBarTest, SelectingReportsSelectionThenChangeAndReselectingOnlySelection) {
	add("a");
	add("b");
	engine.clear_emissions();
	engine.call(bar, "set_current_tab", { Value(1) });
	EXPECT_EQ(signals_of(engine, bar), (std::vector<std::string>{ "tab_selected(1)", "tab_changed(1)" }));
	EXPECT_EQ(engine.call(bar, "get_previous_tab").as_int(), 0);
	engine.clear_emissions();
	engine.call(bar, "set_current_tab", { Value(1) });
	EXPECT_EQ(signals_of(engine, bar), std::vector<std::string>{ "tab_selected(1)" });
}

TEST(TabBarRemoval, RemovingTabsKeepsOrMovesTheCurrentTab) {
	struct Case {
		const char *what;
		int64_t current_before;
		int64_t removed;
		int64_t current_after;
		std::vector<std::string> signals;
		std::vector<std::string> titles;
	};
	const Case cases[] = {
		{ "current middle", 1, 1, 0, { "tab_changed(0)" }, { "a", "c" } },
		{ "current first", 0, 0, 0, { "tab_changed(0)" }, { "b", "c" } },
		{ "current last", 2, 2, 1, { "tab_changed(1)" }, { "a", "b" } },
		{ "before the current", 2, 0, 1, {}, { "b", "c" } },
		{ "after the current", 0, 2, 0, {}, { "a", "b" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Engine e(quiet());
		const ObjectId b = e.instantiate("TabBar");
		for (const char *t : { "a", "b", "c" }) {
			e.call(b, "add_tab", { Value(t) });
		}
		e.call(b, "set_current_tab", { Value(c.current_before) });
		e.clear_emissions();
		e.call(b, "remove_tab", { Value(c.removed) });
		EXPECT_EQ(e.call(b, "get_current_tab").as_int(), c.current_after);
		EXPECT_EQ(signals_of(e, b), c.signals);
		EXPECT_EQ(titles_of(e, b), c.titles);
	}
}

TEST_F(TabBarTest, RemovingTheLastTabLeavesNoCurrentTabAndReportsNothing) {
	add("a");
	engine.clear_emissions();
	engine.call(bar, "remove_tab", { Value(0) });
	EXPECT_EQ(current(), -1);
	EXPECT_TRUE(signals_of(engine, bar).empty());
	add("b");
	EXPECT_EQ(current(), 0);
}

TEST_F(TabBarTest, MovingATabCarriesItsMetadataAndTheCurrentTabFollows) {
	for (const char *t : { "a", "b", "c" }) {
		add(t);
	}
	for (int64_t i = 0; i < 3; ++i) {
		engine.call(bar, "set_tab_metadata", { Value(i), Value(100 + i) });
	}
	engine.call(bar, "set_current_tab", { Value(1) });
	engine.clear_emissions();
	engine.call(bar, "move_tab", { Value(0), Value(2) });
	EXPECT_EQ(titles(), (std::vector<std::string>{ "b", "c", "a" }));
	EXPECT_EQ(engine.call(bar, "get_tab_metadata", { Value(2) }), Value(100));
	EXPECT_EQ(current(), 0); // still "b"
	EXPECT_TRUE(signals_of(engine, bar).empty());
}

TEST_F(TabBarTest, DraggingSelectsMovesAndReportsTheRearrangedActiveTab) {
	for (const char *t : { "a", "b", "c" }) {
		add(t);
	}
	EXPECT_FALSE(engine.drag_tab(bar, 0, 2)) << "dragging is off by default";
	engine.call(bar, "set_drag_to_rearrange_enabled", { Value(true) });
	engine.call(bar, "set_current_tab", { Value(1) });
	engine.clear_emissions();
	EXPECT_TRUE(engine.drag_tab(bar, 0, 2));
	EXPECT_EQ(titles(), (std::vector<std::string>{ "b", "c", "a" }));
	EXPECT_EQ(current(), 2);
	EXPECT_EQ(signals_of(engine, bar),
			(std::vector<std::string>{ "tab_selected(0)", "tab_changed(0)", "active_tab_rearranged(2)" }));
	EXPECT_FALSE(engine.drag_tab(bar, 0, 3));
}

TEST_F(TabBarTest, IndicesOutOfRangeAreEngineErrorsThatChangeNothing) {
	add("a");
	engine.clear_log();
	engine.clear_emissions();
	const std::vector<std::pair<const char *, std::vector<Value>>> calls = {
		{ "set_current_tab", { Value(1) } },
		{ "set_current_tab", { Value(-1) } },
		{ "remove_tab", { Value(3) } },
		{ "set_tab_title", { Value(-2), Value("x") } },
		{ "set_tab_metadata", { Value(1), Value(5) } },
		{ "move_tab", { Value(0), Value(1) } },
	};
	for (const auto &[method, args] : calls) {
		SCOPED_TRACE(method);
		const size_t lines = engine.log().size();
		engine.call(bar, method, args);
		EXPECT_EQ(engine.log().size(), lines + 1);
	}
	EXPECT_EQ(titles(), std::vector<std::string>{ "a" });
	EXPECT_EQ(current(), 0);
	EXPECT_TRUE(engine.call(bar, "get_tab_metadata", { Value(0) }).is_nil());
	EXPECT_TRUE(signals_of(engine, bar).empty());
}

TEST(GuiSettings, ControlsKeepWhatIsSetAndStartFromTheClassDefaults) {
	struct Row {
		const char *cls;
		const char *setter;
		const char *getter;
		Value initial;
		Value set;
	};
	const Row rows[] = {
		{ "Button", "set_text", "get_text", Value(""), Value("New Terminal") },
		{ "Button", "set_flat", "is_flat", Value(false), Value(true) },
		{ "Label", "set_text", "get_text", Value(""), Value("No open terminals") },
		{ "Label", "set_horizontal_alignment", "get_horizontal_alignment", Value(0), Value(1) },
		{ "Label", "set_modulate", "get_modulate", Value(Color{ 1, 1, 1, 1 }), Value(Color{ 1, 1, 1, 0.5f }) },
		{ "PanelContainer", "set_v_size_flags", "get_v_size_flags", Value(1), Value(3) },
		{ "Button", "set_tooltip_text", "get_tooltip_text", Value(""), Value("New terminal") },
		{ "TabBar", "set_theme_type_variation", "get_theme_type_variation", Value(StringName{}),
				Value(StringName{ "TabContainer" }) },
		{ "TabBar", "set_clip_tabs", "get_clip_tabs", Value(true), Value(false) },
		{ "TabBar", "set_max_tab_width", "get_max_tab_width", Value(0), Value(200) },
		{ "TabBar", "set_tab_close_display_policy", "get_tab_close_display_policy", Value(0), Value(2) },
		{ "TabBar", "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled", Value(false), Value(true) },
	};
	Engine engine(quiet());
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.cls) + "." + row.setter);
		const ObjectId node = engine.instantiate(row.cls);
		ASSERT_NE(node, 0u);
		EXPECT_EQ(engine.call(node, row.getter), row.initial);
		CallError err;
		engine.call(node, row.setter, { row.set }, &err);
		EXPECT_TRUE(err.ok());
		EXPECT_EQ(engine.call(node, row.getter), row.set);
	}
	EXPECT_TRUE(engine.errors().empty());
}

TEST(GuiSettings, ThemeIconsComeFromTheThemeAndMissingOnesAreNull) {
	Engine engine(quiet(true));
	const ObjectId add = engine.set_theme_icon("EditorIcons", "Add");
	ASSERT_NE(add, 0u);
	EXPECT_TRUE(engine.is_class(add, "Texture2D"));
	const ObjectId base = engine.base_control();
	const auto icon = [&](const char *p_name, const char *p_type) {
		return engine.call(base, "get_theme_icon", { Value(StringName{ p_name }), Value(StringName{ p_type }) });
	};
	EXPECT_EQ(icon("Add", "EditorIcons"), Value(ObjectRef{ add }));
	EXPECT_EQ(icon("Add", "Button"), Value(ObjectRef{}));
	EXPECT_EQ(icon("Remove", "EditorIcons"), Value(ObjectRef{}));
	engine.erase_theme_icon("EditorIcons", "Add");
	EXPECT_FALSE(engine.is_alive(add)) << "the theme held the only reference";
	EXPECT_EQ(icon("Add", "EditorIcons"), Value(ObjectRef{}));
}

TEST(GuiVisibility, HidingANodeReachesItsVisibleDescendantsOnly) {
	Engine engine(quiet());
	const ObjectId top = engine.instantiate("VBoxContainer");
	const ObjectId shown = engine.instantiate("Label");
	const ObjectId hidden = engine.instantiate("PanelContainer");
	const ObjectId below_hidden = engine.instantiate("Label");
	engine.add_to_tree(top);
	engine.add_to_tree(shown, top);
	engine.add_to_tree(hidden, top);
	engine.add_to_tree(below_hidden, hidden);
	engine.call(hidden, "set_visible", { Value(false) });
	engine.clear_emissions();

	engine.call(top, "set_visible", { Value(false) });
	EXPECT_EQ(signals_of(engine, top), (std::vector<std::string>{ "visibility_changed()", "hidden()" }));
	EXPECT_EQ(signals_of(engine, shown), (std::vector<std::string>{ "visibility_changed()", "hidden()" }));
	EXPECT_TRUE(signals_of(engine, hidden).empty());
	EXPECT_TRUE(signals_of(engine, below_hidden).empty());
	EXPECT_FALSE(engine.call(shown, "is_visible_in_tree").as_bool());

	engine.clear_emissions();
	engine.call(top, "set_visible", { Value(true) });
	EXPECT_EQ(signals_of(engine, shown), std::vector<std::string>{ "visibility_changed()" });
	EXPECT_TRUE(signals_of(engine, below_hidden).empty());

	engine.clear_emissions();
	engine.call(hidden, "set_visible", { Value(true) });
	EXPECT_EQ(signals_of(engine, hidden), std::vector<std::string>{ "visibility_changed()" });
	EXPECT_EQ(signals_of(engine, below_hidden), std::vector<std::string>{ "visibility_changed()" });

	// Below a hidden ancestor a node's own flag changes without its visibility in the tree:
	// only the node itself hears of it.
	engine.call(top, "set_visible", { Value(false) });
	engine.clear_emissions();
	engine.call(hidden, "set_visible", { Value(false) });
	EXPECT_EQ(signals_of(engine, hidden), (std::vector<std::string>{ "visibility_changed()", "hidden()" }));
	EXPECT_TRUE(signals_of(engine, below_hidden).empty());
}

TEST(GuiTree, ChildIndexAndMovingAChild) {
	Engine engine(quiet());
	const ObjectId parent = engine.instantiate("MarginContainer");
	std::vector<ObjectId> kids;
	for (int i = 0; i < 3; ++i) {
		kids.push_back(engine.instantiate("Control"));
		engine.add_to_tree(kids.back(), parent);
	}
	EXPECT_EQ(engine.call(kids[2], "get_index").as_int(), 2);
	engine.call(parent, "move_child", { Value(ObjectRef{ kids[2] }), Value(0) });
	EXPECT_EQ(engine.children_of(parent), (std::vector<ObjectId>{ kids[2], kids[0], kids[1] }));
	EXPECT_EQ(engine.call(kids[0], "get_index").as_int(), 1);
	const ObjectId orphan = engine.instantiate("Control");
	EXPECT_EQ(engine.call(orphan, "get_index").as_int(), -1);
	EXPECT_TRUE(engine.errors().empty());
}

TEST(QueuedCalls, NameTheirTargetWithBoundArguments) {
	Engine engine(quiet());
	const ObjectId control = engine.instantiate("Control");
	engine.add_to_tree(control);
	engine.call(control, "call_deferred", { Value(StringName{ "grab_focus" }) });
	const ObjectId bar = engine.instantiate("TabBar");
	engine.connect(bar, "tab_changed", Callable::method(control, "set_visible").bind({ Value(true) }), 1);
	engine.call(bar, "add_tab", { Value("a") });
	const std::vector<QueuedCall> calls = engine.queued_calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].object, control);
	EXPECT_EQ(calls[0].method, "grab_focus");
	EXPECT_TRUE(calls[0].args.empty());
	EXPECT_EQ(calls[1].object, control);
	EXPECT_EQ(calls[1].method, "set_visible");
	EXPECT_EQ(calls[1].args, (std::vector<Value>{ Value(0), Value(true) }));
}

TEST(Variants, TheIdOfAFreedObjectStaysReadable) {
	Engine engine(quiet());
	const ObjectId node = engine.instantiate("Node");
	auto id_of = reinterpret_cast<GDExtensionInterfaceVariantGetObjectInstanceId>(
			engine.proc_address("variant_get_object_instance_id"));
	auto from_id = reinterpret_cast<GDExtensionInterfaceObjectGetInstanceFromId>(
			engine.proc_address("object_get_instance_from_id"));
	VariantSlot object;
	slot_destroy(&object);
	value_to_slot(Value(ObjectRef{ node }), &object);
	VariantSlot number;
	slot_destroy(&number);
	value_to_slot(Value(5), &number);
	EXPECT_EQ(id_of(&object), node);
	EXPECT_NE(from_id(node), nullptr);
	engine.free(node);
	EXPECT_EQ(id_of(&object), node);
	EXPECT_EQ(from_id(node), nullptr);
	EXPECT_EQ(id_of(&number), 0u);
}

} // namespace
} // namespace standin
