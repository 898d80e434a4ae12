#include "sync/file_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "sync/sync_paths.h"

namespace corvane {

namespace {

// Directories are watched, not files: editors and tools save by writing a new file and
// renaming it over the old one, which only the directory sees. IN_ATTRIB catches a changed
// modification time without a write (touch, a restore that keeps times).
constexpr uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
		IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

struct alignas(inotify_event) EventBuffer {
	char bytes[64 * 1024];
};

std::string errno_text(int p_errno) {
	return std::error_code(p_errno, std::generic_category()).message();
}

bool is_private_directory_name(std::string_view p_name) {
	return p_name == ".git" || p_name == ".godot";
}

WatchKind kind_of(uint32_t p_mask) {
	if (p_mask & (IN_CREATE | IN_MOVED_TO)) {
		return WatchKind::CREATE;
	}
	if (p_mask & (IN_MODIFY | IN_ATTRIB)) {
		return WatchKind::MODIFY;
	}
	if (p_mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF)) {
		return WatchKind::REMOVE;
	}
	if (p_mask & IN_ACCESS) {
		return WatchKind::ACCESS;
	}
	return WatchKind::OTHER;
}

void close_fd(int p_fd) {
	if (p_fd >= 0) {
		::close(p_fd);
	}
}

// The wall clock, which file systems stamp their times with.
timespec wall_clock_now() {
	timespec now{};
	::clock_gettime(CLOCK_REALTIME, &now);
	return now;
}

bool not_before(const timespec &p_time, const timespec &p_since) {
	return p_time.tv_sec != p_since.tv_sec ? p_time.tv_sec > p_since.tv_sec : p_time.tv_nsec >= p_since.tv_nsec;
}

} // namespace

struct FileWatcher::Loop {
	int inotify_fd = -1;
	std::string root;
	int root_wd = -1;
	Sink sink;
	const std::atomic<bool> *stopping = nullptr;
	std::unordered_map<int, std::string> dirs; // watch descriptor to the directory's path
	// The last event handed to the sink from the current read, to fold repeats.
	WatchKind last_kind = WatchKind::ANY;
	std::string last_path;
	// While the first walk runs on the owner's thread, its errors wait here; the watcher's
	// thread sends them first, so that the sink is only ever called from that thread.
	std::vector<std::string> *held_errors = nullptr;
	// The last moment at which every change made so far had been read as an event: the start,
	// then each read that found the queue empty. Changes whose events an overflow lost were
	// made after it.
	timespec complete_at{};

	~Loop() { close_fd(inotify_fd); }

	// How a walk treats what it finds.
	enum class Report {
		NOTHING, // the first walk: what exists now is no change
		EVERYTHING, // a directory that just appeared: all it holds is new
		// The walk after an overflow: directories that were not watched with all they hold, and
		// every entry whose status changed since `since`, when its event may have been lost.
		NEW_DIRECTORIES,
	};

	// One error per walk for each kind of failure, however many directories fail.
	struct WalkErrors {
		bool limit_reported = false;
		bool other_reported = false;
	};

	void send_event(WatchKind p_kind, const std::string &p_path) {
		if (p_kind == last_kind && p_path == last_path) {
			return;
		}
		last_kind = p_kind;
		last_path = p_path;
		sink(WatchEvent{ p_kind, { p_path } });
	}

	void send_error(std::string p_message) {
		if (held_errors) {
			held_errors->push_back(std::move(p_message));
			return;
		}
		sink(WatchError{ std::move(p_message) });
	}

	void note_failure(WalkErrors &r_errors, int p_errno, const std::string &p_dir) {
		if (p_errno == ENOENT || p_errno == ENOTDIR) {
			return; // gone again before it could be watched: its removal is reported by its parent
		}
		if (p_errno == ENOSPC) {
			if (!r_errors.limit_reported) {
				r_errors.limit_reported = true;
				send_error("the system's limit on inotify watches is reached; raise fs.inotify.max_user_watches");
			}
			return;
		}
		if (!r_errors.other_reported) {
			r_errors.other_reported = true;
			send_error("cannot watch " + p_dir + ": " + errno_text(p_errno));
		}
	}

	// Adds a watch; true when the directory was not watched under this path before.
	std::optional<bool> add_watch(const std::string &p_dir, WalkErrors &r_errors) {
		const int wd = inotify_add_watch(inotify_fd, p_dir.c_str(), WATCH_MASK);
		if (wd < 0) {
			note_failure(r_errors, errno, p_dir);
			return std::nullopt;
		}
		auto [it, inserted] = dirs.try_emplace(wd, p_dir);
		if (!inserted && it->second == p_dir) {
			return false;
		}
		it->second = p_dir;
		return true;
	}

	// Watches a directory and every directory below it, depth first. The watch of each
	// directory is in place before its entries are listed, so an entry made meanwhile is
	// seen either in the listing or as an event.
	void watch_tree(const std::string &p_top, Report p_report, std::optional<timespec> p_since = std::nullopt) {
		WalkErrors errors;
		if (p_since && changed_since(AT_FDCWD, p_top.c_str(), *p_since).value_or(false)) {
			send_event(WatchKind::MODIFY, p_top); // an entry of its own came or went
		}
		std::vector<std::string> stack{ p_top };
		while (!stack.empty() && !stopping->load(std::memory_order_relaxed)) {
			std::string dir = std::move(stack.back());
			stack.pop_back();
			const std::optional<bool> fresh = add_watch(dir, errors);
			if (!fresh) {
				continue;
			}
			bool report = p_report == Report::EVERYTHING;
			if (p_report == Report::NEW_DIRECTORIES && *fresh && dir != p_top) {
				send_event(WatchKind::CREATE, dir);
				report = true;
			}
			list_directory(dir, report, report ? std::nullopt : p_since, stack, errors);
		}
	}

	// Whether the entry's status (its contents, times, name or links: anything that makes
	// an event) changed at or after p_since; none when it cannot be read.
	static std::optional<bool> changed_since(int p_dir_fd, const char *p_name, const timespec &p_since) {
		struct stat st {};
		if (::fstatat(p_dir_fd, p_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
			return std::nullopt;
		}
		return not_before(st.st_ctim, p_since);
	}

	// Lists a directory's entries and stacks its subdirectories. p_report: every entry is
	// new. p_since: an entry changed since then is reported as modified.
	void list_directory(const std::string &p_dir, bool p_report, std::optional<timespec> p_since,
			std::vector<std::string> &r_stack, WalkErrors &r_errors) {
		const int fd = ::open(p_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
		DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
		if (!d) {
			note_failure(r_errors, errno, p_dir);
			close_fd(fd);
			return;
		}
		while (const dirent *entry = ::readdir(d)) {
			const std::string_view name(entry->d_name);
			if (name == "." || name == "..") {
				continue;
			}
			std::string path = path_join(p_dir, name);
			bool is_dir = entry->d_type == DT_DIR;
			if (entry->d_type == DT_UNKNOWN) {
				struct stat st {};
				is_dir = ::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
			}
			if (p_report) {
				send_event(WatchKind::CREATE, path);
			} else if (p_since && changed_since(::dirfd(d), entry->d_name, *p_since).value_or(false)) {
				send_event(WatchKind::MODIFY, path);
			}
			if (is_dir && !is_private_directory_name(name)) {
				r_stack.push_back(std::move(path));
			}
		}
		::closedir(d);
	}

	// Stops watching a directory that left the tree, and everything below it.
	void forget_tree(const std::string &p_top) {
		for (auto it = dirs.begin(); it != dirs.end();) {
			if (it->first != root_wd && path_below(it->second, p_top)) {
				inotify_rm_watch(inotify_fd, it->first);
				it = dirs.erase(it);
			} else {
				++it;
			}
		}
	}

	void handle(const inotify_event &p_event, bool &r_overflowed) {
		if (p_event.mask & IN_Q_OVERFLOW) {
			r_overflowed = true;
			send_error("the inotify event queue overflowed; events were lost");
			return;
		}
		if (p_event.mask & IN_IGNORED) {
			dirs.erase(p_event.wd);
			return;
		}
		const auto dir = dirs.find(p_event.wd);
		if (dir == dirs.end()) {
			return; // a directory forgotten while its events were queued
		}
		if (p_event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
			// A directory below the root is reported by its parent already.
			if (p_event.wd == root_wd) {
				send_event(WatchKind::REMOVE, dir->second);
			}
			return;
		}
		const std::string_view name(p_event.name, p_event.len ? ::strnlen(p_event.name, p_event.len) : 0);
		const std::string path = name.empty() ? dir->second : path_join(dir->second, name);
		send_event(kind_of(p_event.mask), path);
		if (!(p_event.mask & IN_ISDIR) || is_private_directory_name(name)) {
			return;
		}
		if (p_event.mask & IN_MOVED_FROM) {
			forget_tree(path);
		} else if (p_event.mask & (IN_CREATE | IN_MOVED_TO)) {
			watch_tree(path, Report::EVERYTHING);
		}
	}

	// Reads whatever the kernel has queued; false when reading failed for good.
	bool read_events(EventBuffer &r_buffer) {
		bool overflowed = false;
		timespec emptied{};
		while (true) {
			const ssize_t n = ::read(inotify_fd, r_buffer.bytes, sizeof r_buffer.bytes);
			if (n < 0) {
				if (errno == EINTR) {
					continue;
				}
				if (errno == EAGAIN) {
					emptied = wall_clock_now();
					break;
				}
				send_error(std::string("reading inotify events failed: ") + errno_text(errno));
				return false;
			}
			last_kind = WatchKind::ANY;
			last_path.clear();
			// The kernel pads every record so that the next one is aligned again.
			for (ssize_t at = 0; at < n;) {
				const auto *event = reinterpret_cast<const inotify_event *>(r_buffer.bytes + at);
				handle(*event, overflowed);
				at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
			}
		}
		if (overflowed) {
			// The lost events were of changes made after the queue was last found empty: what
			// changed since then (with some slack) is reported again, for the sync to hold
			// against what it last handled. Directories whose creation was lost are watched.
			timespec since = complete_at;
			since.tv_sec -= WATCH_OVERFLOW_SLACK_SECONDS;
			watch_tree(root, Report::NEW_DIRECTORIES, since);
		}
		complete_at = emptied;
		return true;
	}

	// Watches the whole tree before the thread runs: a change anywhere below the root after
	// `start` returns is seen, either by a watch already in place or, for a directory made
	// meanwhile, by the walk of what it holds.
	void first_walk(std::vector<std::string> &r_errors) {
		complete_at = wall_clock_now();
		held_errors = &r_errors;
		watch_tree(root, Report::NOTHING);
		held_errors = nullptr;
	}

	void run(int p_wake_fd, std::vector<std::string> p_first_errors) {
		for (std::string &message : p_first_errors) {
			send_error(std::move(message));
		}
		auto buffer = std::make_unique<EventBuffer>();
		std::array<pollfd, 2> fds{ pollfd{ inotify_fd, POLLIN, 0 }, pollfd{ p_wake_fd, POLLIN, 0 } };
		while (!stopping->load(std::memory_order_relaxed)) {
			if (::poll(fds.data(), fds.size(), -1) < 0) {
				if (errno == EINTR) {
					continue;
				}
				send_error(std::string("waiting for inotify events failed: ") + errno_text(errno));
				return;
			}
			if (fds[1].revents != 0) {
				return;
			}
			if ((fds[0].revents & POLLIN) && !read_events(*buffer)) {
				return;
			}
		}
	}
};

Result<std::unique_ptr<FileWatcher>, std::string> FileWatcher::start(const std::string &p_root, Sink p_sink) {
	std::unique_ptr<FileWatcher> watcher(new FileWatcher());
	auto loop = std::make_unique<Loop>();
	loop->inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (loop->inotify_fd < 0) {
		return std::string("inotify_init1 failed: ") + errno_text(errno);
	}
	if (p_root.find('\0') != std::string::npos) {
		return std::string("the directory's path holds a NUL byte");
	}
	loop->root = p_root;
	loop->root_wd = inotify_add_watch(loop->inotify_fd, p_root.c_str(), WATCH_MASK);
	if (loop->root_wd < 0) {
		return "cannot watch " + p_root + ": " + errno_text(errno);
	}
	loop->dirs.emplace(loop->root_wd, p_root);
	loop->sink = std::move(p_sink);
	loop->stopping = &watcher->stopping;
	watcher->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (watcher->wake_fd < 0) {
		return std::string("eventfd failed: ") + errno_text(errno);
	}
	std::vector<std::string> first_errors;
	loop->first_walk(first_errors);
	watcher->loop = std::move(loop);
	try {
		FileWatcher *w = watcher.get();
		watcher->thread = std::thread([w, errors = std::move(first_errors)]() mutable {
			pthread_setname_np(pthread_self(), WATCHER_THREAD_NAME);
			w->loop->run(w->wake_fd, std::move(errors));
		});
	} catch (const std::system_error &e) {
		return std::string("cannot start the watcher thread: ") + e.what();
	}
	return watcher;
}

FileWatcher::~FileWatcher() {
	stopping.store(true, std::memory_order_relaxed);
	if (thread.joinable()) {
		const uint64_t one = 1;
		[[maybe_unused]] const ssize_t written = ::write(wake_fd, &one, sizeof one);
		thread.join();
	}
	loop.reset();
	close_fd(wake_fd);
}

} // namespace corvane
