#include "pty_test_support.h"

#include "pty/unix/child_reaper.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace corvane::test {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point p_deadline) {
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p_deadline - Clock::now());
	return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string without_carriage_returns(std::string p_text) {
	std::erase(p_text, '\r');
	return p_text;
}

// Reads whatever is available; false once the master is closed.
bool read_available(const PtySession &p_session, std::string &r_out) {
	std::uint8_t buffer[65536];
	while (true) {
		const PtyRead result = read_pty(p_session, buffer);
		if (result.kind == PtyRead::Kind::DATA) {
			r_out.append(reinterpret_cast<const char *>(buffer), result.count);
		} else {
			return result.kind == PtyRead::Kind::WOULD_BLOCK;
		}
	}
}

} // namespace

std::string read_until(const PtySession &p_session, const std::string &p_marker, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	std::string out;
	while (true) {
		const bool open = read_available(p_session, out);
		if (without_carriage_returns(out).find(p_marker) != std::string::npos || !open) {
			break;
		}
		const int wait = remaining_ms(deadline);
		if (wait == 0) {
			break;
		}
		pollfd pfd{ p_session.get_fd(), POLLIN, 0 };
		poll(&pfd, 1, wait);
	}
	return without_carriage_returns(out);
}

std::string read_to_end(const PtySession &p_session, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	std::string out;
	while (read_available(p_session, out)) {
		const int wait = remaining_ms(deadline);
		if (wait == 0) {
			break;
		}
		pollfd pfd{ p_session.get_fd(), POLLIN, 0 };
		poll(&pfd, 1, wait);
	}
	return without_carriage_returns(out);
}

std::optional<std::uint32_t> wait_for_exit(PtySession &p_session, std::chrono::milliseconds p_timeout) {
	const auto deadline = Clock::now() + p_timeout;
	while (true) {
		if (std::optional<std::uint32_t> code = try_wait(p_session)) {
			return code;
		}
		if (Clock::now() >= deadline) {
			return std::nullopt;
		}
		std::this_thread::sleep_for(5ms);
	}
}

std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	std::size_t start = 0;
	while (start < p_text.size()) {
		std::size_t end = p_text.find('\n', start);
		if (end == std::string::npos) {
			end = p_text.size();
		}
		lines.push_back(p_text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

std::optional<std::string> line_value(const std::string &p_text, const std::string &p_key) {
	const std::string prefix = p_key + " ";
	for (const std::string &line : lines_of(p_text)) {
		if (line == p_key) {
			return std::string();
		}
		if (line.starts_with(prefix)) {
			return line.substr(prefix.size());
		}
	}
	return std::nullopt;
}

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<std::string, std::optional<std::string>>> p_changes) {
	for (const auto &[name, value] : p_changes) {
		set(name, value);
	}
}

ScopedEnv::~ScopedEnv() {
	for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
		if (it->second) {
			setenv(it->first.c_str(), it->second->c_str(), 1);
		} else {
			unsetenv(it->first.c_str());
		}
	}
}

void ScopedEnv::remember(const std::string &p_name) {
	const char *old = std::getenv(p_name.c_str());
	saved.emplace_back(p_name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::set(const std::string &p_name, const std::optional<std::string> &p_value) {
	remember(p_name);
	if (p_value) {
		setenv(p_name.c_str(), p_value->c_str(), 1);
	} else {
		unsetenv(p_name.c_str());
	}
}

ScratchDir::ScratchDir() {
	std::string pattern = (std::filesystem::temp_directory_path() / "corvane-pty-XXXXXX").string();
	if (mkdtemp(pattern.data()) != nullptr) {
		dir = pattern;
	}
}

ScratchDir::~ScratchDir() {
	if (!dir.empty()) {
		std::error_code ignored;
		std::filesystem::remove_all(dir, ignored);
	}
}

std::string ScratchDir::script(const std::string &p_name, const std::string &p_body) const {
	const std::string file = dir + "/" + p_name;
	{
		std::ofstream out(file);
		out << "#!/bin/sh\n" << p_body << "\n";
	}
	chmod(file.c_str(), 0755);
	return file;
}

int count_open_descriptors() {
	int count = 0;
	DIR *dir = opendir("/proc/self/fd");
	if (dir == nullptr) {
		return -1;
	}
	while (dirent *entry = readdir(dir)) {
		if (entry->d_name[0] != '.') {
			count++;
		}
	}
	closedir(dir);
	return count;
}

bool has_no_children() {
	// Dropped sessions hand their children to the reaper; they count until it has reaped them.
	wait_for_released_children();
	int status = 0;
	return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

SpawnOptions options_for(const std::string &p_program, const std::string &p_cwd) {
	SpawnOptions options;
	options.cwd = p_cwd;
	options.shell = p_program;
	options.cols = 80;
	options.rows = 24;
	options.cell_width = 8;
	options.cell_height = 16;
	options.login = false;
	return options;
}

} // namespace corvane::test
