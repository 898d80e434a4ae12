// Started as the "shell" by the session tests. Prints, one fact a line, what a child
// sees of its pseudo-terminal and process state, then "ready". Each line read from the
// terminal afterwards prints the window size again; end of input exits.

#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

void put(const std::string &p_line) {
	const std::string text = p_line + "\n";
	ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
	(void)ignored;
}

void print_window_size() {
	winsize ws{};
	if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) {
		put("winsize error");
		return;
	}
	put("winsize " + std::to_string(ws.ws_row) + " " + std::to_string(ws.ws_col) + " " + std::to_string(ws.ws_xpixel) +
			" " + std::to_string(ws.ws_ypixel));
}

void print_open_descriptors() {
	std::string line = "fds";
	const long limit = sysconf(_SC_OPEN_MAX);
	for (int fd = 0; fd < (limit > 0 && limit < 65536 ? limit : 65536); fd++) {
		if (fcntl(fd, F_GETFD) >= 0) {
			line += " " + std::to_string(fd);
		}
	}
	put(line);
}

void print_signal_state() {
	sigset_t mask;
	sigprocmask(SIG_BLOCK, nullptr, &mask);
	std::string blocked = "blocked";
	std::string ignored = "ignored";
	for (int sig = 1; sig < NSIG; sig++) {
		if (sigismember(&mask, sig) == 1) {
			blocked += " " + std::to_string(sig);
		}
		struct sigaction action {};
		if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
			ignored += " " + std::to_string(sig);
		}
	}
	put(blocked);
	put(ignored);
}

void print_session() {
	const bool leader = getsid(0) == getpid();
	const bool controlling = tcgetsid(STDIN_FILENO) == getsid(0);
	put(std::string("session ") + (leader ? "leader" : "member") + " " + (controlling ? "ctty" : "no-ctty"));
	put("foreground " + std::string(tcgetpgrp(STDIN_FILENO) == getpgrp() ? "yes" : "no"));
}

void print_cwd() {
	char buffer[PATH_MAX];
	put(std::string("cwd ") + (getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?"));
}

} // namespace

int main(int argc, char **argv) {
	std::string args = "args";
	for (int i = 1; i < argc; i++) {
		args += std::string(" ") + argv[i];
	}
	put(args);
	print_window_size();
	print_open_descriptors();
	print_signal_state();
	print_session();
	print_cwd();
	put("ready");
	char c;
	while (read(STDIN_FILENO, &c, 1) == 1) {
		if (c == '\n') {
			print_window_size();
		}
	}
	return 0;
}
