// What the file watcher sends to the main thread: an event with its kind and paths, or an
// error. Plain values, moved across threads through the channel.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "sync/channel.h"

namespace corvane {

enum class WatchKind {
	ANY,
	ACCESS, // only read; the sync ignores these
	CREATE,
	MODIFY,
	REMOVE,
	OTHER,
};

struct WatchEvent {
	WatchKind kind = WatchKind::ANY;
	std::vector<std::string> paths; // absolute, as the watcher saw them
};

// Something the watcher could not watch or lost; the sync only counts these.
struct WatchError {
	std::string message;
};

using WatchItem = std::variant<WatchEvent, WatchError>;
using WatchSender = Sender<WatchItem>;
using WatchReceiver = Receiver<WatchItem>;

} // namespace corvane
