// The symbol list that scripts/setup checks against the library's exports
// names exactly the functions ghostty_vt.h declares, and each resolves.

#include "vt_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <sstream>
#include <string>

namespace corvane {
namespace {

std::set<std::string> listed_symbols() {
	std::istringstream lines(test::read_text_file(CORVANE_VT_SYMBOLS));
	std::set<std::string> symbols;
	for (std::string line; std::getline(lines, line);) {
		if (!line.empty() && line[0] != '#') {
			symbols.insert(line);
		}
	}
	return symbols;
}

TEST(SymbolList, NamesEveryDeclaredFunction) {
	std::set<std::string> declared =
			test::matches_of(test::read_text_file(CORVANE_VT_HEADER), R"(\b(ghostty_[a-z0-9_]+)\()");
	EXPECT_FALSE(declared.empty());
	EXPECT_EQ(listed_symbols(), declared);
}

TEST(SymbolList, EverySymbolResolvesInTheLoadedLibrary) {
	for (const std::string &symbol : listed_symbols()) {
		EXPECT_NE(dlsym(RTLD_DEFAULT, symbol.c_str()), nullptr) << symbol;
	}
}

} // namespace
} // namespace corvane
