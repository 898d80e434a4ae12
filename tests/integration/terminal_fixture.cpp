#include "terminal_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace corvane_test {

namespace fs = std::filesystem;

Scratch::Scratch() {
	std::string pattern = (fs::temp_directory_path() / "corvane-terminal-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr) {
		ADD_FAILURE() << "mkdtemp failed";
	}
	dir = pattern;
}

Scratch::~Scratch() {
	std::error_code ignored;
	fs::remove_all(dir, ignored);
}

std::string Scratch::script(const std::string &p_name, const std::string &p_body) const {
	const std::string path = dir + "/" + p_name;
	{
		std::ofstream out(path);
		out << "#!/bin/sh\n" << p_body << "\n";
	}
	fs::permissions(path, fs::perms::owner_all);
	return path;
}

TerminalWorld::TerminalWorld(standin::EngineConfig p_config) : engine_(load_addon(p_config)) {}

TerminalWorld::~TerminalWorld() {
	// Terminals are freed (and their shells reaped) with the engine.
	engine_.reset();
}

std::string TerminalWorld::report_path(const std::string &p_name) const {
	return scratch_.path() + "/" + p_name + ".report";
}

std::string TerminalWorld::probe_shell(const std::string &p_name, std::initializer_list<std::string> p_steps) {
	return probe_shell(p_name, std::vector<std::string>(p_steps));
}

std::string TerminalWorld::probe_shell(const std::string &p_name, const std::vector<std::string> &p_steps) {
	// Single-quoted for the shell; a quote inside ends the quoting, is escaped and reopens it.
	const auto quoted = [](const std::string &p_text) {
		std::string out = "'";
		for (const char c : p_text) {
			out += c == '\'' ? std::string("'\\''") : std::string(1, c);
		}
		return out + "'";
	};
	std::string command = "exec " + quoted(CORVANE_TERMINAL_PROBE) + " " + quoted(report_path(p_name));
	for (const std::string &step : p_steps) {
		command += " " + quoted(step);
	}
	return scratch_.script(p_name + ".sh", command);
}

std::string TerminalWorld::waiting_shell(const std::string &p_name, const std::string &p_title) {
	const std::string dir = scratch_.path() + "/" + p_name;
	fs::create_directories(dir);
	const std::string path = dir + "/zsh";
	{
		std::ofstream out(path);
		out << "#!/bin/sh\n";
		out << "echo $$ > '" << dir << "/pid'\n";
		if (!p_title.empty()) {
			out << "printf '\\033]2;" << p_title << "\\007'\n";
		}
		out << "while [ ! -e '" << dir << "/stop' ]; do sleep 0.02; done\n";
		out << "exit 3\n";
	}
	fs::permissions(path, fs::perms::owner_all);
	return path;
}

std::optional<int> TerminalWorld::waiting_shell_pid(const std::string &p_name) {
	const std::string file = scratch_.path() + "/" + p_name + "/pid";
	int pid = 0;
	const bool noted = step_until([&] {
		std::ifstream in(file);
		return static_cast<bool>(in >> pid);
	});
	return noted ? std::optional<int>(pid) : std::nullopt;
}

void TerminalWorld::stop_waiting_shell(const std::string &p_name) {
	std::ofstream(scratch_.path() + "/" + p_name + "/stop") << "";
}

std::vector<std::string> TerminalWorld::report(const std::string &p_name) const {
	std::ifstream in(report_path(p_name));
	std::vector<std::string> lines;
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

std::optional<std::string> TerminalWorld::report_value(const std::string &p_name, const std::string &p_key) const {
	for (const std::string &line : report(p_name)) {
		if (line == p_key) {
			return std::string();
		}
		if (line.starts_with(p_key + " ")) {
			return line.substr(p_key.size() + 1);
		}
	}
	return std::nullopt;
}

standin::ObjectId TerminalWorld::make_terminal(const std::string &p_shell, standin::Vector2 p_size) {
	const standin::ObjectId terminal = engine_->instantiate("Terminal");
	EXPECT_NE(terminal, 0u);
	set(terminal, "shell", standin::Value(p_shell));
	set(terminal, "login_shell", standin::Value(false));
	engine_->set_control_size(terminal, p_size);
	return terminal;
}

void TerminalWorld::set(standin::ObjectId p_terminal, const std::string &p_property, standin::Value p_value) {
	standin::CallError error;
	engine_->call(p_terminal, "set_" + p_property, { std::move(p_value) }, &error);
	EXPECT_EQ(error.error, 0) << p_property;
}

void TerminalWorld::start(standin::ObjectId p_terminal) {
	engine_->add_to_tree(p_terminal);
}

bool TerminalWorld::step_until(
		const std::function<bool()> &p_done, double p_delta, std::chrono::milliseconds p_timeout) {
	const auto deadline = std::chrono::steady_clock::now() + p_timeout;
	while (!p_done()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		engine_->step_frame(p_delta);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

bool TerminalWorld::step_until_reported(const std::string &p_name, const std::string &p_key, double p_delta) {
	return step_until([&] { return report_value(p_name, p_key).has_value(); }, p_delta);
}

std::vector<standin::SignalEmission> TerminalWorld::emissions_of(
		standin::ObjectId p_object, const std::string &p_signal) const {
	std::vector<standin::SignalEmission> out;
	for (const standin::SignalEmission &emission : engine_->emissions()) {
		if (emission.object == p_object && emission.signal == p_signal) {
			out.push_back(emission);
		}
	}
	return out;
}

std::optional<standin::CanvasItemRecord> TerminalWorld::background_item(standin::ObjectId p_terminal) const {
	const standin::Rid own = engine_->canvas_item_of(p_terminal);
	for (const auto &[rid, record] : engine_->canvas_items()) {
		if (record.parent == own && record.owner == 0) {
			return record;
		}
	}
	return std::nullopt;
}

std::optional<standin::CanvasItemRecord> TerminalWorld::text_item(standin::ObjectId p_terminal) const {
	const std::optional<standin::CanvasItemRecord> background = background_item(p_terminal);
	if (!background) {
		return std::nullopt;
	}
	for (const auto &[rid, record] : engine_->canvas_items()) {
		if (record.parent == background->rid) {
			return record;
		}
	}
	return std::nullopt;
}

std::vector<std::string> TerminalWorld::errors() const {
	return error_texts(*engine_);
}

std::vector<std::string> TerminalWorld::warnings() const {
	std::vector<std::string> out;
	for (const standin::LogLine &line : engine_->log()) {
		if (line.kind == standin::LogLine::Kind::WARNING) {
			out.push_back(line.description);
		}
	}
	return out;
}

int count_open_descriptors() {
	int count = 0;
	for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd")) {
		++count;
	}
	return count;
}

} // namespace corvane_test
