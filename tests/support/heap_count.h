// Counts every heap allocation of the process (the stand-in engine's included) by replacing
// the global operator new. Linked into the tests and benchmarks that check an engine call or
// an input event allocates nothing.
#pragma once

#include <cstdint>

namespace corvane::test {

// Heap allocations made through operator new since the process started.
uint64_t heap_allocations();

} // namespace corvane::test
