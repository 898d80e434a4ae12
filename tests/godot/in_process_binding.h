// The binding layer set up in this process against the stand-in engine, as the entry function
// sets it up against the real one, with its main-loop callbacks registered. Counters on the
// interface functions through which names, singletons and calls reach the engine show what
// the binding asks of the engine; with null binds on, engine methods do nothing, so that what
// a call costs the binding itself can be seen apart from the stand-in's own work.
#pragma once

#include <cstdint>
#include <memory>

#include "heap_count.h"
#include "standin/engine.h"

namespace corvane_test {

class InProcessBinding {
public:
	explicit InProcessBinding(bool p_editor = false);
	~InProcessBinding();
	InProcessBinding(const InProcessBinding &) = delete;
	InProcessBinding &operator=(const InProcessBinding &) = delete;

	standin::Engine &engine() { return *standin_engine; }

private:
	std::unique_ptr<standin::Engine> standin_engine;
};

// What the binding asked of the engine since the process started.
struct EngineAsks {
	uint64_t names_made = 0;
	uint64_t singleton_lookups = 0;
	uint64_t pointer_calls = 0;
	uint64_t variant_calls = 0;
};
EngineAsks engine_asks();

using corvane::test::heap_allocations;

// On: engine method calls (pointer and Variant calls) reach no engine method; a pointer call
// writes a false byte, a Variant call a Nil result.
void set_null_binds(bool p_on);

} // namespace corvane_test
