// What the benchmarks that run the built add-on in the stand-in engine share: the engine with
// the add-on loaded, the shell scripts their terminals run, and the bell those scripts ring
// when their output is done.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "standin/engine.h"

namespace corvane::bench {

// A stand-in engine with the add-on of p_addon_file loaded and initialised; a benchmark
// cannot go on without it, so a failure to load ends the process.
inline std::unique_ptr<standin::Engine> addon_engine(const char *p_addon_file, standin::EngineConfig p_config = {}) {
	auto engine = std::make_unique<standin::Engine>(p_config);
	if (!engine->load(p_addon_file)) {
		std::fprintf(stderr, "cannot load the add-on: %s\n", engine->load_error().c_str());
		std::exit(1);
	}
	engine->initialize();
	return engine;
}

// Writes an executable /bin/sh script of p_body as p_dir/p_name; returns its path.
inline std::string write_script(
		const std::filesystem::path &p_dir, const std::string &p_name, const std::string &p_body) {
	const std::filesystem::path path = p_dir / p_name;
	std::ofstream(path) << "#!/bin/sh\n" << p_body << "\n";
	std::filesystem::permissions(path, std::filesystem::perms::owner_all);
	return path.string();
}

// Whether the terminal has rung its bell.
inline bool rang(const standin::Engine &p_engine, standin::ObjectId p_terminal) {
	for (const standin::SignalEmission &emission : p_engine.emissions()) {
		if (emission.object == p_terminal && emission.signal == "bell") {
			return true;
		}
	}
	return false;
}

} // namespace corvane::bench
