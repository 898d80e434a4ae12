#include "engine_binding.h"

#include <gtest/gtest.h>

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace corvane_test {

EngineBinding::EngineBinding(standin::EngineConfig config) {
	config.echo_log = false;
	engine_ = std::make_unique<standin::Engine>(config);
	godot::BindingSetupError error;
	EXPECT_TRUE(godot::initialize_binding(standin::Engine::interface_lookup(), engine_->library_token(), &error))
			<< error.message;
	for (godot::Level level : { godot::Level::Core, godot::Level::Servers, godot::Level::Scene }) {
		godot::resolve_engine_methods(level);
	}
	// The editor's classes exist only when the engine runs the editor.
	if (config.editor) {
		godot::resolve_engine_methods(godot::Level::Editor);
	}
}

EngineBinding::~EngineBinding() {
	godot::release_engine_methods();
	godot::shutdown_binding();
	engine_.reset();
}

} // namespace corvane_test
