// Loads the real built add-on into the stand-in engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "standin/engine.h"

namespace corvane_test {

standin::EngineConfig config(bool editor = false);

// An engine with the add-on loaded and initialised; the entry function must succeed.
std::unique_ptr<standin::Engine> load_addon(standin::EngineConfig cfg = config());

// Lines the add-on printed through the engine's error output.
std::vector<std::string> error_texts(const standin::Engine &engine);

// Lines the engine itself printed about what the add-on asked of it (a class registered twice,
// an unknown class unregistered ...).
std::vector<std::string> engine_complaints(const standin::Engine &engine);

// Index of the first trace entry equal to `entry`, or -1.
int trace_index(const standin::Engine &engine, const std::string &entry);
int trace_count(const standin::Engine &engine, const std::string &entry);

} // namespace corvane_test
