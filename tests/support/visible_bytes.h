// Bytes written out for failure messages: ESC as \e, other control bytes as \xNN.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace corvane::test {

inline std::string visible(std::string_view p_bytes) {
	std::string out;
	for (unsigned char c : p_bytes) {
		if (c == 0x1b) {
			out += "\\e";
		} else if (c < 0x20 || c == 0x7f) {
			char buffer[8];
			std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
			out += buffer;
		} else {
			out += static_cast<char>(c);
		}
	}
	return out;
}

} // namespace corvane::test
