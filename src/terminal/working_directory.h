// The directory a terminal's shell starts in.
//
// Main thread only (the engine is asked through the environment's callables). Pure but for
// those callables, the process environment and the process's current directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// What resolve_cwd asks of the engine.
struct CwdEnvironment {
	// ProjectSettings.globalize_path of a path.
	std::function<std::string(std::string_view p_path)> global_path;
	// Prints one warning line (the "[corvane] " prefix is the printer's).
	std::function<void(const std::string &p_message)> warn;
};

// The working_directory property made absolute when it names an existing directory; else,
// after a warning when the property was set, the project directory, then $HOME, then
// $USERPROFILE (neither tested for being a directory), then the process's current
// directory, then ".". Never fails.
std::string resolve_cwd(std::string_view p_working_directory, const CwdEnvironment &p_environment);

// resolve_cwd with the engine's globalize_path and warning output.
std::string resolve_cwd(std::string_view p_working_directory);

} // namespace corvane
