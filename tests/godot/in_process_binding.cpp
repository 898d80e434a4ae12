#include "in_process_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "godot/class_db.h"
#include "godot/engine_method.h"
#include "godot/interface.h"

namespace corvane_test {

namespace {

// Never reset within the process; tests compare snapshots taken before and after.
corvane_test::EngineAsks g_asks;
bool g_null_binds = false;

GDExtensionInterfaceGetProcAddress g_standin_lookup = nullptr;
GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen g_name_new = nullptr;
GDExtensionInterfaceGlobalGetSingleton g_get_singleton = nullptr;
GDExtensionInterfaceObjectMethodBindPtrcall g_ptrcall = nullptr;
GDExtensionInterfaceObjectMethodBindCall g_call = nullptr;
GDExtensionInterfaceVariantNewNil g_variant_new_nil = nullptr;

void counting_name_new(GDExtensionUninitializedStringNamePtr r_dest, const char *p_text, GDExtensionInt p_size) {
	++g_asks.names_made;
	g_name_new(r_dest, p_text, p_size);
}

GDExtensionObjectPtr counting_singleton(GDExtensionConstStringNamePtr p_name) {
	++g_asks.singleton_lookups;
	return g_get_singleton(p_name);
}

void counting_ptrcall(GDExtensionMethodBindPtr p_bind, GDExtensionObjectPtr p_object,
		const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	++g_asks.pointer_calls;
	// With null binds on, only the first byte of the result is written, as a false bool; a wider
	// result keeps its other bytes.
	if (!g_null_binds) {
		g_ptrcall(p_bind, p_object, p_args, r_ret);
	} else if (r_ret) {
		*static_cast<uint8_t *>(r_ret) = 0;
	}
}

void counting_call(GDExtensionMethodBindPtr p_bind, GDExtensionObjectPtr p_object,
		const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionUninitializedVariantPtr r_ret,
		GDExtensionCallError *r_error) {
	++g_asks.variant_calls;
	if (!g_null_binds) {
		g_call(p_bind, p_object, p_args, p_count, r_ret, r_error);
		return;
	}
	// Gives a Nil result and reports success, so callers see a completed call; r_error is written
	// without a null check.
	g_variant_new_nil(r_ret);
	r_error->error = GDEXTENSION_CALL_OK;
}

GDExtensionInterfaceFunctionPtr lookup(const char *p_name) {
	const std::string_view name = p_name;
	if (name == "string_name_new_with_utf8_chars_and_len") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_name_new);
	}
	if (name == "global_get_singleton") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_singleton);
	}
	if (name == "object_method_bind_ptrcall") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_ptrcall);
	}
	if (name == "object_method_bind_call") {
		return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&counting_call);
	}
	return g_standin_lookup(p_name);
}

template <typename T>
T standin_function(const char *p_name) {
	return reinterpret_cast<T>(g_standin_lookup(p_name));
}

// Its address is registered with the engine in each constructor, so it is built once and lives for
// the whole process.
const GDExtensionMainLoopCallbacks MAIN_LOOP = godot::main_loop_callbacks();

} // namespace

InProcessBinding::InProcessBinding(bool p_editor) {
	standin::EngineConfig config;
	config.editor = p_editor;
	config.echo_log = false;
	standin_engine = std::make_unique<standin::Engine>(config);
	g_standin_lookup = standin::Engine::interface_lookup();
	g_name_new = standin_function<GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen>(
			"string_name_new_with_utf8_chars_and_len");
	g_get_singleton = standin_function<GDExtensionInterfaceGlobalGetSingleton>("global_get_singleton");
	g_ptrcall = standin_function<GDExtensionInterfaceObjectMethodBindPtrcall>("object_method_bind_ptrcall");
	g_call = standin_function<GDExtensionInterfaceObjectMethodBindCall>("object_method_bind_call");
	g_variant_new_nil = standin_function<GDExtensionInterfaceVariantNewNil>("variant_new_nil");
	// Cleared so that null binds left on elsewhere do not carry into this binding's setup.
	g_null_binds = false;

	godot::BindingSetupError error;
	// EXPECT rather than ASSERT, because a constructor cannot return early through ASSERT; on
	// failure the error message is logged and setup continues.
	EXPECT_TRUE(godot::initialize_binding(&lookup, standin_engine->library_token(), &error)) << error.message;
	// Levels are resolved in the order CORE, SERVERS, SCENE; EDITOR follows only for an editor
	// configuration.
	for (godot::Level level : { godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE }) {
		godot::resolve_engine_methods(level);
	}
	if (p_editor) {
		godot::resolve_engine_methods(godot::Level::EDITOR);
	}
	godot::gdi().register_main_loop_callbacks(godot::library(), &MAIN_LOOP);
}

InProcessBinding::~InProcessBinding() {
	g_null_binds = false;
	godot::destroy_released_instances();
	godot::shutdown_binding();
	standin_engine.reset();
}

EngineAsks engine_asks() {
	return g_asks;
}

void set_null_binds(bool p_on) {
	g_null_binds = p_on;
}

} // namespace corvane_test
