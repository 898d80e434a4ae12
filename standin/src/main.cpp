// corvane-standin: runs the add-on in the stand-in engine.
//
//   corvane-standin describe [--editor | --template] [--project DIR] [--addon PATH]
//
// Subcommands are a table; later ones ("run", ...) are added beside describe.
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "describe.h"
#include "standin/engine.h"

namespace {

// Empty paths mean "not given", and editor and export_template may not both be set.
struct Options {
	bool editor = false;
	bool export_template = false;
	std::filesystem::path project;
	std::filesystem::path addon;
};

// Printed for -h or --help, for no arguments, and after an unknown command.
const char *k_usage = "usage: corvane-standin COMMAND [options]\n"
					  "commands:\n"
					  "  describe   load the add-on, initialise, print the classes the engine sees, de-initialise\n"
					  "options:\n"
					  "  --editor        run as the editor (Editor level, EditorInterface)\n"
					  "  --template      run the project as an export template (no Editor level); by default\n"
					  "                  an editor build runs it, with the Editor level\n"
					  "  --project DIR   the project directory (what res:// means)\n"
					  "  --addon PATH    the add-on's .gdextension file (default: addons/corvane/corvane.gdextension\n"
					  "                  under the project, else the one the build wrote)\n";

// A later --project or --addon replaces an earlier one. Either flag given as the last argument has
// no value and is reported as an unknown option.
std::optional<Options> parse_options(const std::vector<std::string> &p_args) {
	Options o;
	for (size_t i = 0; i < p_args.size(); ++i) {
		const std::string &a = p_args[i];
		if (a == "--editor") {
			o.editor = true;
		} else if (a == "--template") {
			o.export_template = true;
		} else if ((a == "--project" || a == "--addon") && i + 1 < p_args.size()) {
			(a == "--project" ? o.project : o.addon) = p_args[++i];
		} else {
			std::cerr << "corvane-standin: unknown option " << a << "\n";
			return std::nullopt;
		}
	}
	// Checked after the whole list is read, so the order of the two flags does not matter.
	if (o.editor && o.export_template) {
		std::cerr << "corvane-standin: an export template cannot run the editor\n";
		return std::nullopt;
	}
	return o;
}

// An explicit --addon wins, then the default path under --project, then the file in the directory
// fixed at build time.
std::filesystem::path addon_file(const Options &p_o) {
	if (!p_o.addon.empty()) {
		return p_o.addon;
	}
	if (!p_o.project.empty()) {
		return p_o.project / "addons/corvane/corvane.gdextension";
	}
	return std::filesystem::path(CORVANE_ADDON_DIR) / "corvane.gdextension";
}

int run_describe(const Options &p_o) {
	standin::EngineConfig cfg;
	cfg.editor = p_o.editor;
	// Only --template clears editor_build, so the default run is a project under an editor build,
	// which still reaches the Editor level.
	cfg.editor_build = p_o.editor || !p_o.export_template;
	cfg.project_dir = p_o.project;
	standin::Engine engine(cfg);
	std::filesystem::path addon = addon_file(p_o);
	if (!engine.load(addon)) {
		std::cerr << "corvane-standin: " << addon.string() << ": " << engine.load_error() << "\n";
		return 1;
	}
	engine.initialize();
	// The label mirrors the three modes: editor, export template, or project under an editor
	// build.
	std::cout << "engine " << cfg.major << "." << cfg.minor << "." << cfg.patch
			  << (p_o.editor                         ? " (editor)" :
								 p_o.export_template ? " (export template)" :
													   " (project, editor build)")
			  << ", add-on " << addon.string() << "\n";
	standin::describe_classes(engine, std::cout);
	engine.deinitialize();
	// Exit 1 means the load failed, 2 that the engine recorded errors during the run, and 0 that
	// it did not.
	return engine.errors().empty() ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
	std::vector<std::string> args(argv + 1, argv + argc);
	if (args.empty() || args[0] == "-h" || args[0] == "--help") {
		std::cout << k_usage;
		// No arguments is a usage error (1), while an explicit help request succeeds (0).
		return args.empty() ? 1 : 0;
	}
	// Each command receives the already parsed options.
	const std::map<std::string, std::function<int(const Options &)>> commands{
		{ "describe", run_describe },
	};
	auto it = commands.find(args[0]);
	if (it == commands.end()) {
		std::cerr << "corvane-standin: unknown command " << args[0] << "\n" << k_usage;
		return 1;
	}
	// Everything after the command name is option text.
	auto opts = parse_options({ args.begin() + 1, args.end() });
	if (!opts) {
		return 1;
	}
	return it->second(*opts);
}
