/*
 * Opens a pseudo-terminal pair and sets its window size. open_pty_pair opens the master, unlocks
 * it, looks up the slave's path and opens the slave. It then applies the initial size through the
 * master. grid_window_size turns a cell grid into the values that set_window_size hands to the
 * kernel. Each failing step returns an IoError built from errno.
 */
#include "pty/unix/pty_pair.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane {

namespace {

#ifdef O_CLOEXEC
constexpr int OPEN_CLOEXEC = O_CLOEXEC;
#else
// Without O_CLOEXEC the open flag adds nothing, and set_cloexec after each open marks the
// descriptor instead.
constexpr int OPEN_CLOEXEC = 0;
#endif

// Also set where O_CLOEXEC is not honoured by posix_openpt (macOS).
bool set_cloexec(int p_fd) {
	const int flags = fcntl(p_fd, F_GETFD);
	// The descriptor flags are read first so that adding FD_CLOEXEC keeps any that are already
	// set.
	return flags >= 0 && fcntl(p_fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

IoResult<std::string> slave_path(int p_master) {
#if defined(__linux__)
	char buffer[PATH_MAX];
	// ptsname_r returns its error number instead of setting errno, so that number is passed on.
	const int err = ptsname_r(p_master, buffer, sizeof buffer);
	if (err != 0) {
		return IoError::from_errno(err, "cannot name the pseudo-terminal slave");
	}
	return std::string(buffer);
#else
	// ptsname is not reentrant; everything here runs on one thread.
	const char *name = ptsname(p_master);
	if (name == nullptr) {
		return IoError::from_errno(errno, "cannot name the pseudo-terminal slave");
	}
	return std::string(name);
#endif
}

} // namespace

std::uint16_t saturating_product(std::uint16_t p_a, std::uint16_t p_b) {
	const std::uint32_t product = std::uint32_t(p_a) * std::uint32_t(p_b);
	// Widening first keeps the product exact; for example, 300 columns × 300-pixel cells = 90000,
	// which is clamped to 65535.
	return static_cast<std::uint16_t>(std::min<std::uint32_t>(product, UINT16_MAX));
}

WindowSize grid_window_size(
		std::uint16_t p_cols, std::uint16_t p_rows, std::uint16_t p_cell_width, std::uint16_t p_cell_height) {
	// WindowSize lists rows before cols, while the parameters come columns first.
	return WindowSize{ p_rows, p_cols, saturating_product(p_cols, p_cell_width),
		saturating_product(p_rows, p_cell_height) };
}

std::optional<IoError> set_window_size(int p_fd, const WindowSize &p_size) {
	winsize ws{};
	ws.ws_row = p_size.rows;
	ws.ws_col = p_size.cols;
	ws.ws_xpixel = p_size.pixel_width;
	ws.ws_ypixel = p_size.pixel_height;
	if (ioctl(p_fd, TIOCSWINSZ, &ws) != 0) {
		return IoError::from_errno(errno, "cannot set the pseudo-terminal size");
	}
	return std::nullopt;
}

IoResult<PtyPair> open_pty_pair(const WindowSize &p_size) {
	UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | OPEN_CLOEXEC));
	if (!master.is_open()) {
		return IoError::from_errno(errno, "cannot open a pseudo-terminal");
	}
	if (!set_cloexec(master.get())) {
		return IoError::from_errno(errno, "cannot mark the pseudo-terminal close-on-exec");
	}
	if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) {
		return IoError::from_errno(errno, "cannot unlock the pseudo-terminal");
	}
	IoResult<std::string> path = slave_path(master.get());
	if (!path) {
		return path.error();
	}
	UniqueFd slave(open(path->c_str(), O_RDWR | O_NOCTTY | OPEN_CLOEXEC));
	if (!slave.is_open()) {
		return IoError::from_errno(errno, "cannot open " + *path);
	}
	if (!set_cloexec(slave.get())) {
		return IoError::from_errno(errno, "cannot mark the pseudo-terminal close-on-exec");
	}
	// The size is set through the master; the slave opened above refers to the same terminal.
	if (std::optional<IoError> error = set_window_size(master.get(), p_size)) {
		return *error;
	}
	return PtyPair{ std::move(master), std::move(slave) };
}

} // namespace corvane
