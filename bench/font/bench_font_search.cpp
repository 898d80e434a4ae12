// bench_font_search [CHARACTERS] [runs]
//
// The search of the system's fonts for characters that no font of the set has, through the
// stand-in engine (fontconfig on this machine's fonts, answering as the engine does).
// CHARACTERS (default 6,000) distinct characters of plane 15 past the Nerd Fonts icons, which
// no font has, are looked up as a repaint looks them up (each is put off), then settled as
// the repaints settle them, one settle per repaint until none is left:
//   lookups:    the first lookups, which put the characters off, and the lookups after the
//               settles, which find the cached answer (ns per character);
//   batched:    the settles with the set's own limits: how many repaints they take, the
//               longest one, all of them together and the questions asked;
//   one by one: the same characters with one character per question and no limits, as when
//               every character was asked about on its own.
// Each run (default 5) builds a new font set, so nothing is remembered between runs; printed
// are the medians with their ranges.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/font_set.h"
#include "spread.h"
#include "standin_binding.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvane::bench::Spread;
using corvane::bench::spread_of;

constexpr uint32_t FIRST_UNCOVERED = 0xF2000;

double ms_since(Clock::time_point p_start) {
	return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
}

struct Settling {
	double first_lookup_ns = 0; // per character
	double cached_lookup_ns = 0; // per character
	size_t settles = 0;
	double longest_ms = 0;
	double total_ms = 0;
	size_t questions = 0;
};

Settling settle_all(standin::Engine &p_engine, size_t p_characters, const corvane::SearchLimits &p_limits) {
	Settling out;
	auto built = corvane::load_font_set();
	if (!built) {
		std::fprintf(stderr, "fonts: %s\n", built.error().c_str());
		std::exit(1);
	}
	corvane::FontSet &set = **built;
	set.search_limits = p_limits;
	const size_t questions_before = p_engine.font_record().system_font_queries.size();

	Clock::time_point start = Clock::now();
	for (uint32_t i = 0; i < p_characters; ++i) {
		(void)corvane::font_for_code_point(set, FIRST_UNCOVERED + i, 0, false);
	}
	out.first_lookup_ns = ms_since(start) * 1e6 / static_cast<double>(p_characters);

	bool again = true;
	while (again) {
		start = Clock::now();
		again = corvane::settle_font_searches(set);
		const double took = ms_since(start);
		out.longest_ms = std::max(out.longest_ms, took);
		out.total_ms += took;
		++out.settles;
	}
	out.questions = p_engine.font_record().system_font_queries.size() - questions_before;

	start = Clock::now();
	for (uint32_t i = 0; i < p_characters; ++i) {
		(void)corvane::font_for_code_point(set, FIRST_UNCOVERED + i, 0, false);
	}
	out.cached_lookup_ns = ms_since(start) * 1e6 / static_cast<double>(p_characters);
	return out;
}

void print(const char *p_name, const char *p_unit, const Spread &p_spread) {
	std::printf("  %-34s %10.3f %-5s (%.3f .. %.3f)\n", p_name, p_spread.median, p_unit, p_spread.min, p_spread.max);
}

void report(const char *p_title, const std::vector<Settling> &p_runs, bool p_lookups) {
	std::vector<double> first, cached, settles, longest, total, questions;
	for (const Settling &run : p_runs) {
		first.push_back(run.first_lookup_ns);
		cached.push_back(run.cached_lookup_ns);
		settles.push_back(static_cast<double>(run.settles));
		longest.push_back(run.longest_ms);
		total.push_back(run.total_ms);
		questions.push_back(static_cast<double>(run.questions));
	}
	std::printf("%s\n", p_title);
	if (p_lookups) {
		print("first lookup (puts it off)", "ns", spread_of(first));
		print("lookup after the settles", "ns", spread_of(cached));
	}
	print("settles (repaints)", "", spread_of(settles));
	print("longest settle", "ms", spread_of(longest));
	print("all settles", "ms", spread_of(total));
	print("questions to the system", "", spread_of(questions));
}

} // namespace

int main(int p_argc, char **p_argv) {
	const size_t characters = p_argc > 1 ? std::max(1, std::atoi(p_argv[1])) : 6000;
	const int runs = p_argc > 2 ? std::max(1, std::atoi(p_argv[2])) : 5;
	corvane_bench::StandinBinding binding;
	if (!binding.ok()) {
		return 1;
	}
	standin::Engine &engine = binding.engine();

	std::vector<Settling> batched;
	std::vector<Settling> one_by_one;
	corvane::SearchLimits each;
	each.batch_size = 1;
	each.queries = characters;
	each.time = std::chrono::hours(1);
	for (int run = 0; run < runs; ++run) {
		batched.push_back(settle_all(engine, characters, corvane::SearchLimits{}));
		one_by_one.push_back(settle_all(engine, characters, each));
	}
	std::printf("%zu characters no font has, %d runs\n", characters, runs);
	report("batched, the set's own limits:", batched, true);
	report("one character per question, no limits:", one_by_one, false);
	return 0;
}
