// The node that watches the project directory for changes made outside the editor and has
// the editor pick them up. The editor plug-in adds it as its own child while the sync setting
// is on and queues it for freeing when it goes off.
//
// Threads: the engine's main thread only; the watcher's thread lives inside the sync state.
// Ownership: the node owns its sync state (absent until `_ready` succeeds, absent for good
// when the watch could not start); freeing the node stops the watcher and waits for it.
#pragma once

#include <memory>
#include <string_view>

#include "godot/class_db.h"
#include "sync/external_sync.h"

namespace corvane {

class SyncNode : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "SyncNode";
	explicit SyncNode(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// Starts the watch (or prints why the node stays inert) and turns processing on.
	void ready();
	void process(double p_delta);

	// The plug-in's report of a scene the editor saved (its resource path).
	void record_saved(std::string_view p_scene_path);

	ExternalSync *sync_state() { return sync.get(); }

private:
	std::unique_ptr<ExternalSync> sync;
};

} // namespace corvane
