// Whether bytes from outside (environment variables, titles, paths) are well-formed UTF-8
// text: no overlong forms, surrogates or code points above U+10FFFF; and the UTF-8 form of a
// code point. Pure functions, no thread rule; shared by every module that takes text from
// the operating system or hands characters to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

namespace utf8_detail {

// Length of the sequence that starts with p_lead, or 0 when p_lead cannot start one.
inline std::size_t sequence_length(std::uint8_t p_lead) {
	if (p_lead < 0x80) {
		return 1;
	}
	if (p_lead >= 0xC2 && p_lead <= 0xDF) {
		return 2;
	}
	if (p_lead >= 0xE0 && p_lead <= 0xEF) {
		return 3;
	}
	if (p_lead >= 0xF0 && p_lead <= 0xF4) {
		return 4;
	}
	return 0;
}

inline bool is_continuation(std::uint8_t p_byte) {
	return (p_byte & 0xC0) == 0x80;
}

// Rejects overlong forms, surrogates and code points above U+10FFFF, which the lead byte
// alone does not rule out.
inline bool second_byte_in_range(std::uint8_t p_lead, std::uint8_t p_second) {
	switch (p_lead) {
		case 0xE0:
			return p_second >= 0xA0;
		case 0xED:
			return p_second <= 0x9F;
		case 0xF0:
			return p_second >= 0x90;
		case 0xF4:
			return p_second <= 0x8F;
		default:
			return true;
	}
}

} // namespace utf8_detail

inline bool is_valid_utf8(std::string_view p_text) {
	std::size_t i = 0;
	while (i < p_text.size()) {
		const auto lead = static_cast<std::uint8_t>(p_text[i]);
		const std::size_t length = utf8_detail::sequence_length(lead);
		if (length == 0 || i + length > p_text.size()) {
			return false;
		}
		for (std::size_t k = 1; k < length; k++) {
			if (!utf8_detail::is_continuation(static_cast<std::uint8_t>(p_text[i + k]))) {
				return false;
			}
		}
		if (length > 1 && !utf8_detail::second_byte_in_range(lead, static_cast<std::uint8_t>(p_text[i + 1]))) {
			return false;
		}
		i += length;
	}
	return true;
}

// Appends the UTF-8 form of a code point (1 to 4 bytes) to any container of char-sized
// bytes (std::string, std::vector<uint8_t>). A code point above U+10FFFF or a surrogate is
// encoded as its bits say; callers hand over scalar values.
template <typename Bytes>
void append_utf8(Bytes &r_out, std::uint32_t p_code_point) {
	using Byte = typename Bytes::value_type;
	if (p_code_point < 0x80) {
		r_out.push_back(static_cast<Byte>(p_code_point));
	} else if (p_code_point < 0x800) {
		r_out.push_back(static_cast<Byte>(0xC0 | (p_code_point >> 6)));
		r_out.push_back(static_cast<Byte>(0x80 | (p_code_point & 0x3F)));
	} else if (p_code_point < 0x10000) {
		r_out.push_back(static_cast<Byte>(0xE0 | (p_code_point >> 12)));
		r_out.push_back(static_cast<Byte>(0x80 | ((p_code_point >> 6) & 0x3F)));
		r_out.push_back(static_cast<Byte>(0x80 | (p_code_point & 0x3F)));
	} else {
		r_out.push_back(static_cast<Byte>(0xF0 | (p_code_point >> 18)));
		r_out.push_back(static_cast<Byte>(0x80 | ((p_code_point >> 12) & 0x3F)));
		r_out.push_back(static_cast<Byte>(0x80 | ((p_code_point >> 6) & 0x3F)));
		r_out.push_back(static_cast<Byte>(0x80 | (p_code_point & 0x3F)));
	}
}

} // namespace corvane
