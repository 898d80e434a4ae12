#include "pty/unix/unique_fd.h"

#include <unistd.h>

namespace corvane {

UniqueFd &UniqueFd::operator=(UniqueFd &&p_other) noexcept {
	if (this != &p_other) {
		reset(p_other.release());
	}
	return *this;
}

int UniqueFd::release() {
	int old = fd;
	fd = -1;
	return old;
}

void UniqueFd::reset(int p_fd) {
	if (fd >= 0) {
		// close() is not retried on EINTR: on Linux the descriptor is gone either way.
		::close(fd);
	}
	fd = p_fd;
}

} // namespace corvane
