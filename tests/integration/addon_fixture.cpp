#include "addon_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane_test {

standin::EngineConfig config(bool editor) {
	standin::EngineConfig cfg;
	cfg.editor = editor;
	cfg.project_dir = CORVANE_PROJECT_DIR;
	cfg.echo_log = false;
	return cfg;
}

std::unique_ptr<standin::Engine> load_addon(standin::EngineConfig cfg) {
	auto engine = std::make_unique<standin::Engine>(cfg);
	EXPECT_TRUE(engine->load(CORVANE_ADDON_FILE)) << engine->load_error();
	engine->initialize();
	return engine;
}

std::vector<std::string> error_texts(const standin::Engine &engine) {
	std::vector<std::string> out;
	for (const standin::LogLine &line : engine.errors()) {
		out.push_back(line.description);
	}
	return out;
}

int trace_index(const standin::Engine &engine, const std::string &entry) {
	const auto &trace = engine.trace();
	const auto it = std::find(trace.begin(), trace.end(), entry);
	return it == trace.end() ? -1 : static_cast<int>(it - trace.begin());
}

int trace_count(const standin::Engine &engine, const std::string &entry) {
	const auto &trace = engine.trace();
	return static_cast<int>(std::count(trace.begin(), trace.end(), entry));
}

} // namespace corvane_test
