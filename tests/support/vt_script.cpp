/*
 * Reads and writes terminal test scripts as text, one step per line: "grid COLS ROWS" or "write"
 * followed by escaped bytes, so any byte sequence fits on one line and survives a round trip.
 * format_vt_script escapes each byte through append_escaped. parse_vt_script skips blank and '#'
 * lines and turns every other line back into a step through parse_grid or unescaped.
 * read_vt_script loads a file and hands its text to that parser. A bad line, or a script that does
 * not open with a grid, fails the whole parse and puts the line number and text in r_error.
 */
#include "vt_script.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvane::test {

namespace {

// p_last is true for a line's final byte, so a trailing space is written as \x20 rather than as a
// bare space.
void append_escaped(std::string &r_out, unsigned char p_byte, bool p_last) {
	switch (p_byte) {
		case 0x1b:
			r_out += "\\e";
			return;
		case '\\':
			r_out += "\\\\";
			return;
		case '\r':
			r_out += "\\r";
			return;
		case '\n':
			r_out += "\\n";
			return;
		case '\t':
			r_out += "\\t";
			return;
		case '\a':
			r_out += "\\a";
			return;
		case '\b':
			r_out += "\\b";
			return;
		default:
			break;
	}
	// A space at the end of a line is written out, so that no editor drops it.
	if (p_byte >= 0x20 && p_byte < 0x7f && !(p_last && p_byte == ' ')) {
		r_out += static_cast<char>(p_byte);
		return;
	}
	char buffer[8];
	std::snprintf(buffer, sizeof buffer, "\\x%02x", p_byte);
	r_out += buffer;
}

int hex_digit(char p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

// Returns nullopt for a lone trailing backslash, an unknown escape, or \x without two hex digits.
// For example, "a\x0a" gives 'a' followed by byte 10.
std::optional<std::string> unescaped(const std::string &p_text) {
	std::string out;
	for (size_t i = 0; i < p_text.size(); ++i) {
		if (p_text[i] != '\\') {
			out += p_text[i];
			continue;
		}
		if (++i == p_text.size()) {
			return std::nullopt;
		}
		switch (p_text[i]) {
			case 'e':
				out += '\x1b';
				break;
			case '\\':
				out += '\\';
				break;
			case 'r':
				out += '\r';
				break;
			case 'n':
				out += '\n';
				break;
			case 't':
				out += '\t';
				break;
			case 'a':
				out += '\a';
				break;
			case 'b':
				out += '\b';
				break;
			case 'x': {
				// Both digits are bounds-checked before i moves, so a text ending in "\x4" fails
				// instead of reading past its end.
				const int high = i + 1 < p_text.size() ? hex_digit(p_text[i + 1]) : -1;
				const int low = i + 2 < p_text.size() ? hex_digit(p_text[i + 2]) : -1;
				if (high < 0 || low < 0) {
					return std::nullopt;
				}
				out += static_cast<char>(high * 16 + low);
				i += 2;
				break;
			}
			default:
				return std::nullopt;
		}
	}
	return out;
}

std::optional<VtStep> parse_grid(const std::string &p_rest) {
	std::istringstream in(p_rest);
	long cols = 0;
	long rows = 0;
	std::string extra;
	// Exactly two whole numbers from 1 to 65535 are accepted. Trailing words such as "80 24 x"
	// fail, and the range keeps the uint16_t casts lossless.
	if (!(in >> cols >> rows) || (in >> extra) || cols < 1 || rows < 1 || cols > 65535 || rows > 65535) {
		return std::nullopt;
	}
	return VtStep::grid(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows));
}

} // namespace

std::string format_vt_script(const VtScript &p_script) {
	std::string out;
	for (const VtStep &step : p_script) {
		if (step.kind == VtStep::GRID) {
			out += "grid " + std::to_string(step.cols) + " " + std::to_string(step.rows) + "\n";
			continue;
		}
		out += "write ";
		for (size_t i = 0; i < step.bytes.size(); ++i) {
			append_escaped(out, static_cast<unsigned char>(step.bytes[i]), i + 1 == step.bytes.size());
		}
		out += "\n";
	}
	return out;
}

std::optional<VtScript> parse_vt_script(const std::string &p_text, std::string *r_error) {
	VtScript script;
	std::istringstream in(p_text);
	std::string line;
	// number counts every line, skipped ones included, so an error names the line as it stands in
	// the file.
	for (int number = 1; std::getline(in, line); ++number) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::optional<VtStep> step;
		if (line.starts_with("grid ")) {
			step = parse_grid(line.substr(5));
		} else if (line.starts_with("write ")) {
			std::optional<std::string> bytes = unescaped(line.substr(6));
			if (bytes) {
				step = VtStep::write(std::move(*bytes));
			}
		}
		// A write before any grid is an error, since a script's first step must set the grid.
		if (!step || (script.empty() && step->kind != VtStep::GRID)) {
			if (r_error != nullptr) {
				*r_error = "line " + std::to_string(number) + ": " + line;
			}
			return std::nullopt;
		}
		script.push_back(std::move(*step));
	}
	// A text holding only blank or comment lines has no grid and fails.
	if (script.empty()) {
		if (r_error != nullptr) {
			*r_error = "no grid";
		}
		return std::nullopt;
	}
	return script;
}

std::optional<VtScript> read_vt_script(const std::string &p_path, std::string *r_error) {
	std::ifstream in(p_path);
	if (!in) {
		if (r_error != nullptr) {
			*r_error = "cannot read " + p_path;
		}
		return std::nullopt;
	}
	std::stringstream text;
	text << in.rdbuf();
	return parse_vt_script(text.str(), r_error);
}

} // namespace corvane::test
