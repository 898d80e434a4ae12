// A project directory holding a .gdextension file for the probe extension.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "standin/engine.h"

namespace standin::test {

// Each instance owns a fresh temporary directory with the probe library copied into it and a
// .gdextension file pointing at that copy. Copying is deleted, so only one object ever removes the
// directory.
class ProbeProject {
public:
	explicit ProbeProject(const std::string &p_entry = "probe_init", const std::string &p_extra_config = "",
			const std::string &p_libraries = "") {
		// The process id plus a per-process counter keeps projects that are alive at once from
		// sharing a directory, whether they are in one process or in parallel test processes.
		root_dir = std::filesystem::temp_directory_path() /
				("standin-probe-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
		std::filesystem::create_directories(root_dir / "addons/probe/bin");
		std::filesystem::copy_file(STANDIN_PROBE_PATH, root_dir / "addons/probe/bin/libprobe.so",
				std::filesystem::copy_options::overwrite_existing);
		std::ofstream f(file());
		// p_extra_config lands at the end of [configuration]. A non-empty p_libraries replaces the
		// default linux.x86_64 entry, so it must carry complete lines of its own.
		f << "[configuration]\n\nentry_symbol = \"" << p_entry << "\"\ncompatibility_minimum = \"4.7\"\n"
		  << p_extra_config << "\n[libraries]\n\n"
		  << (p_libraries.empty() ? "linux.x86_64 = \"res://addons/probe/bin/libprobe.so\"\n" : p_libraries);
	}
	~ProbeProject() {
		std::error_code ec;
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		std::filesystem::remove_all(root_dir, ec);
	}
	ProbeProject(const ProbeProject &) = delete;

	std::filesystem::path dir() const { return root_dir; }
	std::filesystem::path file() const { return root_dir / "addons/probe/probe.gdextension"; }

private:
	static int &counter() {
		static int n = 0;
		return n;
	}
	std::filesystem::path root_dir;
};

// An engine with the probe loaded and initialised.
struct ProbeEngine {
	// Declared before engine so that it is built first, because the engine's initialiser reads
	// project.dir().
	ProbeProject project;
	Engine engine;

	explicit ProbeEngine(EngineConfig p_cfg = quiet()) : engine(with_project(p_cfg, project.dir())) {
		// A failed load is reported but does not stop the test, and initialize still runs.
		EXPECT_TRUE(engine.load(project.file())) << engine.load_error();
		engine.initialize();
	}
	static EngineConfig quiet() {
		EngineConfig c;
		c.echo_log = false;
		return c;
	}
	static EngineConfig with_project(EngineConfig p_c, const std::filesystem::path &p_dir) {
		p_c.project_dir = p_dir;
		return p_c;
	}
	std::string events(ObjectId p_probe) { return engine.call(p_probe, "events").as_string(); }
};

} // namespace standin::test
