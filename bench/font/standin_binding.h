// The add-on's binding layer set up against a stand-in engine in this process, for the font
// benchmarks and tools (the tests have their own, reporting through GoogleTest).
#pragma once

#include <memory>

#include "standin/engine.h"

namespace corvane_bench {

class StandinBinding {
public:
	StandinBinding();
	~StandinBinding();
	StandinBinding(const StandinBinding &) = delete;
	StandinBinding &operator=(const StandinBinding &) = delete;

	bool ok() const { return ready; }
	standin::Engine &engine() { return *engine_instance; }

private:
	std::unique_ptr<standin::Engine> engine_instance;
	bool ready = false;
};

} // namespace corvane_bench
