// Started (through a small script) as the shell of a Terminal under test. It plays a program
// in the terminal: it asks the terminal questions and writes the answers, one line each, to
// a report file the test reads. Its arguments are the report file and then steps:
//
//   pid            report "pid <its process id>"
//   cwd            report "cwd <its working directory>"
//   da1            primary device attributes (CSI c)
//   xtversion      the terminal's name and version (CSI > q)
//   cells          the text area in cells (CSI 18 t)
//   pixels         the text area in pixels (CSI 14 t)
//   cell-size      one cell in pixels (CSI 16 t)
//   scheme         the colour scheme (CSI ? 996 n)
//   winch          wait until the window size changes, report "winch <rows> <cols>"
//   out:TEXT       write TEXT to the terminal (\e, \a, \n, \r and \\ are unescaped)
//   sleep:MS       wait MS milliseconds
//   ignore-hup     ignore the hang-up signal from now on
//   hold           wait until the terminal goes away (end of input or a hang-up)
//   exit:N         exit with status N
//
// An answer is reported as "<step> <reply>" with ESC written as "\e". Each line is written to
// a temporary file and renamed over the report, so the test never sees half a line; "done"
// is reported after the last step before holding or exiting.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "program_support.h"
#include <vector>

namespace {

using corvane::test::unescape;
using corvane::test::write_all;

std::string g_report_path;
std::vector<std::string> g_lines;
volatile sig_atomic_t g_winch = 0;

void report(const std::string &p_line) {
	g_lines.push_back(p_line);
	const std::string temporary = g_report_path + ".tmp";
	{
		std::ofstream out(temporary, std::ios::trunc);
		for (const std::string &line : g_lines) {
			out << line << "\n";
		}
	}
	std::rename(temporary.c_str(), g_report_path.c_str());
}

std::string visible(const std::string &p_bytes) {
	std::string out;
	for (const char c : p_bytes) {
		out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
	}
	return out;
}

// Reads one reply: until the final byte (or ESC \ for a string reply), or five seconds.
std::string read_reply(bool p_string_reply, char p_final) {
	std::string reply;
	for (;;) {
		pollfd fd{ STDIN_FILENO, POLLIN, 0 };
		const int ready = poll(&fd, 1, 5000);
		if (ready < 0 && errno == EINTR) {
			continue;
		}
		if (ready <= 0) {
			return reply + "<timeout>";
		}
		char c;
		if (read(STDIN_FILENO, &c, 1) != 1) {
			return reply + "<eof>";
		}
		reply += c;
		if (p_string_reply ? reply.ends_with("\x1b\\") : (c == p_final && reply.size() > 2)) {
			return reply;
		}
	}
}

void ask(const std::string &p_name, const std::string &p_query, bool p_string_reply, char p_final) {
	write_all(STDOUT_FILENO, p_query);
	report(p_name + " " + visible(read_reply(p_string_reply, p_final)));
}

void on_winch(int) {
	g_winch = 1;
}

void wait_for_winch() {
	for (int i = 0; i < 1000 && !g_winch; ++i) {
		usleep(10000);
	}
	winsize size{};
	ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
	report(std::string(g_winch ? "winch " : "no-winch ") + std::to_string(size.ws_row) + " " +
			std::to_string(size.ws_col));
	g_winch = 0;
}

void hold() {
	char c;
	while (true) {
		const ssize_t n = read(STDIN_FILENO, &c, 1);
		if (n == 0 || (n < 0 && errno != EINTR)) {
			return;
		}
	}
}

} // namespace

int main(int argc, char **argv) {
	if (argc < 2) {
		return 2;
	}
	g_report_path = argv[1];
	struct sigaction action {};
	action.sa_handler = on_winch;
	sigaction(SIGWINCH, &action, nullptr);

	// Raw input: replies arrive unechoed and byte by byte.
	termios mode{};
	if (tcgetattr(STDIN_FILENO, &mode) == 0) {
		cfmakeraw(&mode);
		mode.c_oflag |= OPOST | ONLCR;
		tcsetattr(STDIN_FILENO, TCSANOW, &mode);
	}

	for (int i = 2; i < argc; ++i) {
		const std::string step = argv[i];
		if (step == "pid") {
			report("pid " + std::to_string(getpid()));
		} else if (step == "cwd") {
			char buffer[4096];
			report(std::string("cwd ") + (getcwd(buffer, sizeof buffer) ? buffer : "?"));
		} else if (step == "da1") {
			ask(step, "\x1b[c", false, 'c');
		} else if (step == "xtversion") {
			ask(step, "\x1b[>q", true, 0);
		} else if (step == "cells") {
			ask(step, "\x1b[18t", false, 't');
		} else if (step == "pixels") {
			ask(step, "\x1b[14t", false, 't');
		} else if (step == "cell-size") {
			ask(step, "\x1b[16t", false, 't');
		} else if (step == "scheme") {
			ask(step, "\x1b[?996n", false, 'n');
		} else if (step == "winch") {
			wait_for_winch();
		} else if (step.starts_with("out:")) {
			write_all(STDOUT_FILENO, unescape(step.substr(4)));
		} else if (step.starts_with("sleep:")) {
			usleep(static_cast<useconds_t>(std::atoi(step.c_str() + 6)) * 1000u);
		} else if (step == "ignore-hup") {
			signal(SIGHUP, SIG_IGN);
		} else if (step == "hold") {
			report("done");
			hold();
			return 0;
		} else if (step.starts_with("exit:")) {
			report("done");
			return std::atoi(step.c_str() + 5);
		} else {
			report("unknown " + step);
		}
	}
	report("done");
	return 0;
}
