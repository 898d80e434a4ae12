// A project directory holding a .gdextension file for the probe extension.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "standin/engine.h"

namespace standin::test {

class ProbeProject {
public:
	explicit ProbeProject(const std::string &entry = "probe_init", const std::string &extra_config = "",
			const std::string &libraries = "") {
		dir_ = std::filesystem::temp_directory_path() /
				("standin-probe-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
		std::filesystem::create_directories(dir_ / "addons/probe/bin");
		std::filesystem::copy_file(STANDIN_PROBE_PATH, dir_ / "addons/probe/bin/libprobe.so",
				std::filesystem::copy_options::overwrite_existing);
		std::ofstream f(file());
		f << "[configuration]\n\nentry_symbol = \"" << entry << "\"\ncompatibility_minimum = \"4.7\"\n"
		  << extra_config << "\n[libraries]\n\n"
		  << (libraries.empty() ? "linux.x86_64 = \"res://addons/probe/bin/libprobe.so\"\n" : libraries);
	}
	~ProbeProject() {
		std::error_code ec;
		std::filesystem::remove_all(dir_, ec);
	}
	ProbeProject(const ProbeProject &) = delete;

	std::filesystem::path dir() const { return dir_; }
	std::filesystem::path file() const { return dir_ / "addons/probe/probe.gdextension"; }

private:
	static int &counter() {
		static int n = 0;
		return n;
	}
	std::filesystem::path dir_;
};

// An engine with the probe loaded and initialised.
struct ProbeEngine {
	ProbeProject project;
	Engine engine;

	explicit ProbeEngine(EngineConfig cfg = quiet()) : engine(with_project(cfg, project.dir())) {
		EXPECT_TRUE(engine.load(project.file())) << engine.load_error();
		engine.initialize();
	}
	static EngineConfig quiet() {
		EngineConfig c;
		c.echo_log = false;
		return c;
	}
	static EngineConfig with_project(EngineConfig c, const std::filesystem::path &dir) {
		c.project_dir = dir;
		return c;
	}
	std::string events(ObjectId probe) { return engine.call(probe, "events").as_string(); }
};

} // namespace standin::test
