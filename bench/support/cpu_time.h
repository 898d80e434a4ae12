// The CPU time of this process (its children's not counted), user and system apart.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>

namespace corvane::bench {

struct Cpu {
	double user = 0;
	double system = 0;
	double total() const { return user + system; }
	Cpu operator-(const Cpu &p_other) const { return { user - p_other.user, system - p_other.system }; }
};

inline double seconds_of(const timeval &p_time) {
	return static_cast<double>(p_time.tv_sec) + static_cast<double>(p_time.tv_usec) / 1e6;
}

inline Cpu cpu_now() {
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return { seconds_of(usage.ru_utime), seconds_of(usage.ru_stime) };
}

} // namespace corvane::bench
