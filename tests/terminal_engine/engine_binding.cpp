#include "engine_binding.h"

#include <gtest/gtest.h>

#include "godot/engine_method.h"
#include "godot/interface.h"

namespace corvane_test {

EngineBinding::EngineBinding(standin::EngineConfig p_config) {
	p_config.echo_log = false;
	engine_ = std::make_unique<standin::Engine>(p_config);
	godot::BindingSetupError error;
	EXPECT_TRUE(godot::initialize_binding(standin::Engine::interface_lookup(), engine_->library_token(), &error))
			<< error.message;
	for (godot::Level level : { godot::Level::CORE, godot::Level::SERVERS, godot::Level::SCENE }) {
		godot::resolve_engine_methods(level);
	}
	// The editor's classes exist only when the engine runs the editor.
	if (p_config.editor) {
		godot::resolve_engine_methods(godot::Level::EDITOR);
	}
}

EngineBinding::~EngineBinding() {
	godot::release_engine_methods();
	godot::shutdown_binding();
	engine_.reset();
}

std::vector<std::string> EngineBinding::error_lines() const {
	std::vector<std::string> out;
	for (const standin::LogLine &line : engine_->log()) {
		if (line.kind != standin::LogLine::Kind::WARNING) {
			out.push_back(line.description);
		}
	}
	return out;
}

} // namespace corvane_test
