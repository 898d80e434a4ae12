#include "sync/sync_node.h"

#include "godot/log.h"
#include "godot/object_calls.h"

namespace corvane {

void SyncNode::ready() {
	// An earlier state goes only once the new watch runs.
	sync = start_external_sync();
	if (!sync) {
		CORVANE_LOG_WARNING("file watcher unavailable; external edits sync on focus only");
	}
	godot::node_set_process(get_owner(), true);
}

void SyncNode::process(double p_delta) {
	if (sync) {
		sync->poll(p_delta);
	}
}

void SyncNode::record_saved(std::string_view p_scene_path) {
	corvane::record_saved(sync.get(), p_scene_path);
}

} // namespace corvane
