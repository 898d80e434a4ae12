// bench_engine_call [calls] [runs]
//
// The cost of one engine call made through the binding layer, bound in-process to the
// stand-in engine as the entry function binds it to the real one. Each case makes `calls`
// calls (default 200000) per run, `runs` runs (default 7); it prints the median and the
// spread (lowest to highest) of the time per call, and per call the heap allocations in the
// whole process, the StringNames made and the singleton lookups asked of the engine.
//
//   is_editor_hint    Engine.is_editor_hint on the Engine singleton, through the stand-in;
//   has_theme_color   Control.has_theme_color("font_color", "Editor") on the editor's base
//                     control, through the stand-in, the names given as text (made on every
//                     call), and given as interned names (made once);
//   binding only      the same two calls with a method bind that does nothing but write a
//                     false result: what the binding layer itself costs (singleton lookup,
//                     name interning, argument passing), without the stand-in's work;
//   incoming ptrcall  the engine calling a registered method with one int argument through
//                     its pointer-call entry point.
//
// The stand-in's own work (argument conversion into its values, its method tables) is far
// heavier than the real engine's; the binding-only lines are the ones that show the add-on.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "godot/class_db.h"
#include "godot/engine_classes.h"
#include "godot/engine_method.h"
#include "godot/interface.h"
#include "heap_count.h"
#include "spread.h"
#include "standin/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t g_names_made = 0;
uint64_t g_singleton_lookups = 0;
bool g_null_binds = false;

GDExtensionInterfaceGetProcAddress g_standin_lookup = nullptr;
GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen g_standin_name_new = nullptr;
GDExtensionInterfaceGlobalGetSingleton g_standin_singleton = nullptr;
GDExtensionInterfaceObjectMethodBindPtrcall g_standin_ptrcall = nullptr;

void counting_name_new(GDExtensionUninitializedStringNamePtr r_dest, const char *p_text, GDExtensionInt p_size) {
	++g_names_made;
	g_standin_name_new(r_dest, p_text, p_size);
}

GDExtensionObjectPtr counting_singleton(GDExtensionConstStringNamePtr p_name) {
	++g_singleton_lookups;
	return g_standin_singleton(p_name);
}

// With null binds on, a call does nothing but answer false (every benchmarked method
// returns bool): the binding layer's cost alone.
void switchable_ptrcall(GDExtensionMethodBindPtr p_bind, GDExtensionObjectPtr p_object,
		const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	if (g_null_binds) {
		if (r_ret) {
			*static_cast<uint8_t *>(r_ret) = 0;
		}
		return;
	}
	g_standin_ptrcall(p_bind, p_object, p_args, r_ret);
}

GDExtensionInterfaceFunctionPtr lookup(const char *p_name) {
	const std::string name = p_name;
	if (name == "string_name_new_with_utf8_chars_and_len") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_name_new);
	}
	if (name == "global_get_singleton") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_singleton);
	}
	if (name == "object_method_bind_ptrcall") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&switchable_ptrcall);
	}
	return g_standin_lookup(p_name);
}

struct Sample {
	double ns_per_call = 0;
	double allocations = 0;
	double names = 0;
	double singletons = 0;
};

Sample run_once(const std::function<void()> &p_call, int p_calls) {
	const uint64_t allocations = corvane::test::heap_allocations();
	const uint64_t names = g_names_made;
	const uint64_t singletons = g_singleton_lookups;
	const auto start = Clock::now();
	for (int i = 0; i < p_calls; ++i) {
		p_call();
	}
	const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
	return {
		elapsed / p_calls,
		double(corvane::test::heap_allocations() - allocations) / p_calls,
		double(g_names_made - names) / p_calls,
		double(g_singleton_lookups - singletons) / p_calls,
	};
}

void report(const char *p_what, const std::function<void()> &p_call, int p_calls, int p_runs) {
	p_call(); // first use: whatever is looked up once happens here
	std::vector<Sample> samples;
	for (int r = 0; r < p_runs; ++r) {
		samples.push_back(run_once(p_call, p_calls));
	}
	std::vector<double> times;
	for (const Sample &s : samples) {
		times.push_back(s.ns_per_call);
	}
	const corvane::bench::Spread spread = corvane::bench::spread_of(times);
	const Sample &last = samples.back();
	std::printf("%-22s %9.1f ns/call (%.1f .. %.1f)  allocations %.2f  names %.2f  singletons %.2f\n", p_what,
			spread.median, spread.min, spread.max, last.allocations, last.names, last.singletons);
}

struct Probe : godot::Instance {
	Probe() : godot::Instance(nullptr) {}
	int64_t value = 0;
};

godot::ClassDef probe_class() {
	godot::ClassDef cls{};
	cls.name = "BenchProbe";
	cls.base = "Node";
	cls.level = godot::Level::SCENE;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr) -> godot::Instance * { return new Probe(); };
	cls.methods = {
		godot::MethodDef{ "set_value", GDEXTENSION_METHOD_FLAG_NORMAL,
				{ godot::ArgInfo{
						GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32, "value" } },
				std::nullopt,
				[](godot::Instance &p_instance, std::span<godot::Value> p_args) {
					static_cast<Probe &>(p_instance).value = std::get<int64_t>(p_args[0]);
					return godot::CallOutcome::ok();
				} },
	};
	return cls;
}

} // namespace

int main(int p_argc, char **p_argv) {
	const int calls = p_argc > 1 ? std::atoi(p_argv[1]) : 200000;
	const int runs = p_argc > 2 ? std::max(1, std::atoi(p_argv[2])) : 7;

	standin::EngineConfig config;
	config.editor = true;
	config.echo_log = false;
	standin::Engine engine(config);
	engine.set_theme_color("Editor", "font_color", { 0.8f, 0.8f, 0.8f, 1.0f });

	g_standin_lookup = standin::Engine::interface_lookup();
	g_standin_name_new = reinterpret_cast<GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen>(
			g_standin_lookup("string_name_new_with_utf8_chars_and_len"));
	g_standin_singleton =
			reinterpret_cast<GDExtensionInterfaceGlobalGetSingleton>(g_standin_lookup("global_get_singleton"));
	g_standin_ptrcall = reinterpret_cast<GDExtensionInterfaceObjectMethodBindPtrcall>(
			g_standin_lookup("object_method_bind_ptrcall"));

	godot::BindingSetupError error;
	if (!godot::initialize_binding(&lookup, engine.library_token(), &error)) {
		std::fprintf(stderr, "binding set-up failed: %s\n", error.message.c_str());
		return 1;
	}
	for (godot::Level level :
			{ godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE, godot::Level::EDITOR }) {
		godot::resolve_engine_methods(level);
	}
	static const godot::ClassDef PROBE = probe_class();
	if (!godot::register_class(PROBE)) {
		return 1;
	}
	const standin::ExtensionMethod *set_value = engine.find_class("BenchProbe")->find_method("set_value");

	GDExtensionObjectPtr base = godot::gdi().object_get_instance_from_id(engine.base_control());
	bool sink = false;
	auto is_editor_hint = [&] { sink ^= godot::engine_is_editor_hint(); };
	auto has_theme_color = [&] { sink ^= godot::control_has_theme_color(base, "font_color", "Editor"); };
	static const godot::InternedName FONT_COLOR("font_color");
	static const godot::InternedName EDITOR_TYPE("Editor");
	auto has_theme_color_interned = [&] { sink ^= godot::control_has_theme_color(base, FONT_COLOR, EDITOR_TYPE); };

	std::printf("%d calls per run, %d runs; median (lowest .. highest) per call\n", calls, runs);
	report("is_editor_hint", is_editor_hint, calls, runs);
	report("has_theme_color", has_theme_color, calls, runs);
	report("has_theme_color: names", has_theme_color_interned, calls, runs);
	g_null_binds = true;
	report("binding only: hint", is_editor_hint, calls, runs);
	report("binding only: theme", has_theme_color, calls, runs);
	report("binding only: names", has_theme_color_interned, calls, runs);
	g_null_binds = false;

	Probe probe;
	int64_t argument = 7;
	GDExtensionConstTypePtr args[1] = { &argument };
	auto incoming = [&] {
		++argument;
		set_value->ptrcall_func(set_value->userdata, static_cast<godot::Instance *>(&probe), args, nullptr);
	};
	report("incoming ptrcall", incoming, calls, runs);
	int64_t variant_argument_value = 7;
	auto incoming_variant = [&] {
		const godot::Variant argument(++variant_argument_value);
		const GDExtensionConstVariantPtr variant_args[1] = { argument.ptr() };
		godot::Variant result;
		GDExtensionCallError call_error{};
		set_value->call_func(set_value->userdata, static_cast<godot::Instance *>(&probe), variant_args, 1, result.ptr(),
				&call_error);
	};
	report("incoming Variant call", incoming_variant, calls, runs);

	godot::unregister_class(PROBE);
	PROBE.release_engine_name();
	godot::release_engine_methods();
	godot::shutdown_binding();
	return sink && probe.value == 0 ? 2 : 0;
}
