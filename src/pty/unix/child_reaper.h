#pragma once

// Children whose terminals went away, stopped and reaped off the main thread. A session that is
// dropped hangs its child up at once and hands it here; a thread of the reaper's own gives every
// child HANGUP_GRACE to exit, kills it through its handle when it has not, and reaps it. So
// freeing a terminal never blocks the editor, and when many go at once (the editor quits with
// ten shells that ignore the hang-up) they are all hung up first and waited for together: the
// last is gone about HANGUP_GRACE after the first was hung up, not ten times that.
//
// Threads: hand_over and wait_for_released_children may be called from any thread; the reaper's
// thread runs only while children are in its care and ends when the last is reaped. Its list is
// guarded by a mutex, held only to add or remove a child.

#include "pty/unix/process_handle.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace corvane {

// How long a hung-up child has to exit before it is killed: the five checks 50 ms apart of a
// synchronous stop.
inline constexpr std::chrono::milliseconds HANGUP_GRACE{ 200 };

// What became of one released child; kept for tests and diagnostics.
struct ReapRecord {
	pid_t pid = -1;
	std::chrono::steady_clock::time_point hung_up;
	std::chrono::steady_clock::time_point killed; // the epoch when it was not killed
	bool was_killed = false;
};

// Takes over a child that was just sent SIGHUP; p_child must have an exit descriptor.
void hand_over(ProcessHandle p_child);

// Blocks until every child handed over so far has been reaped and the reaper's thread has ended.
// Called when the library is unloaded, so that no thread of it outlives it.
void wait_for_released_children();

// What became of the children reaped since the last call (oldest first), and forgets them.
std::vector<ReapRecord> take_reap_records();

} // namespace corvane
