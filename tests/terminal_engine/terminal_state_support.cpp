#include "terminal_state_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvane_test {

namespace fs = std::filesystem;

corvane::CellMetrics g_metrics{ 8, 16, 13, 1, 15 };

corvane::FontSetResult empty_font_set() {
	return std::make_shared<corvane::FontSet>();
}

corvane::CellMetricsResult fixed_metrics(const corvane::FontSet &, int32_t) {
	return g_metrics;
}

corvane::StartupOps fixed_metric_ops() {
	corvane::StartupOps ops;
	ops.font_set = &empty_font_set;
	ops.metrics = &fixed_metrics;
	return ops;
}

ScriptDir::ScriptDir() {
	std::string pattern = (fs::temp_directory_path() / "corvane-state-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr) {
		ADD_FAILURE() << "mkdtemp failed";
	}
	dir = pattern;
}

ScriptDir::~ScriptDir() {
	std::error_code ignored;
	fs::remove_all(dir, ignored);
}

std::string ScriptDir::script(const std::string &p_name, const std::string &p_body) const {
	const std::string path = dir + "/" + p_name;
	{
		std::ofstream out(path);
		out << "#!/bin/sh\n" << p_body << "\n";
	}
	fs::permissions(path, fs::perms::owner_all);
	return path;
}

corvane::StartRequest request_for(standin::Engine &p_engine, const std::string &p_shell, godot::Vector2 p_size) {
	const standin::ObjectId control = p_engine.instantiate("Control");
	corvane::StartRequest request;
	request.size = p_size;
	request.parent = godot::RID{ p_engine.canvas_item_of(control).id };
	request.shell = p_shell;
	request.cwd = fs::temp_directory_path().string();
	request.login = false;
	request.scheme = corvane::build_palette(corvane::BUILTIN_DARK_PAIR.background,
			corvane::BUILTIN_DARK_PAIR.foreground, std::nullopt, corvane::BUILTIN_HUES);
	return request;
}

} // namespace corvane_test
