#pragma once

// Helpers for the session tests: bounded reads from the master, scoped environment
// changes, executable scripts in a scratch directory, and counts of what the process
// holds (descriptors, children).

#include "pty/unix/pty_session.h"

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

using namespace std::chrono_literals;

// Reads from the master until p_marker has arrived, the master closes or p_timeout
// passes. Returns everything read, with carriage returns removed.
std::string read_until(
		const PtySession &p_session, const std::string &p_marker, std::chrono::milliseconds p_timeout = 5000ms);

// Reads until the master reports end of file or an error (the child and everyone holding
// the slave are gone), or p_timeout passes.
std::string read_to_end(const PtySession &p_session, std::chrono::milliseconds p_timeout = 5000ms);

// Polls try_wait until the child has exited or p_timeout passes.
std::optional<std::uint32_t> wait_for_exit(PtySession &p_session, std::chrono::milliseconds p_timeout = 5000ms);

// The line of p_text that begins with p_key followed by a space, without the key; none
// when there is no such line.
std::optional<std::string> line_value(const std::string &p_text, const std::string &p_key);

std::vector<std::string> lines_of(const std::string &p_text);

// Sets and unsets environment variables for its lifetime; restores the previous values.
class ScopedEnv {
public:
	ScopedEnv() = default;
	ScopedEnv(std::initializer_list<std::pair<std::string, std::optional<std::string>>> p_changes);
	~ScopedEnv();
	ScopedEnv(const ScopedEnv &) = delete;
	ScopedEnv &operator=(const ScopedEnv &) = delete;

	void set(const std::string &p_name, const std::optional<std::string> &p_value);

private:
	void remember(const std::string &p_name);
	std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A scratch directory removed with everything in it when dropped.
class ScratchDir {
public:
	ScratchDir();
	~ScratchDir();
	ScratchDir(const ScratchDir &) = delete;
	ScratchDir &operator=(const ScratchDir &) = delete;

	const std::string &path() const { return dir; }
	// Writes an executable "#!/bin/sh" script with p_body and returns its path.
	std::string script(const std::string &p_name, const std::string &p_body) const;

private:
	std::string dir;
};

int count_open_descriptors();
// True when the process has no child at all, reaped or not.
bool has_no_children();

SpawnOptions options_for(const std::string &p_program, const std::string &p_cwd = "/tmp");

} // namespace corvane::test
