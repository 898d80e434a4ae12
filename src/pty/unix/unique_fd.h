#pragma once

// Sole owner of one file descriptor; closes it when dropped.

namespace corvane {

class UniqueFd {
public:
	UniqueFd() = default;
	explicit UniqueFd(int p_fd) : fd(p_fd) {}
	~UniqueFd() { reset(); }

	UniqueFd(UniqueFd &&p_other) noexcept : fd(p_other.release()) {}
	UniqueFd &operator=(UniqueFd &&p_other) noexcept;
	UniqueFd(const UniqueFd &) = delete;
	UniqueFd &operator=(const UniqueFd &) = delete;

	int get() const { return fd; }
	bool is_open() const { return fd >= 0; }
	int release();
	void reset(int p_fd = -1);

private:
	int fd = -1;
};

} // namespace corvane
