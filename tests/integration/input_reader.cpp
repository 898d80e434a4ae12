// Run as a program in a terminal under test: it logs every byte the terminal sends it. Its
// arguments are the log file and then options, in order:
//
//   raw            put the terminal into raw mode (no echo, no line editing, no signals)
//   isig           keep the interrupt keys' signals in raw mode
//   out:TEXT       write TEXT to the terminal (\e, \a, \n, \r and \\ are unescaped), for example to
//                  switch a mode on
//   wait:PATH      read nothing until the file PATH exists, as a program busy with other work
//
// Once the options are done it sets the title READY_TITLE and creates "<log>.ready". Each byte read is appended to the
// log as it arrives; a SIGINT appends "<SIGINT>". It ends at the end of its input or on a hang-up.

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "program_support.h"

namespace {

using corvane::test::READY_TITLE;
using corvane::test::unescape;
using corvane::test::write_all;

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) {
	g_interrupted = 1;
}

} // namespace

int main(int p_argc, char **p_argv) {
	if (p_argc < 2) {
		return 2;
	}
	const std::string log_path = p_argv[1];
	const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
	if (log < 0) {
		return 2;
	}
	struct sigaction action {};
	action.sa_handler = on_interrupt;
	sigaction(SIGINT, &action, nullptr);

	std::string wait_for;
	termios mode{};
	const bool have_mode = tcgetattr(STDIN_FILENO, &mode) == 0;
	for (int i = 2; i < p_argc; ++i) {
		const std::string option = p_argv[i];
		if (option == "raw" && have_mode) {
			cfmakeraw(&mode);
			tcsetattr(STDIN_FILENO, TCSANOW, &mode);
		} else if (option == "isig" && have_mode) {
			mode.c_lflag |= ISIG;
			tcsetattr(STDIN_FILENO, TCSANOW, &mode);
		} else if (option.rfind("out:", 0) == 0) {
			write_all(STDOUT_FILENO, unescape(option.substr(4)));
		} else if (option.rfind("wait:", 0) == 0) {
			wait_for = option.substr(5);
		}
	}
	// The title tells the test that the terminal has taken everything written before it.
	write_all(STDOUT_FILENO, std::string("\x1b]2;") + READY_TITLE + "\x07");
	const int ready = open((log_path + ".ready").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (ready >= 0) {
		close(ready);
	}
	const timespec pause{ 0, 10'000'000 };
	while (!wait_for.empty() && access(wait_for.c_str(), F_OK) != 0) {
		nanosleep(&pause, nullptr);
	}

	char buffer[4096];
	while (true) {
		const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
		if (g_interrupted) {
			g_interrupted = 0;
			write_all(log, "<SIGINT>");
		}
		if (n > 0) {
			write_all(log, std::string(buffer, static_cast<size_t>(n)));
		} else if (n == 0 || errno != EINTR) {
			break;
		}
	}
	close(log);
	return 0;
}
