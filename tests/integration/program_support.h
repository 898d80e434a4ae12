// Helpers shared by the small programs the integration tests run inside a terminal
// (terminal_probe, input_reader): writing whole byte strings and reading escapes from the
// command line. Single-threaded programs; no state.
#pragma once

#include <cerrno>
#include <string>

#include <unistd.h>

namespace corvane::test {

// The title the input reader sets once its options are done.
inline constexpr const char *READY_TITLE = "input-reader ready";

// Writes all of the bytes, retrying after interrupts; gives up quietly on any other error.
inline void write_all(int p_fd, const std::string &p_bytes) {
	size_t done = 0;
	while (done < p_bytes.size()) {
		const ssize_t n = write(p_fd, p_bytes.data() + done, p_bytes.size() - done);
		if (n > 0) {
			done += static_cast<size_t>(n);
		} else if (n < 0 && errno != EINTR) {
			return;
		}
	}
}

// Turns the escapes \e, \a, \n and \r of a command-line argument into their bytes; any other
// escaped character stands for itself.
inline std::string unescape(const std::string &p_text) {
	std::string out;
	for (size_t i = 0; i < p_text.size(); ++i) {
		if (p_text[i] != '\\' || i + 1 == p_text.size()) {
			out += p_text[i];
			continue;
		}
		switch (const char next = p_text[++i]) {
			case 'e':
				out += '\x1b';
				break;
			case 'a':
				out += '\a';
				break;
			case 'n':
				out += '\n';
				break;
			case 'r':
				out += '\r';
				break;
			default:
				out += next;
				break;
		}
	}
	return out;
}

} // namespace corvane::test
