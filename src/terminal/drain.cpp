#include "terminal/drain.h"

namespace corvane {

DrainReport drain_output(const ChunkReader &p_read, const ChunkFeeder &p_feed, std::vector<uint8_t> &p_buffer) {
	p_buffer.resize(READ_CHUNK);
	DrainReport report;
	while (report.bytes < READ_BUDGET) {
		// read_pty retries EINTR itself.
		const PtyRead read = p_read(std::span<uint8_t>(p_buffer.data(), p_buffer.size()));
		if (read.kind == PtyRead::Kind::WOULD_BLOCK) {
			break;
		}
		if (read.kind == PtyRead::Kind::CLOSED) {
			report.closed = true;
			break;
		}
		report.bytes += read.count;
		report.got = true;
		p_feed(std::span<const uint8_t>(p_buffer.data(), read.count));
	}
	return report;
}

} // namespace corvane
