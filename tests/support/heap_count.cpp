#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocations{ 0 };

} // namespace

// Kept out of line so that the compiler does not pair the malloc inside with a delete it sees.
__attribute__((noinline)) void *operator new(std::size_t p_size) {
	g_allocations.fetch_add(1, std::memory_order_relaxed);
	if (void *p = std::malloc(p_size ? p_size : 1)) {
		return p;
	}
	throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void *p_p) noexcept {
	std::free(p_p);
}

__attribute__((noinline)) void operator delete(void *p_p, std::size_t) noexcept {
	std::free(p_p);
}

namespace corvane::test {

uint64_t heap_allocations() {
	return g_allocations.load(std::memory_order_relaxed);
}

} // namespace corvane::test
