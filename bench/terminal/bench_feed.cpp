// bench_feed [MiB] [runs]
//
// What the hyperlink filter costs the emulator's feeding: the same bytes fed in 64 KiB pieces
// into a 200 x 60 terminal (1,000 lines of scrollback, as a Terminal bounds it), straight into
// ghostty_terminal_vt_write and through a HyperlinkFilter, for three kinds of output of MiB
// (default 64) mebibytes: plain lines of words; the same words with an SGR change before about
// every second one (the filter looks at each ESC); and lines of hyperlinked names as
// `ls --hyperlink` prints them (the filter drops every OSC 8). Printed per kind: the medians of
// `runs` (default 5) of the CPU time of each way, in MiB/s, and their ratio (1.00: the filter
// costs nothing).

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "spread.h"
#include "vt/hyperlink_filter.h"
#include "vt/vt_handle.h"

namespace {

using corvane::bench::cpu_now;
using corvane::bench::median_of;

enum class Kind {
	PLAIN,
	SGR,
	LINKS,
};

// Lines of words of 2 to 11 letters, 40 to 190 characters a line.
std::string output_of(Kind p_kind, size_t p_bytes) {
	static const char *const SGRS[] = { "\x1b[31m", "\x1b[1;32m", "\x1b[38;5;208m", "\x1b[48;2;20;40;80m", "\x1b[0m",
		"\x1b[4m", "\x1b[7m", "\x1b[m" };
	std::string text;
	text.reserve(p_bytes + 256);
	uint64_t state = 88172645463325252ull;
	const auto next = [&state](uint32_t p_bound) {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return static_cast<uint32_t>(state % p_bound);
	};
	while (text.size() < p_bytes) {
		const size_t line_end = text.size() + 40 + next(151);
		while (text.size() < line_end) {
			std::string word;
			for (uint32_t i = 0, length = 2 + next(10); i < length; ++i) {
				word += static_cast<char>('a' + next(26));
			}
			if (p_kind == Kind::SGR && next(2) == 0) {
				text += SGRS[next(8)];
			}
			if (p_kind == Kind::LINKS) {
				text += "\x1b]8;;file:///home/user/project/" + word + "\x1b\\" + word + "\x1b]8;;\x1b\\ ";
			} else {
				text += word + " ";
			}
		}
		text += "\r\n";
	}
	return text;
}

double feed_seconds(const std::string &p_text, bool p_filtered) {
	auto terminal = corvane::make_terminal(200, 60, 1000);
	if (!terminal) {
		std::fprintf(stderr, "cannot make a terminal\n");
		std::exit(1);
	}
	corvane::HyperlinkFilter filter;
	const double start = cpu_now().total();
	for (size_t at = 0; at < p_text.size(); at += 65536) {
		const std::span<const uint8_t> piece(
				reinterpret_cast<const uint8_t *>(p_text.data() + at), std::min<size_t>(65536, p_text.size() - at));
		if (p_filtered) {
			filter.feed(terminal->get(), piece);
		} else {
			ghostty_terminal_vt_write(terminal->get(), piece.data(), piece.size());
		}
	}
	return cpu_now().total() - start;
}

} // namespace

int main(int p_argc, char **p_argv) {
	const int mib = p_argc > 1 ? std::atoi(p_argv[1]) : 64;
	const int runs = p_argc > 2 ? std::atoi(p_argv[2]) : 5;
	if (mib <= 0 || runs <= 0) {
		std::fprintf(stderr, "usage: bench_feed [MiB] [runs]\n");
		return 2;
	}
	const struct {
		Kind kind;
		const char *name;
	} kinds[] = { { Kind::PLAIN, "plain" }, { Kind::SGR, "SGR" }, { Kind::LINKS, "hyperlinks" } };
	std::printf("bench_feed: %d MiB of each kind, medians of %d runs (CPU time)\n", mib, runs);
	for (const auto &kind : kinds) {
		const std::string text = output_of(kind.kind, static_cast<size_t>(mib) << 20);
		const double size = static_cast<double>(text.size()) / (1 << 20);
		std::vector<double> direct, filtered;
		for (int run = 0; run < runs; ++run) {
			direct.push_back(feed_seconds(text, false));
			filtered.push_back(feed_seconds(text, true));
		}
		const double d = median_of(direct);
		const double f = median_of(filtered);
		std::printf("%-10s direct %7.1f MiB/s  through the filter %7.1f MiB/s  ratio %.2f\n", kind.name, size / d,
				size / f, d / f);
	}
	return 0;
}
