// Engine classes of the stand-in, called the way the binding layer calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "standin/engine.h"
#include "variant.h"

namespace standin {
namespace {

EngineConfig quiet(bool p_editor = false) {
	EngineConfig c;
	c.echo_log = false;
	c.editor = p_editor;
	c.project_dir = "/projects/demo";
	return c;
}

// Calls an engine method through classdb_get_method_bind and object_method_bind_ptrcall,
// with the ptrcall convention: each argument in its own storage.
class PtrCaller {
public:
	explicit PtrCaller(Engine &p_e) {
		name_fn = reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8Chars>(
				p_e.proc_address("string_name_new_with_utf8_chars"));
		bind_fn =
				reinterpret_cast<GDExtensionInterfaceClassdbGetMethodBind>(p_e.proc_address("classdb_get_method_bind"));
		call_fn = reinterpret_cast<GDExtensionInterfaceObjectMethodBindPtrcall>(
				p_e.proc_address("object_method_bind_ptrcall"));
		singleton_fn =
				reinterpret_cast<GDExtensionInterfaceGlobalGetSingleton>(p_e.proc_address("global_get_singleton"));
		from_id_fn = reinterpret_cast<GDExtensionInterfaceObjectGetInstanceFromId>(
				p_e.proc_address("object_get_instance_from_id"));
	}
	GDExtensionMethodBindPtr bind(const char *p_cls, const char *p_method, int64_t p_hash) {
		alignas(8) unsigned char c[8], m[8];
		name_fn(c, p_cls);
		name_fn(m, p_method);
		return bind_fn(c, m, p_hash);
	}
	GDExtensionObjectPtr singleton(const char *p_name) {
		alignas(8) unsigned char n[8];
		name_fn(n, p_name);
		return singleton_fn(n);
	}
	GDExtensionObjectPtr object(ObjectId p_id) { return from_id_fn(p_id); }
	void call(GDExtensionMethodBindPtr p_mb, GDExtensionObjectPtr p_self, std::initializer_list<const void *> p_args,
			void *p_ret) {
		std::vector<const void *> a(p_args);
		call_fn(p_mb, p_self, a.data(), p_ret);
	}

private:
	GDExtensionInterfaceStringNameNewWithUtf8Chars name_fn;
	GDExtensionInterfaceClassdbGetMethodBind bind_fn;
	GDExtensionInterfaceObjectMethodBindPtrcall call_fn;
	GDExtensionInterfaceGlobalGetSingleton singleton_fn;
	GDExtensionInterfaceObjectGetInstanceFromId from_id_fn;
};

TEST(EngineClasses, PtrcallConventionForScalarsStringsAndObjects) {
	Engine e(quiet(true));
	PtrCaller p(e);
	// bool result as one byte
	uint8_t editor = 0;
	p.call(p.bind("Engine", "is_editor_hint", 36873697), p.singleton("Engine"), {}, &editor);
	EXPECT_EQ(editor, 1);
	// String argument by pointer to its storage
	alignas(8) unsigned char tag[8];
	for (auto [feature, expected] : { std::pair{ "editor", 1 }, std::pair{ "single", 1 }, std::pair{ "double", 0 },
				 std::pair{ "template", 0 } }) {
		rt::value_to_type(Value(feature), VariantType::STRING, tag);
		uint8_t has = 2;
		p.call(p.bind("OS", "has_feature", 3927539163), p.singleton("OS"), { tag }, &has);
		EXPECT_EQ(has, expected) << feature;
		rt::type_destroy(VariantType::STRING, tag);
	}
	// Object argument as a pointer to the object pointer; Object result likewise.
	ObjectId parent = e.instantiate("Node"), child = e.instantiate("Node");
	GDExtensionObjectPtr child_ptr = p.object(child);
	uint8_t no = 0;
	int64_t internal = 0;
	p.call(p.bind("Node", "add_child", 3863233950), p.object(parent), { &child_ptr, &no, &internal }, nullptr);
	GDExtensionObjectPtr got = nullptr;
	p.call(p.bind("Node", "get_parent", 3160264692), child_ptr, {}, &got);
	EXPECT_EQ(got, p.object(parent));
	int64_t count = -1;
	p.call(p.bind("Node", "get_child_count", 894402480), p.object(parent), { &no }, &count);
	EXPECT_EQ(count, 1);
	// float result as a double, int (enum) as int64
	double scale = 0;
	e.set_editor_scale(1.75);
	p.call(p.bind("EditorInterface", "get_editor_scale", 1740695150), p.singleton("EditorInterface"), {}, &scale);
	EXPECT_DOUBLE_EQ(scale, 1.75);
}

TEST(EngineClasses, EditorInterfaceExistsOnlyInTheEditor) {
	struct Case {
		bool editor_build;
		const char *error;
	};
	for (const Case &k : { Case{ true, "Can't retrieve singleton 'EditorInterface' outside of editor." },
				 Case{ false, "Failed to retrieve non-existent singleton 'EditorInterface'." } }) {
		EngineConfig c = quiet(false);
		c.editor_build = k.editor_build;
		Engine game(c);
		PtrCaller p(game);
		auto engine_lines = [&game] {
			std::vector<std::string> out;
			for (const LogLine &line : game.log()) {
				if (line.kind == LogLine::Kind::ENGINE) {
					out.push_back(line.description);
				}
			}
			return out;
		};
		EXPECT_EQ(p.singleton("EditorInterface"), nullptr);
		EXPECT_EQ(engine_lines(), std::vector<std::string>{ k.error });
		EXPECT_NE(p.singleton("OS"), nullptr);
		EXPECT_EQ(p.singleton("OS"), p.singleton("OS"));
		EXPECT_EQ(game.editor_settings(), 0u);
		EXPECT_EQ(p.singleton("NoSuchSingleton"), nullptr);
		EXPECT_EQ(engine_lines(),
				(std::vector<std::string>{ k.error, "Failed to retrieve non-existent singleton 'NoSuchSingleton'." }));
	}
}

TEST(EngineClasses, FeaturesOfTheBuildAndMode) {
	struct Case {
		const char *what;
		bool editor;
		bool editor_build;
		std::vector<std::pair<const char *, bool>> features;
	};
	for (const Case &k : {
				 Case{ "editor", true, true,
						 { { "editor", true }, { "editor_hint", true }, { "editor_runtime", false },
								 { "template", false } } },
				 Case{ "project run by an editor build", false, true,
						 { { "editor", true }, { "editor_hint", false }, { "editor_runtime", true },
								 { "template", false } } },
				 Case{ "export template", false, false,
						 { { "editor", false }, { "editor_hint", false }, { "editor_runtime", false },
								 { "template", true } } },
		 }) {
		SCOPED_TRACE(k.what);
		EngineConfig c = quiet(k.editor);
		c.editor_build = k.editor_build;
		Engine e(c);
		PtrCaller p(e);
		alignas(8) unsigned char tag[8];
		for (const auto &[feature, expected] : k.features) {
			rt::value_to_type(Value(feature), VariantType::STRING, tag);
			uint8_t has = 2;
			p.call(p.bind("OS", "has_feature", 3927539163), p.singleton("OS"), { tag }, &has);
			EXPECT_EQ(has, expected ? 1 : 0) << feature;
			rt::type_destroy(VariantType::STRING, tag);
		}
		uint8_t hint = 2;
		p.call(p.bind("Engine", "is_editor_hint", 36873697), p.singleton("Engine"), {}, &hint);
		EXPECT_EQ(hint, k.editor ? 1 : 0);
	}
}

TEST(EngineClasses, EditorSettingsHoldAnyVariantAndAnnounceChanges) {
	Engine e(quiet(true));
	ObjectId settings = e.editor_settings();
	ASSERT_NE(settings, 0u);
	e.set_editor_setting("corvane/terminal/color_scheme", Value("not a number"));
	EXPECT_EQ(e.call(settings, "get_setting", { Value("corvane/terminal/color_scheme") }), Value("not a number"));
	EXPECT_EQ(e.call(settings, "has_setting", { Value("corvane/terminal/ligatures") }), Value(false));
	EXPECT_TRUE(e.call(settings, "get_setting", { Value("corvane/terminal/ligatures") }).is_nil());
	e.call(settings, "set_setting", { Value("corvane/terminal/ligatures"), Value(int64_t(0)) });
	EXPECT_EQ(e.editor_setting("corvane/terminal/ligatures"), Value(int64_t(0)));

	// Each store that changes a setting announces it at once, inside the call, as Godot does;
	// nothing is announced later.
	struct Case {
		const char *what;
		std::function<void()> store;
		size_t emissions;
	};
	const Value key("corvane/terminal/font_size");
	const Case cases[] = {
		{ "a new key",
				[&] {
					e.call(settings, "set_setting", { key, Value(int64_t(14)) });
				},
				1 },
		{ "the same value",
				[&] {
					e.call(settings, "set_setting", { key, Value(int64_t(14)) });
				},
				0 },
		{ "another value",
				[&] {
					e.call(settings, "set_setting", { key, Value(int64_t(15)) });
				},
				1 },
		{ "another type",
				[&] {
					e.call(settings, "set_setting", { key, Value(15.0) });
				},
				1 },
		{ "erased", [&] { e.call(settings, "erase", { key }); }, 0 },
		{ "set after the erase",
				[&] {
					e.call(settings, "set_setting", { key, Value(15.0) });
				},
				1 },
		{ "an initial value only",
				[&] {
					e.call(settings, "set_initial_value", { key, Value(int64_t(14)), Value(false) });
				},
				0 },
		{ "an initial value that updates",
				[&] {
					e.call(settings, "set_initial_value", { key, Value(int64_t(14)), Value(true) });
				},
				1 },
		{ "from the test's side", [&] { e.set_editor_setting("corvane/terminal/font_size", Value(int64_t(16))); }, 1 },
		{ "erased from the test's side", [&] { e.erase_editor_setting("corvane/terminal/font_size"); }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		e.clear_emissions();
		c.store();
		EXPECT_EQ(e.emissions().size(), c.emissions);
		for (const standin::SignalEmission &emission : e.emissions()) {
			EXPECT_EQ(emission.signal, "settings_changed");
			EXPECT_EQ(emission.object, settings);
		}
		e.step_frame(0.016);
		EXPECT_EQ(e.emissions().size(), c.emissions) << "announced again at the frame's end";
	}
}

TEST(EngineClasses, ThemeColoursAndDarkMode) {
	Engine e(quiet(true));
	ObjectId base = e.base_control();
	ASSERT_NE(base, 0u);
	EXPECT_EQ(e.call(base, "get_class"), Value("Panel"));
	EXPECT_EQ(e.call(base, "has_theme_color", { Value(StringName{ "base_color" }), Value(StringName{ "Editor" }) }),
			Value(false));
	e.set_theme_color("Editor", "base_color", Color{ 0.1f, 0.2f, 0.3f, 1 });
	EXPECT_EQ(e.call(base, "has_theme_color", { Value(StringName{ "base_color" }), Value(StringName{ "Editor" }) }),
			Value(true));
	EXPECT_EQ(e.call(base, "has_theme_color", { Value(StringName{ "base_color" }), Value(StringName{ "Other" }) }),
			Value(false));
	EXPECT_EQ(e.call(base, "get_theme_color", { Value(StringName{ "base_color" }), Value(StringName{ "Editor" }) }),
			Value(Color{ 0.1f, 0.2f, 0.3f, 1 }));
	PtrCaller p(e);
	e.set_dark_mode(false, true);
	// DisplayServer answers through its singleton object.
	uint8_t supported = 2, dark = 2;
	p.call(p.bind("DisplayServer", "is_dark_mode_supported", 36873697), p.singleton("DisplayServer"), {}, &supported);
	p.call(p.bind("DisplayServer", "is_dark_mode", 36873697), p.singleton("DisplayServer"), {}, &dark);
	EXPECT_EQ(supported, 0);
	EXPECT_EQ(dark, 0); // no dark mode without support
	e.set_dark_mode(true, true);
	p.call(p.bind("DisplayServer", "is_dark_mode", 36873697), p.singleton("DisplayServer"), {}, &dark);
	EXPECT_EQ(dark, 1);
}

TEST(EngineClasses, GlobalizePath) {
	Engine e(quiet());
	PtrCaller p(e);
	struct Case {
		const char *in, *out;
	};
	for (Case c : { Case{ "res://", "/projects/demo" }, Case{ "res://addons/x", "/projects/demo/addons/x" },
				 Case{ "/abs/path", "/abs/path" } }) {
		alignas(8) unsigned char arg[8], ret[8] = {};
		rt::value_to_type(Value(c.in), VariantType::STRING, arg);
		p.call(p.bind("ProjectSettings", "globalize_path", 3135753539), p.singleton("ProjectSettings"), { arg }, ret);
		EXPECT_EQ(rt::type_to_value(VariantType::STRING, ret), Value(c.out)) << c.in;
		rt::type_destroy(VariantType::STRING, arg);
		rt::type_destroy(VariantType::STRING, ret);
	}
}

TEST(EngineClasses, CanvasItemsAreRecordedAndDrawingNeedsDraw) {
	Engine e(quiet());
	PtrCaller p(e);
	GDExtensionObjectPtr rs = p.singleton("RenderingServer");
	uint64_t a = 0, b = 0;
	auto create = p.bind("RenderingServer", "canvas_item_create", 529393457);
	ASSERT_NE(create, nullptr);
	p.call(create, rs, {}, &a);
	p.call(create, rs, {}, &b);
	EXPECT_NE(a, b);
	p.call(p.bind("RenderingServer", "canvas_item_set_parent", 395945892), rs, { &b, &a }, nullptr);
	EXPECT_EQ(e.canvas_items().at(b).parent, Rid{ a });
	p.call(p.bind("RenderingServer", "free_rid", 2722037293), rs, { &b }, nullptr);
	EXPECT_TRUE(e.canvas_items().at(b).freed);
	e.clear_log();
	p.call(p.bind("RenderingServer", "free_rid", 2722037293), rs, { &b }, nullptr);
	EXPECT_EQ(e.log().size(), 1u); // freeing twice is an error
	// draw_rect outside _draw is refused and records nothing.
	ObjectId c = e.instantiate("Control");
	e.add_to_tree(c);
	e.clear_log();
	e.call(c, "draw_rect", { Value(Rect2{ { 0, 0 }, { 10, 10 } }), Value(Color{ 1, 0, 0, 1 }) });
	EXPECT_EQ(e.log().size(), 1u);
	EXPECT_TRUE(e.canvas_items().at(e.canvas_item_of(c).id).commands.empty());
}

TEST(EngineClasses, FocusMovesWithNotificationsOnlyForFocusableControls) {
	Engine e(quiet());
	ObjectId a = e.instantiate("Control"), b = e.instantiate("Control");
	e.add_to_tree(a);
	e.add_to_tree(b);
	e.clear_log();
	e.call(a, "grab_focus");
	EXPECT_EQ(e.focus_owner(), 0u); // FOCUS_NONE
	EXPECT_EQ(e.log().size(), 1u);
	e.call(a, "set_focus_mode", { Value(int64_t(2)) });
	e.call(b, "set_focus_mode", { Value(int64_t(2)) });
	EXPECT_EQ(e.focus_mode(a), 2);
	e.call(a, "grab_focus");
	EXPECT_EQ(e.call(a, "has_focus"), Value(true));
	e.clear_emissions();
	e.call(b, "grab_focus");
	EXPECT_EQ(e.focus_owner(), b);
	ASSERT_GE(e.emissions().size(), 3u);
	EXPECT_EQ(e.emissions()[0].signal, "focus_exited");
	EXPECT_EQ(e.emissions()[0].object, a);
	EXPECT_EQ(e.emissions()[1].signal, "focus_entered");
	EXPECT_EQ(e.emissions()[2].signal, "gui_focus_changed");
	e.call(b, "set_size", { Value(Vector2{ 808, 408 }) });
	EXPECT_EQ(e.call(b, "get_size"), Value(Vector2{ 808, 408 }));
}

TEST(EngineClasses, UnmodelledMethodsAreBoundButSaySo) {
	Engine e(quiet());
	PtrCaller p(e);
	auto mb = p.bind("Node", "get_tree", 2958820483);
	ASSERT_NE(mb, nullptr);
	ObjectId n = e.instantiate("Node");
	GDExtensionObjectPtr out = reinterpret_cast<GDExtensionObjectPtr>(0x1);
	e.clear_log();
	p.call(mb, p.object(n), {}, &out);
	EXPECT_EQ(out, nullptr);
	ASSERT_EQ(e.log().size(), 1u);
	EXPECT_NE(e.log()[0].description.find("Node::get_tree"), std::string::npos);
}

} // namespace
} // namespace standin
