#pragma once

// Reading the declarations under test: the header and the symbol list.

#include <set>
#include <string>

namespace corvane::test {

std::string read_text_file(const std::string &p_path);

// Every match of the regular expression's first group in the text.
std::set<std::string> matches_of(const std::string &p_text, const std::string &p_pattern);

} // namespace corvane::test
