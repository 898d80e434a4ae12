// Where the shell starts: the property, the project directory, then the environment.

#include "terminal/working_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Sets or unsets one environment variable for a scope.
class ScopedVariable {
public:
	// The variable's value at construction is saved before p_value is applied, so the destructor
	// puts it back; a variable that was unset saves none and is unset again at the end.
	ScopedVariable(const char *p_name, std::optional<std::string> p_value) : name(p_name) {
		if (const char *old = std::getenv(p_name)) {
			saved = old;
		}
		apply(p_value);
	}
	~ScopedVariable() { apply(saved); }
	// A copy would restore the saved value a second time from its own destructor, so copying is
	// deleted.
	ScopedVariable(const ScopedVariable &) = delete;
	ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
	// A value sets the variable, overwriting one already there (the last argument 1); none unsets
	// it.
	void apply(const std::optional<std::string> &p_value) {
		if (p_value) {
			setenv(name, p_value->c_str(), 1);
		} else {
			unsetenv(name);
		}
	}
	// Kept as the caller's pointer, so the name must outlive the object; the tests pass string
	// literals.
	const char *name;
	std::optional<std::string> saved;
};

class ResolveCwd : public ::testing::Test {
protected:
	void SetUp() override {
		// The process id in the name keeps test processes that run at the same time in directories
		// of their own.
		root = fs::temp_directory_path() / ("corvane-cwd-" + std::to_string(getpid()));
		project = root / "project";
		fs::create_directories(project / "tools");
		environment.global_path = [this](std::string_view p_path) {
			++globalised;
			if (p_path.starts_with("res://")) {
				std::string rest(p_path.substr(6));
				return rest.empty() ? project_text() : project_text() + "/" + rest;
			}
			return std::string(p_path);
		};
		environment.warn = [this](const std::string &p_message) { warnings.push_back(p_message); };
	}
	void TearDown() override { fs::remove_all(root); }

	// With project_present false the project resolves to root/"gone", a directory SetUp never
	// creates, so resolve_cwd finds no project directory.
	std::string project_text() const { return project_present ? project.string() : (root / "gone").string(); }

	fs::path root;
	fs::path project;
	bool project_present = true;
	int globalised = 0;
	std::vector<std::string> warnings;
	CwdEnvironment environment;
};

TEST_F(ResolveCwd, AnExistingResourceDirectoryIsMadeAbsolute) {
	EXPECT_EQ(resolve_cwd("res://tools", environment), (project / "tools").string());
	EXPECT_TRUE(warnings.empty());
}

TEST_F(ResolveCwd, AnExistingAbsoluteDirectoryIsTakenAsItIs) {
	EXPECT_EQ(resolve_cwd(root.string(), environment), root.string());
	EXPECT_TRUE(warnings.empty());
}

TEST_F(ResolveCwd, AMissingDirectoryWarnsWithTheTextAsWrittenAndStartsInTheProject) {
	EXPECT_EQ(resolve_cwd("res://no/such/dir", environment), project.string());
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_EQ(warnings[0], "working_directory res://no/such/dir does not exist, using default");
}

TEST_F(ResolveCwd, AFileIsNotADirectory) {
	const fs::path file = project / "notes.txt";
	std::ofstream(file) << "x";
	EXPECT_EQ(resolve_cwd(file.string(), environment), project.string());
	EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(ResolveCwd, EmptyPropertyStartsInTheProjectWithoutAWarning) {
	EXPECT_EQ(resolve_cwd("", environment), project.string());
	EXPECT_TRUE(warnings.empty());
	// An empty property makes exactly one call to global_path.
	EXPECT_EQ(globalised, 1);
}

TEST_F(ResolveCwd, WithoutAProjectDirectoryTheEnvironmentDecides) {
	project_present = false;
	struct Case {
		std::optional<std::string> home;
		std::optional<std::string> userprofile;
		std::string expected;
	};
	const std::string cwd = fs::current_path().string();
	// HOME wins over USERPROFILE and is taken even when it names no directory; USERPROFILE counts
	// only without HOME; with neither the process's current directory is used.
	const Case cases[] = {
		{ "/home/someone", "C:/Users/someone", "/home/someone" },
		{ "/not/a/directory/at/all", std::nullopt, "/not/a/directory/at/all" }, // not tested for being one
		{ std::nullopt, "C:/Users/someone", "C:/Users/someone" },
		{ std::nullopt, std::nullopt, cwd },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		// Both variables are set or unset for this case alone and restored when the iteration
		// ends, before the next case starts.
		ScopedVariable home("HOME", c.home);
		ScopedVariable profile("USERPROFILE", c.userprofile);
		EXPECT_EQ(resolve_cwd("", environment), c.expected);
	}
}

} // namespace
} // namespace corvane
