// The library's entry function and its initialisation levels.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "classes.h"
#include "godot/class_db.h"
#include "godot/engine_classes.h"
#include "godot/engine_method.h"
#include "godot/interface.h"
#include "godot/log.h"
#include "pty/unix/child_reaper.h"

namespace corvane {

namespace {

using godot::ClassDef;
using godot::Level;

// The engine keeps a pointer to this between the entry function and the de-initialisation
// of the Core level.
struct EntryRecord {
	GDExtensionClassLibraryPtr library = nullptr;
	GDExtensionMainLoopCallbacks main_loop{};
};

bool g_core_done = false;
// The Scene step ran (until its de-initialisation), and whether it registered all its classes:
// the Editor classes build on the Scene ones and are registered only then.
bool g_scene_done = false;
bool g_scene_complete = false;
std::array<std::vector<const ClassDef *>, 4> g_loaded;

bool engine_runs_as_editor() {
	return godot::engine_is_editor_hint() && godot::os_has_feature("editor");
}

const char *bool_text(bool p_value) {
	return p_value ? "true" : "false";
}

// The library is built for single precision: an engine of another build would pass floats of
// another width through every call.
bool check_precision() {
	const bool single = godot::os_has_feature("single");
	const bool dbl = godot::os_has_feature("double");
	if (dbl && !single) {
		CORVANE_LOG_ERROR("Godot runs with double precision, but this library was built for single precision");
		return false;
	}
	if (single == dbl) {
		CORVANE_LOG_ERROR(std::string("Godot has invalid configuration: single=") + bool_text(single) +
				", double=" + bool_text(dbl));
		return false;
	}
	return true;
}

// False when a class failed to register; the classes after it stay unregistered.
bool register_level_classes(Level p_level) {
	std::vector<const ClassDef *> &loaded = g_loaded[static_cast<int>(p_level)];
	for (const ClassDef *cls : all_classes()) {
		if (cls->level != p_level) {
			continue;
		}
		if (!godot::register_class(*cls)) {
			return false;
		}
		loaded.push_back(cls);
	}
	for (const ClassDef *cls : loaded) {
		if (cls->editor_plugin) {
			godot::gdi().editor_add_plugin(cls->engine_name().ptr());
		}
	}
	return true;
}

// False when the step stopped before all the classes of its level were registered.
bool level_step(EntryRecord &p_record, Level p_level) {
	godot::resolve_engine_methods(p_level);
	if (p_level == Level::CORE) {
		godot::gdi().register_main_loop_callbacks(p_record.library, &p_record.main_loop);
		godot::set_editor_mode(engine_runs_as_editor());
	}
	if (p_level == Level::SERVERS) {
		godot::set_main_thread(std::this_thread::get_id());
	}
	if (p_level == Level::SCENE && !check_precision()) {
		return false;
	}
	return register_level_classes(p_level);
}

// Runs once until the Scene level is de-initialised, whatever number brought it.
void scene_step(EntryRecord &p_record) {
	if (g_scene_done) {
		return;
	}
	if (!g_core_done) {
		g_core_done = true;
		level_step(p_record, Level::CORE);
		level_step(p_record, Level::SERVERS);
	}
	g_scene_done = true;
	g_scene_complete = level_step(p_record, Level::SCENE);
}

// Plug-in classes go last in the list, so walking it from the end removes them from the
// editor and unregisters them before the rest of their level.
void unregister_level_classes(Level p_level) {
	std::vector<const ClassDef *> &loaded = g_loaded[static_cast<int>(p_level)];
	std::stable_partition(loaded.begin(), loaded.end(), [](const ClassDef *p_cls) { return !p_cls->editor_plugin; });
	for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
		const ClassDef *cls = *it;
		if (cls->editor_plugin) {
			godot::gdi().editor_remove_plugin(cls->engine_name().ptr());
		}
		godot::unregister_class(*cls);
	}
	loaded.clear();
}

void warn_unknown_level(int p_level) {
	std::fprintf(stderr, "WARNING: unknown initialization level %d\n", p_level);
}

// An unknown level (a newer engine's) acts as Scene: it registers the Scene classes when
// Scene has not run, and nothing again when it has.
void initialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	auto &record = *static_cast<EntryRecord *>(p_userdata);
	int level = static_cast<int>(p_level);
	if (level > 3) {
		warn_unknown_level(level);
		level = 2;
	}
	switch (level) {
		case 0:
			g_core_done = true;
			level_step(record, Level::CORE);
			break;
		case 1:
			level_step(record, Level::SERVERS);
			break;
		case 2:
			scene_step(record);
			break;
		case 3:
			// Without its Scene classes the editor would get a plug-in that makes terminals
			// the engine does not know.
			if (g_scene_complete) {
				level_step(record, Level::EDITOR);
			}
			break;
		default:
			break;
	}
}

void release_class_names() {
	for (const ClassDef *cls : all_classes()) {
		cls->release_engine_name();
	}
}

void deinitialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	auto *record = static_cast<EntryRecord *>(p_userdata);
	int level = static_cast<int>(p_level);
	if (level > 3) {
		warn_unknown_level(level);
		level = 2;
	}
	if (level > 0) {
		// Each class of a level was loaded once and leaves the list when unregistered, so a
		// level de-initialised twice unregisters nothing twice.
		unregister_level_classes(static_cast<Level>(level));
		if (level == 2) {
			g_scene_done = false;
			g_scene_complete = false;
			// The terminals are gone: the children they hung up are reaped before the library
			// can be unloaded, all of them together.
			wait_for_released_children();
		}
		return;
	}
	g_core_done = false;
	g_scene_done = false;
	g_scene_complete = false;
	wait_for_released_children();
	delete record;
	unregister_level_classes(Level::CORE);
	// Instances freed off the main thread since the last frame go while the engine still answers.
	godot::destroy_released_instances();
	release_class_names();
	godot::release_engine_methods();
	godot::shutdown_binding();
}

} // namespace

} // namespace corvane

extern "C" __attribute__((visibility("default"))) GDExtensionBool corvane_library_init(
		GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
		GDExtensionInitialization *r_initialization) {
	using namespace corvane;
	if (!godot::initialize_binding(p_get_proc_address, p_library, nullptr)) {
		return 0;
	}
	auto *record = new EntryRecord;
	record->library = p_library;
	record->main_loop = godot::main_loop_callbacks();
	r_initialization->minimum_initialization_level = GDEXTENSION_INITIALIZATION_SCENE;
	r_initialization->userdata = record;
	r_initialization->initialize = initialize_level;
	r_initialization->deinitialize = deinitialize_level;
	return 1;
}
