// The binding layer set up against a stand-in engine in this process, as the entry function
// would set it up against the real engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "standin/engine.h"

namespace corvane_test {

class EngineBinding {
public:
	explicit EngineBinding(standin::EngineConfig config);
	~EngineBinding();
	EngineBinding(const EngineBinding &) = delete;
	EngineBinding &operator=(const EngineBinding &) = delete;

	standin::Engine &engine() { return *engine_; }
	// The error lines printed so far, as the engine shows them: the add-on's errors and the
	// engine's own complaints about calls it refused.
	std::vector<std::string> error_lines() const;

private:
	std::unique_ptr<standin::Engine> engine_;
};

} // namespace corvane_test
