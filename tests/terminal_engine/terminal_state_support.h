// States built in-process against the stand-in engine: the real start-up with real shells,
// the real emulator and the engine's canvas items, with fixed cell metrics in place of the
// fonts (so grid sizes are exact) and any one step made to fail.
#pragma once

#include "child_processes.h"

#include <memory>
#include <string>

#include "engine_binding.h"
#include "terminal/startup.h"

namespace corvane_test {

// Cell metrics the start-ups below get from their "fonts".
extern corvane::CellMetrics g_metrics;

corvane::FontSetResult empty_font_set();
corvane::CellMetricsResult fixed_metrics(const corvane::FontSet &p_set, int32_t p_pixel_size);

// The real operations with g_metrics in place of the fonts' metrics.
corvane::StartupOps fixed_metric_ops();

// A scratch directory for shell scripts, removed when dropped.
class ScriptDir {
public:
	ScriptDir();
	~ScriptDir();
	ScriptDir(const ScriptDir &) = delete;
	ScriptDir &operator=(const ScriptDir &) = delete;
	// An executable "#!/bin/sh" script with the body.
	std::string script(const std::string &p_name, const std::string &p_body) const;
	const std::string &path() const { return dir; }

private:
	std::string dir;
};

// A request for a control of the given size whose shell is `p_shell` (no login argument),
// drawing under the canvas item of a Control made in the engine.
corvane::StartRequest request_for(
		standin::Engine &p_engine, const std::string &p_shell, godot::Vector2 p_size = { 808, 408 });

} // namespace corvane_test
