/*
 * Brings up the binding layer. It checks the engine's version, fills the interface table through
 * get_proc_address, loads the builtin, variant and builtin-method function tables, and records the
 * library handle and the main thread. That state lives in file-scope globals read by gdi(),
 * library(), binding_ready(), on_main_thread() and editor_mode(). initialize_binding must succeed
 * before those readers are meaningful, and shutdown_binding clears them after first releasing
 * engine methods while the interface still works. Setup errors go to the engine's print_error when
 * that function can be looked up, else to standard error, and are also copied into the caller's
 * error record.
 */
#include "godot/interface.h"

#include <cstdio>
#include <cstdlib>

#include "godot/builtin_method.h"
#include "godot/builtins.h"
#include "godot/engine_method.h"
#include "godot/variant.h"

namespace godot {

namespace {

// Assigned only from a fully filled local table after every lookup has succeeded, so a partly
// filled table is never visible through gdi().
Interface g_interface;
GDExtensionClassLibraryPtr g_library = nullptr;
bool g_ready = false;
// A default-constructed id names no thread, so on_main_thread is false everywhere until setup or
// set_main_thread records a real id.
std::thread::id g_main_thread;
bool g_editor = false;

struct EngineVersion {
	unsigned major = 0;
	unsigned minor = 0;
	unsigned patch = 0;
	std::string text;
};

// Prints through the engine when it offers error printing, else on standard error.
void report_setup_error(GDExtensionInterfacePrintError p_print_error, const std::string &p_message) {
	const std::string line = "[corvane] " + p_message;
	if (p_print_error) {
		p_print_error(line.c_str(), __func__, __FILE__, __LINE__, false);
	} else {
		std::fprintf(stderr, "%s\n", line.c_str());
	}
}

// Prefers the newer query and falls back to the older one. A missing version string becomes empty
// text, and the function returns false only when neither query exists.
bool query_engine_version(GDExtensionInterfaceGetProcAddress p_get_proc_address, EngineVersion *r_version) {
	auto version2 = reinterpret_cast<GDExtensionInterfaceGetGodotVersion2>(p_get_proc_address("get_godot_version2"));
	if (version2) {
		GDExtensionGodotVersion2 v{};
		version2(&v);
		*r_version = { v.major, v.minor, v.patch, v.string ? v.string : "" };
		return true;
	}
	// Engines before 4.5 only answer the first version query.
	auto version1 = reinterpret_cast<GDExtensionInterfaceGetGodotVersion>(p_get_proc_address("get_godot_version"));
	if (version1) {
		GDExtensionGodotVersion v{};
		version1(&v);
		*r_version = { v.major, v.minor, v.patch, v.string ? v.string : "" };
		return true;
	}
	return false;
}

std::string version_text(unsigned p_major, unsigned p_minor, unsigned p_patch) {
	return std::to_string(p_major) + "." + std::to_string(p_minor) + "." + std::to_string(p_patch);
}

// Compares only major and minor, so the patch never matters. With a 4.7 minimum, 4.6.9 is refused
// while 4.7.0 and 5.0.0 both pass.
bool version_supported(const EngineVersion &p_v) {
	return p_v.major > MIN_ENGINE_MAJOR || (p_v.major == MIN_ENGINE_MAJOR && p_v.minor >= MIN_ENGINE_MINOR);
}

} // namespace

const Interface &gdi() {
	return g_interface;
}

GDExtensionClassLibraryPtr library() {
	return g_library;
}

bool initialize_binding(GDExtensionInterfaceGetProcAddress get_proc_address, GDExtensionClassLibraryPtr p_library,
		BindingSetupError *r_error) {
	// Reports the message, copies it into r_error when one is given, and returns false, so each
	// failure path ends in a single return.
	auto fail = [&](GDExtensionInterfacePrintError p_print_error, std::string p_message) {
		report_setup_error(p_print_error, p_message);
		if (r_error) {
			r_error->message = std::move(p_message);
		}
		return false;
	};
	if (!get_proc_address) {
		return fail(nullptr, "the engine gave no interface lookup function");
	}
	// Looked up on its own because the table is not filled yet at this point; it may be null, in
	// which case fail writes to standard error.
	auto print_error = reinterpret_cast<GDExtensionInterfacePrintError>(get_proc_address("print_error"));

	EngineVersion engine;
	if (!query_engine_version(get_proc_address, &engine)) {
		return fail(print_error,
				"the engine does not report its version; Godot " + std::to_string(MIN_ENGINE_MAJOR) + "." +
						std::to_string(MIN_ENGINE_MINOR) + " or newer is required");
	}
	if (!version_supported(engine)) {
		return fail(print_error,
				"Godot " + version_text(engine.major, engine.minor, engine.patch) + " is older than " +
						std::to_string(MIN_ENGINE_MAJOR) + "." + std::to_string(MIN_ENGINE_MINOR) +
						", the extension interface this library was built for");
	}

	Interface table;
	std::string missing;
// For each entry, casts the looked-up pointer into the local table and appends the name to a
// comma-separated list when the lookup fails. Every entry is checked before setup fails, so the
// message names all missing functions, for example "a, b".
#define CORVANE_INTERFACE_LOOKUP(field, name, type)                                                                    \
	table.field = reinterpret_cast<type>(get_proc_address(name));                                                      \
	if (!table.field) {                                                                                                \
		missing += missing.empty() ? name : std::string(", ") + name;                                                  \
	}
	CORVANE_INTERFACE_FUNCTIONS(CORVANE_INTERFACE_LOOKUP)
#undef CORVANE_INTERFACE_LOOKUP
	if (!missing.empty()) {
		return fail(print_error, "the engine lacks interface functions: " + missing);
	}

	// Published before the loaders run and cleared again if any of them fails, so no half-set
	// binding stays installed. The || short-circuits, so the first failing loader stops the rest
	// and missing_builtins names only that loader's gaps.
	g_interface = table;
	std::string missing_builtins;
	if (!load_builtin_functions(&missing_builtins) || !load_variant_functions(&missing_builtins) ||
			!load_builtin_methods(&missing_builtins)) {
		g_interface = Interface{};
		return fail(print_error, "the engine lacks builtin type functions: " + missing_builtins);
	}
	g_library = p_library;
	// Whichever thread runs setup becomes the main thread that check_main_thread enforces.
	g_main_thread = std::this_thread::get_id();
	g_ready = true;
	return true;
}

void shutdown_binding() {
	// Names and singletons kept for the add-on's life go while the engine can still release them.
	if (g_ready) {
		release_engine_methods();
	}
	// The resets run even when setup never succeeded, so a second call, or a call after a failed
	// setup, leaves the same empty state.
	g_interface = Interface{};
	g_library = nullptr;
	g_ready = false;
	g_editor = false;
}

bool binding_ready() {
	return g_ready;
}

void set_main_thread(std::thread::id p_id) {
	g_main_thread = p_id;
}

bool on_main_thread() {
	return std::this_thread::get_id() == g_main_thread;
}

// Writes straight to standard error rather than through the engine, because the engine may not be
// touched off its main thread, and then aborts the process.
void check_main_thread(const char *p_function) {
	if (!on_main_thread()) {
		std::fprintf(stderr, "[corvane] FATAL: %s called off the engine's main thread\n", p_function);
		std::abort();
	}
}

void set_editor_mode(bool p_editor) {
	g_editor = p_editor;
}

bool editor_mode() {
	return g_editor;
}

} // namespace godot
