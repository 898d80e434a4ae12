// A reconcile scenario: a real project directory watched by a real watcher, the sync state
// built on it as `_ready` builds it, and the stand-in editor. Files are changed from outside;
// each step runs the frames that lead to exactly one pass and gives back what the pass asked
// the editor to do, in order.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor_project.h"
#include "sync/external_sync.h"

namespace corvane::test {

class PassScenario {
public:
	explicit PassScenario(ProjectOptions p_options = {});

	EditorProject project;
	std::unique_ptr<ExternalSync> sync;

	standin::Engine &engine() { return project.engine(); }
	standin::EditorWorld &world() { return project.world(); }

	// Changes below the project ("a.gd"), made from outside the editor; each write leaves the
	// file a modification time of its own.
	void write(const std::string &p_name, const std::string &p_text = "x");
	void remove(const std::string &p_name);

	// Waits until the watcher has delivered everything changed so far, then runs the frame in
	// which the debounce runs out: one pass over what changed. The actions of the pass.
	std::vector<std::string> pass();
	// Waits until the watcher has delivered everything changed so far, then runs frames of
	// the given length, as the engine would; what the editor was asked meanwhile.
	std::vector<std::string> frames(int p_count, double p_delta);
	// One frame 0.5 s later with nothing pending: the retry of held-back work, if any waits.
	std::vector<std::string> retry();
	// Runs the engine's deferred calls (the extension reloads the pass requested).
	std::vector<std::string> flush_deferred();

	// What the editor was asked to do, without the queries ("get_", "is_"), since the last look.
	std::vector<std::string> take_actions();
	// Every call of the last look, queries included.
	std::vector<std::string> last_calls;

	// The editor's tabs: an open scene, with or without unsaved edits.
	void open_scene(const std::string &p_res_path, bool p_unsaved = false);

private:
	struct Delivered {
		std::mutex mutex;
		std::set<std::string> paths;
	};
	void wait_delivered(const std::string &p_path);
	void wait_all_delivered();

	std::shared_ptr<Delivered> delivered = std::make_shared<Delivered>();
	int markers = 0;
	int64_t writes = 0;
};

} // namespace corvane::test
