/*
 * Loads a file's whole text and gathers the distinct first-group matches of a regular expression,
 * so the symbol tests can compare sets.
 */
#include "vt_test_support.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace corvane::test {

std::string read_text_file(const std::string &p_path) {
	std::ifstream in(p_path);
	if (!in) {
		throw std::runtime_error("cannot read " + p_path);
	}
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

std::set<std::string> matches_of(const std::string &p_text, const std::string &p_pattern) {
	std::set<std::string> found;
	std::regex pattern(p_pattern);
	for (auto it = std::sregex_iterator(p_text.begin(), p_text.end(), pattern); it != std::sregex_iterator(); ++it) {
		// Only capture group 1 is kept, so repeated matches of one name collapse into a single set
		// entry.
		found.insert((*it)[1].str());
	}
	return found;
}

} // namespace corvane::test
