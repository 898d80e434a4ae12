// The median and the range of a benchmark's repeated samples (at least one sample).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvane::bench {

struct Spread {
	double median = 0;
	double min = 0;
	double max = 0;
};

inline Spread spread_of(std::vector<double> p_samples) {
	std::sort(p_samples.begin(), p_samples.end());
	const std::size_t n = p_samples.size();
	const double median = n % 2 == 1 ? p_samples[n / 2] : (p_samples[n / 2 - 1] + p_samples[n / 2]) / 2;
	return Spread{ median, p_samples.front(), p_samples.back() };
}

inline double median_of(std::vector<double> p_samples) {
	return spread_of(std::move(p_samples)).median;
}

} // namespace corvane::bench
