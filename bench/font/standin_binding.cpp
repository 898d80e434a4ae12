#include "standin_binding.h"

#include <cstdio>

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace corvane_bench {

StandinBinding::StandinBinding() {
	standin::EngineConfig config;
	config.echo_log = true;
	engine_instance = std::make_unique<standin::Engine>(config);
	godot::BindingSetupError error;
	ready = godot::initialize_binding(standin::Engine::interface_lookup(), engine_instance->library_token(), &error);
	if (!ready) {
		std::fprintf(stderr, "binding: %s\n", error.message.c_str());
		return;
	}
	for (godot::Level level : { godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE }) {
		godot::resolve_engine_methods(level);
	}
}

StandinBinding::~StandinBinding() {
	godot::release_engine_methods();
	godot::shutdown_binding();
	engine_instance.reset();
}

} // namespace corvane_bench
