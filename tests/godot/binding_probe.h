// A class of the tests' own, registered through the binding layer like the add-on's classes,
// that records what reaches it: notifications, virtuals, method bodies, its construction and
// destruction (with the thread and whether it still had its engine object).
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "godot/class_db.h"

namespace corvane_test {

struct ProbeRecord {
	std::vector<int32_t> notifications;
	int constructed = 0;
	int destroyed = 0;
	int ready_calls = 0;
	int process_calls = 0;
	int method_bodies = 0;
	std::thread::id destroyed_on;
	bool had_owner_when_destroyed = false;
	bool destructor_sent_notification = false;
	// The instance the last construction handed to the engine.
	GDExtensionClassInstancePtr last_instance = nullptr;
};

// What the probes saw since the last reset.
ProbeRecord &probe_record();
void reset_probe_record();

// The notification a probe sends its own object while it is destroyed, when asked to.
inline constexpr int32_t NOTIFICATION_SENT_WHILE_DESTROYED = 88;

// "BindingProbe", engine base Node, Scene level, with a notification handler; virtuals _ready
// and _process; methods get_value (const), set_value(int32), notify_self(int: has the engine
// send that notification to the probe's own object from inside the body) and
// notify_when_destroyed().
const godot::ClassDef &probe_class();

} // namespace corvane_test
