// Terminals of the real add-on in the stand-in engine, running real programs on real
// pseudo-terminals: scripts as shells, the probe program that asks the terminal questions,
// frames stepped until what a test waits for has happened.
#pragma once

#include "child_processes.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon_fixture.h"
#include "standin/engine.h"

namespace corvane_test {

// A scratch directory removed with everything in it when dropped.
class Scratch {
public:
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;

	const std::string &path() const { return dir; }
	// Writes an executable "#!/bin/sh" script with the body; returns its path.
	std::string script(const std::string &p_name, const std::string &p_body) const;

private:
	std::string dir;
};

class TerminalWorld {
public:
	explicit TerminalWorld(standin::EngineConfig p_config = config());
	~TerminalWorld();

	standin::Engine &engine() { return *engine_; }
	Scratch &scratch() { return scratch_; }

	// A script that runs the probe with its report file and the steps; returns the script's
	// path. The report is read with `report(name)`.
	std::string probe_shell(const std::string &p_name, std::initializer_list<std::string> p_steps);
	std::string probe_shell(const std::string &p_name, const std::vector<std::string> &p_steps);
	std::string report_path(const std::string &p_name) const;
	// The report's lines (empty when it does not exist yet).
	std::vector<std::string> report(const std::string &p_name) const;
	// The first report line beginning with "<key> ", without the key.
	std::optional<std::string> report_value(const std::string &p_name, const std::string &p_key) const;

	// A Terminal of the given size whose shell is `p_shell` (no login argument), not yet in
	// the tree.
	standin::ObjectId make_terminal(const std::string &p_shell, standin::Vector2 p_size = { 808, 408 });
	// Sets a property through its setter.
	void set(standin::ObjectId p_terminal, const std::string &p_property, standin::Value p_value);
	// Adds the node to the tree, which runs its _ready.
	void start(standin::ObjectId p_terminal);

	// A shell script named "zsh" in a scratch folder named p_name, which notes its process id,
	// prints the title (when one is given), waits for its stop file and exits with status 3.
	// The script's path; the folder's other files are read and written by the two below.
	std::string waiting_shell(const std::string &p_name, const std::string &p_title = "");
	// The process id that shell noted, once it has (steps frames meanwhile).
	std::optional<int> waiting_shell_pid(const std::string &p_name);
	void stop_waiting_shell(const std::string &p_name);

	// Steps frames of `p_delta` until the condition holds or the time runs out (real time);
	// returns whether it held.
	bool step_until(const std::function<bool()> &p_done, double p_delta = 0.016,
			std::chrono::milliseconds p_timeout = std::chrono::milliseconds(10000));
	// Steps until the report has a line beginning with "<key>" (see report_value).
	bool step_until_reported(const std::string &p_name, const std::string &p_key, double p_delta = 0.016);

	// Emissions of one signal of one object, in order.
	std::vector<standin::SignalEmission> emissions_of(standin::ObjectId p_object, const std::string &p_signal) const;
	// The canvas items a terminal made under its own item (cell backgrounds), and below that.
	std::optional<standin::CanvasItemRecord> background_item(standin::ObjectId p_terminal) const;
	std::optional<standin::CanvasItemRecord> text_item(standin::ObjectId p_terminal) const;
	// Error lines the add-on printed, and its warnings.
	std::vector<std::string> errors() const;
	std::vector<std::string> warnings() const;

private:
	std::unique_ptr<standin::Engine> engine_;
	Scratch scratch_;
};

// Open descriptors of this process.
int count_open_descriptors();

} // namespace corvane_test
