#include "addon_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane_test {

standin::EngineConfig config(bool p_editor) {
	standin::EngineConfig cfg;
	cfg.editor = p_editor;
	cfg.project_dir = CORVANE_PROJECT_DIR;
	cfg.echo_log = false;
	return cfg;
}

std::unique_ptr<standin::Engine> load_addon(standin::EngineConfig p_cfg) {
	auto engine = std::make_unique<standin::Engine>(p_cfg);
	// This uses EXPECT rather than ASSERT. A failed load is recorded with the engine's reason, yet
	// initialisation still runs and the engine is returned.
	EXPECT_TRUE(engine->load(CORVANE_ADDON_FILE)) << engine->load_error();
	engine->initialize();
	return engine;
}

std::vector<std::string> error_texts(const standin::Engine &p_engine) {
	std::vector<std::string> out;
	for (const standin::LogLine &line : p_engine.errors()) {
		out.push_back(line.description);
	}
	return out;
}

std::vector<std::string> engine_complaints(const standin::Engine &p_engine) {
	std::vector<std::string> out;
	for (const standin::LogLine &line : p_engine.log()) {
		if (line.kind == standin::LogLine::Kind::ENGINE) {
			out.push_back(line.description);
		}
	}
	return out;
}

int trace_index(const standin::Engine &p_engine, const std::string &p_entry) {
	const auto &trace = p_engine.trace();
	const auto it = std::find(trace.begin(), trace.end(), p_entry);
	// A missing entry gives -1, which compares below every found index, so an ordering check with
	// an absent entry on the left side still holds.
	return it == trace.end() ? -1 : static_cast<int>(it - trace.begin());
}

int trace_count(const standin::Engine &p_engine, const std::string &p_entry) {
	const auto &trace = p_engine.trace();
	return static_cast<int>(std::count(trace.begin(), trace.end(), p_entry));
}

} // namespace corvane_test
