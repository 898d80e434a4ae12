#include "terminal/working_directory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "godot/engine_classes.h"
#include "godot/log.h"

namespace corvane {

namespace {

bool is_existing_directory(const std::string &p_path) {
	std::error_code error;
	return !p_path.empty() && std::filesystem::is_directory(p_path, error);
}

std::optional<std::string> environment_value(const char *p_name) {
	const char *value = std::getenv(p_name);
	if (value == nullptr) {
		return std::nullopt;
	}
	return std::string(value);
}

std::optional<std::string> current_directory() {
	std::error_code error;
	std::filesystem::path path = std::filesystem::current_path(error);
	if (error) {
		return std::nullopt;
	}
	return path.string();
}

} // namespace

std::string resolve_cwd(std::string_view p_working_directory, const CwdEnvironment &p_environment) {
	if (!p_working_directory.empty()) {
		std::string global = p_environment.global_path(p_working_directory);
		if (is_existing_directory(global)) {
			return global;
		}
		p_environment.warn("working_directory " + std::string(p_working_directory) + " does not exist, using default");
	}
	std::string project = p_environment.global_path("res://");
	if (is_existing_directory(project)) {
		return project;
	}
	for (const char *name : { "HOME", "USERPROFILE" }) {
		if (std::optional<std::string> value = environment_value(name)) {
			return *value;
		}
	}
	if (std::optional<std::string> current = current_directory()) {
		return *current;
	}
	return ".";
}

std::string resolve_cwd(std::string_view p_working_directory) {
	CwdEnvironment environment;
	environment.global_path = [](std::string_view p_path) {
		return godot::project_settings_globalize_path(godot::String(p_path)).utf8();
	};
	environment.warn = [](const std::string &p_message) {
		godot::log_warning(p_message, "resolve_cwd", __FILE__, __LINE__);
	};
	return resolve_cwd(p_working_directory, environment);
}

} // namespace corvane
