// The real-engine shim's entry function. The test project's extension file names this
// library instead of the add-on: it opens the built add-on, calls the add-on's entry
// function with the shim's interface lookup, and stands between the engine and the add-on's
// initialisation callbacks, so that the unchanged add-on runs in a 4.6 engine.
//
// Thread rule: the engine calls everything here on its main thread. Ownership: the shim
// holds the add-on's library handle and closes it after the add-on's Core de-initialisation.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compat.h"

namespace realengine {

namespace {

constexpr const char *ADDON_LIBRARY = "libcorvane.linux.x86_64.so";
constexpr const char *ADDON_ENTRY = "corvane_library_init";

void *g_addon_handle = nullptr;
GDExtensionInitialization g_addon{};
GDExtensionClassLibraryPtr g_library = nullptr;
bool g_contract_checked = false;

std::string directory_of_this_library() {
	Dl_info info{};
	if (dladdr(reinterpret_cast<void *>(&directory_of_this_library), &info) == 0 || !info.dli_fname) {
		return ".";
	}
	const std::string path(info.dli_fname);
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The test project keeps the add-on where a user's project has it:
// res://addons/corvane/bin/, two folders up from res://realengine/shim/.
std::string addon_path() {
	if (const char *path = std::getenv("CORVANE_REALENGINE_ADDON")) {
		return path;
	}
	return directory_of_this_library() + "/../../addons/corvane/bin/" + ADDON_LIBRARY;
}

const char *addon_entry_symbol() {
	const char *symbol = std::getenv("CORVANE_REALENGINE_ENTRY");
	return symbol ? symbol : ADDON_ENTRY;
}

void trace_level(const char *p_step, GDExtensionInitializationLevel p_level) {
	if (tracing()) {
		std::printf("realengine shim: %s level %d\n", p_step, static_cast<int>(p_level));
		std::fflush(stdout);
	}
}

void close_addon() {
	if (g_addon_handle) {
		dlclose(g_addon_handle);
		g_addon_handle = nullptr;
	}
	g_addon = GDExtensionInitialization{};
}

void initialize_level(void *, GDExtensionInitializationLevel p_level) {
	trace_level("initialize", p_level);
	if (!g_contract_checked) {
		g_contract_checked = true;
		check_reference_contract(g_library);
	}
	g_addon.initialize(g_addon.userdata, p_level);
}

void deinitialize_level(void *, GDExtensionInitializationLevel p_level) {
	trace_level("deinitialize", p_level);
	g_addon.deinitialize(g_addon.userdata, p_level);
	if (p_level == GDEXTENSION_INITIALIZATION_CORE) {
		release_compat();
		close_addon();
		g_contract_checked = false;
	}
}

} // namespace

} // namespace realengine

extern "C" __attribute__((visibility("default"))) GDExtensionBool corvane_realengine_shim_init(
		GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
		GDExtensionInitialization *r_initialization) {
	using namespace realengine;
	std::string missing;
	if (!bind_engine(p_get_proc_address, &missing)) {
		std::fprintf(stderr, "ERROR: realengine shim: the engine lacks %s\n", missing.c_str());
		return 0;
	}
	const std::string path = addon_path();
	g_addon_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!g_addon_handle) {
		report_error("cannot open the add-on " + path + ": " + dlerror());
		return 0;
	}
	auto entry = reinterpret_cast<GDExtensionInitializationFunction>(dlsym(g_addon_handle, addon_entry_symbol()));
	if (!entry) {
		report_error(path + " has no entry function " + addon_entry_symbol());
		close_addon();
		return 0;
	}
	GDExtensionInitialization addon{};
	if (!entry(lookup_for_addon, p_library, &addon)) {
		report_error("the add-on's entry function refused the engine");
		close_addon();
		return 0;
	}
	g_addon = addon;
	g_library = p_library;
	r_initialization->minimum_initialization_level = addon.minimum_initialization_level;
	r_initialization->userdata = nullptr;
	r_initialization->initialize = initialize_level;
	r_initialization->deinitialize = deinitialize_level;
	return 1;
}
