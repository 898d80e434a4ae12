// Draining the shell's output into the emulator, one frame's worth: non-blocking reads of
// one chunk each, fed to the emulator as they arrive, until nothing more is there, the
// master is done, or the frame's budget is spent.
//
// Main thread only. Feeding runs the emulator's callbacks synchronously.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pty/unix/pty_session.h"

namespace corvane {

// Size of one read from the master.
inline constexpr size_t READ_CHUNK = 65536;
// No further read starts in a frame once this much was read.
inline constexpr size_t READ_BUDGET = 4194304;

struct DrainReport {
	size_t bytes = 0; // read and fed this frame
	bool got = false; // something was read
	bool closed = false; // end of file or a read error: never read again
};

using ChunkReader = std::function<PtyRead(std::span<uint8_t> p_buffer)>;
using ChunkFeeder = std::function<void(std::span<const uint8_t> p_bytes)>;

// Reads into p_buffer (READ_CHUNK bytes) and feeds each chunk until the reader would block
// or reports the end, or the total reaches READ_BUDGET. So at most READ_BUDGET +
// READ_CHUNK - 1 bytes are taken in one call.
DrainReport drain_output(const ChunkReader &p_read, const ChunkFeeder &p_feed, std::vector<uint8_t> &p_buffer);

} // namespace corvane
