/*
 * Runs the sync once per frame. poll drains the watcher's items into pending, then due_pass
 * decides whether a reconcile pass runs this frame. start_external_sync wires the channel's
 * sending end into the watcher's callback and hands the receiving end to the record. record_saved
 * stores the file time of the editor's own saves.
 */
#include "sync/external_sync.h"

#include <climits>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "godot/engine_classes.h"
#include "godot/log.h"
#include "sync/editor_queries.h"
#include "sync/path_rule.h"

namespace corvane {

ExternalSync::ExternalSync(std::unique_ptr<FileWatcher> p_watcher, WatchReceiver p_receiver, std::string p_root,
		std::string p_canonical_root) :
	watcher(std::move(p_watcher)),
	receiver(std::move(p_receiver)), root(std::move(p_root)), canonical_root(std::move(p_canonical_root)) {}

ExternalSync::~ExternalSync() {
	// The watcher's thread ends first; what it sent last goes with the receiver.
	watcher.reset();
}

void ExternalSync::poll(double p_delta) {
	drain();
	if (auto changed = due_pass(p_delta)) {
		reconcile(std::move(*changed));
	}
}

void ExternalSync::drain() {
	while (std::optional<WatchItem> item = receiver.try_receive()) {
		if (std::holds_alternative<WatchError>(*item)) {
			// The flag is never cleared, so only the first watch error logs a warning.
			if (!watch_error_reported) {
				watch_error_reported = true;
				CORVANE_LOG_WARNING("file watcher error; some edits may sync late");
			}
			continue;
		}
		const WatchEvent &event = std::get<WatchEvent>(*item);
		// Access events are dropped because a read does not change the file.
		if (event.kind == WatchKind::ACCESS) {
			continue;
		}
		for (const std::string &path : event.paths) {
			accept_path(path);
		}
	}
}

void ExternalSync::accept_path(std::string_view p_path) {
	if (auto path = accepted_path(p_path, canonical_root, root)) {
		pending.insert(std::move(*path));
		// Each accepted path restarts the countdown, so a burst of writes 0.1 s apart ends up in
		// one pass 0.2 s after the last write.
		debounce = DEBOUNCE_SECONDS;
	}
}

bool ExternalSync::has_waiting_work() const {
	return !script_changes.empty() || !script_conflicts.empty() || !scene_conflicts.empty() || !scene_prompts.empty() ||
			project_changed;
}

std::optional<PathSet> ExternalSync::due_pass(double p_delta) {
	if (!pending.empty()) {
		// The countdown starts in the frame that set it: a long frame hands its paths over at once.
		debounce -= p_delta;
		if (debounce > 0.0) {
			return std::nullopt;
		}
		// Example: debounce 0.2 and two 0.1 s frames leave 0.0, which is not above zero, so the
		// set is handed over and pending is left empty.
		return std::exchange(pending, PathSet{});
	}
	if (!has_waiting_work()) {
		return std::nullopt;
	}
	retry_timer -= p_delta;
	if (retry_timer > 0.0) {
		return std::nullopt;
	}
	// An empty set marks a retry. At 60 frames per second the 0.5 s timer allows one retry about
	// every 30 frames.
	retry_timer = RETRY_SECONDS;
	return PathSet{};
}

std::string canonical_or_same(const std::string &p_path) {
	// realpath reads a C string, which would stop at an embedded NUL, so such a path is returned
	// unchanged.
	if (p_path.find('\0') != std::string::npos) {
		return p_path;
	}
	// A null buffer makes realpath allocate the result; it is copied and then freed.
	char *resolved = ::realpath(p_path.c_str(), nullptr);
	if (!resolved) {
		return p_path;
	}
	std::string canonical(resolved);
	std::free(resolved);
	return canonical;
}

std::unique_ptr<ExternalSync> start_external_sync() {
	std::string root = godot::project_settings_globalize_path(godot::String("res://")).utf8();
	if (root.empty()) {
		return nullptr;
	}
	std::string canonical_root = canonical_or_same(root);
	auto [sender, receiver] = make_channel<WatchItem>();
	// The lambda owns the sender and runs on the watcher's thread; a false from send (receiver
	// gone) is ignored.
	auto watcher = FileWatcher::start(
			canonical_root, [sender = std::move(sender)](WatchItem p_item) { sender.send(std::move(p_item)); });
	if (!watcher) {
		return nullptr;
	}
	auto sync = std::make_unique<ExternalSync>(
			std::move(*watcher), std::move(receiver), std::move(root), std::move(canonical_root));
	sync->library_map = build_library_map();
	return sync;
}

void record_saved(ExternalSync *p_sync, std::string_view p_scene_path) {
	if (!p_sync) {
		return;
	}
	std::string path = global_path(p_scene_path);
	FileTime time = file_mtime(path);
	// insert_or_assign replaces any earlier record for the file, so only the latest save's time is
	// kept.
	p_sync->saved_mtimes.insert_or_assign(std::move(path), time);
}

} // namespace corvane
