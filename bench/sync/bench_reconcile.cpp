// bench_reconcile [paths]
//
// One reconcile pass over many changed paths at once, as a branch switch gives: `paths`
// files (default 10000; scripts, scenes, images, shaders and a library of a loaded extension)
// in 100 directories, 20 of the scenes open in the editor and 5 of those with unsaved edits, two
// shader editors open. The binding layer is set up against the stand-in engine in this process,
// which plays the editor. Prints the time of the pass and per path; then of a second pass over
// the same paths, which finds every change handled already (the de-duplication and the prune of
// the seen times alone).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "godot/engine_method.h"
#include "godot/interface.h"
#include "standin/editor_world.h"
#include "standin/engine.h"
#include "sync/external_sync.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char *kind_of(int p_i) {
	static const char *const KINDS[] = { ".gd", ".tscn", ".png", ".tres", ".gdshader" };
	return KINDS[p_i % 5];
}

double milliseconds_since(Clock::time_point p_start) {
	return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
}

} // namespace

int main(int p_argc, char **p_argv) {
	const int count = p_argc > 1 ? std::atoi(p_argv[1]) : 10000;
	const char *base = std::getenv("CORVANE_BENCH_DIR");
	std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "corvane-bench-pass-XXXXXX";
	if (!::mkdtemp(pattern.data())) {
		std::perror("mkdtemp");
		return 1;
	}
	const fs::path project = pattern;

	standin::EngineConfig config;
	config.editor = true;
	config.project_dir = project;
	config.echo_log = false;
	standin::Engine engine(config);
	godot::BindingSetupError error;
	if (!godot::initialize_binding(standin::Engine::interface_lookup(), engine.library_token(), &error)) {
		std::fprintf(stderr, "binding: %s\n", error.message.c_str());
		return 1;
	}
	for (godot::Level level :
			{ godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE, godot::Level::EDITOR }) {
		godot::resolve_engine_methods(level);
	}

	corvane::PathSet changed;
	standin::EditorWorld &world = standin::editor_world(engine);
	for (int i = 0; i < count; ++i) {
		const std::string rel = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + kind_of(i);
		fs::create_directories((project / rel).parent_path());
		std::ofstream(project / rel) << i;
		changed.insert((project / rel).string());
		if (i % 5 == 1 && world.open_scenes.size() < 20) {
			world.open_scenes.push_back("res://" + rel);
			if (world.unsaved_scenes.size() < 5) {
				world.unsaved_scenes.push_back("res://" + rel);
			}
		}
	}
	fs::create_directories(project / "addons/demo/bin");
	std::ofstream(project / "addons/demo/demo.gdextension")
			<< "[libraries]\nlinux = \"res://addons/demo/bin/libdemo.so\"\n";
	std::ofstream(project / "addons/demo/bin/libdemo.so") << "library";
	changed.insert((project / "addons/demo/bin/libdemo.so").string());
	world.loaded_extensions = { "res://addons/demo/demo.gdextension" };
	for (const char *name : { "ShaderA", "ShaderB" }) {
		const standin::ObjectId editor = standin::make_editor_internal_node(engine, "TextShaderEditor", name);
		engine.add_to_tree(editor, engine.base_control());
		engine.add_to_tree(engine.instantiate("CodeEdit"), editor);
	}

	{
		auto [sender, receiver] = corvane::make_channel<corvane::WatchItem>();
		corvane::ExternalSync sync(nullptr, std::move(receiver), project.string(), project.string());
		sync.library_map = corvane::build_library_map();
		const size_t paths = changed.size();
		world.calls.clear();

		auto start = Clock::now();
		sync.reconcile(changed);
		const double first = milliseconds_since(start);
		const size_t calls = world.calls.size();
		const size_t held = sync.scene_conflicts.size();

		start = Clock::now();
		sync.reconcile(changed);
		const double second = milliseconds_since(start);

		std::printf("pass over %zu changed paths: %.1f ms, %.2f us per path (%zu engine calls; %zu scene "
					"conflicts held)\n",
				paths, first, first * 1e3 / paths, calls, held);
		std::printf(
				"the same paths again, all handled already: %.1f ms, %.2f us per path\n", second, second * 1e3 / paths);
	}

	godot::release_engine_methods();
	godot::shutdown_binding();
	std::error_code ignored;
	fs::remove_all(project, ignored);
	return 0;
}
