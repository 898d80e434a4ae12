// corvane-standin: runs the add-on in the stand-in engine.
//
//   corvane-standin describe [--editor] [--project DIR] [--addon PATH]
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

struct Options {
	bool editor = false;
	std::filesystem::path project;
	std::filesystem::path addon;
};

const char *kUsage = "usage: corvane-standin COMMAND [options]\n"
					 "commands:\n"
					 "  describe   load the add-on, initialise, print the classes the engine sees, de-initialise\n"
					 "options:\n"
					 "  --editor        run as the editor (Editor level, EditorInterface)\n"
					 "  --project DIR   the project directory (what res:// means)\n"
					 "  --addon PATH    the add-on's .gdextension file (default: addons/corvane/corvane.gdextension\n"
					 "                  under the project, else the one the build wrote)\n";

std::optional<Options> parse_options(const std::vector<std::string> &args) {
	Options o;
	for (size_t i = 0; i < args.size(); ++i) {
		const std::string &a = args[i];
		if (a == "--editor") {
			o.editor = true;
		} else if ((a == "--project" || a == "--addon") && i + 1 < args.size()) {
			(a == "--project" ? o.project : o.addon) = args[++i];
		} else {
			std::cerr << "corvane-standin: unknown option " << a << "\n";
			return std::nullopt;
		}
	}
	return o;
}

std::filesystem::path addon_file(const Options &o) {
	if (!o.addon.empty())
		return o.addon;
	if (!o.project.empty())
		return o.project / "addons/corvane/corvane.gdextension";
	return std::filesystem::path(CORVANE_ADDON_DIR) / "corvane.gdextension";
}

int run_describe(const Options &o) {
	standin::EngineConfig cfg;
	cfg.editor = o.editor;
	cfg.project_dir = o.project;
	standin::Engine engine(cfg);
	std::filesystem::path addon = addon_file(o);
	if (!engine.load(addon)) {
		std::cerr << "corvane-standin: " << addon.string() << ": " << engine.load_error() << "\n";
		return 1;
	}
	engine.initialize();
	std::cout << "engine " << cfg.major << "." << cfg.minor << "." << cfg.patch
			  << (o.editor ? " (editor)" : " (runtime)") << ", add-on " << addon.string() << "\n";
	standin::describe_classes(engine, std::cout);
	engine.deinitialize();
	return engine.errors().empty() ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
	std::vector<std::string> args(argv + 1, argv + argc);
	if (args.empty() || args[0] == "-h" || args[0] == "--help") {
		std::cout << kUsage;
		return args.empty() ? 1 : 0;
	}
	const std::map<std::string, std::function<int(const Options &)>> commands{
		{ "describe", run_describe },
	};
	auto it = commands.find(args[0]);
	if (it == commands.end()) {
		std::cerr << "corvane-standin: unknown command " << args[0] << "\n" << kUsage;
		return 1;
	}
	auto opts = parse_options({ args.begin() + 1, args.end() });
	if (!opts)
		return 1;
	return it->second(*opts);
}
