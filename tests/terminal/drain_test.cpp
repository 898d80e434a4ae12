// One frame's drain of the shell's output: the chunk loop against a scripted reader, and a
// flood from a real child on a real pseudo-terminal fed into a real emulator.

#include "terminal/drain.h"
#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace corvane {
namespace {

// A reader that hands out the scripted reads in order, then would block.
struct ScriptedReader {
	std::vector<PtyRead> reads;
	size_t next = 0;
	size_t calls = 0;

	PtyRead operator()(std::span<uint8_t> p_buffer) {
		++calls;
		if (next == reads.size()) {
			return PtyRead{ PtyRead::Kind::WOULD_BLOCK, 0, 0 };
		}
		PtyRead read = reads[next++];
		EXPECT_LE(read.count, p_buffer.size());
		return read;
	}
};

PtyRead data(size_t p_count) {
	return PtyRead{ PtyRead::Kind::DATA, p_count, 0 };
}

TEST(DrainOutput, StopsAtTheReadThatReachesTheBudget) {
	struct Case {
		const char *name;
		size_t chunk;
		size_t available_reads;
		size_t reads;
		size_t bytes;
	};
	const Case cases[] = {
		{ "full chunks", READ_CHUNK, 1000, 64, READ_BUDGET },
		{ "one byte short", READ_CHUNK - 1, 1000, 65, 65 * (READ_CHUNK - 1) },
		{ "small reads", 4095, 5000, 1025, 1025 * 4095 },
		{ "less than the budget", READ_CHUNK, 10, 11, 10 * READ_CHUNK }, // the 11th would block
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ScriptedReader reader{ std::vector<PtyRead>(c.available_reads, data(c.chunk)) };
		size_t fed = 0;
		std::vector<uint8_t> buffer;
		const DrainReport report = drain_output(
				std::ref(reader), [&](std::span<const uint8_t> p_bytes) { fed += p_bytes.size(); }, buffer);
		EXPECT_EQ(reader.calls, c.reads);
		EXPECT_EQ(report.bytes, c.bytes);
		EXPECT_EQ(fed, c.bytes);
		EXPECT_TRUE(report.got);
		EXPECT_FALSE(report.closed);
		EXPECT_LT(report.bytes, READ_BUDGET + READ_CHUNK);
		EXPECT_EQ(buffer.size(), READ_CHUNK);
	}
}

TEST(DrainOutput, EndOfFileAfterDataKeepsTheDataAndClosesForGood) {
	ScriptedReader reader{ { data(10), PtyRead{ PtyRead::Kind::CLOSED, 0, 0 }, data(5) } };
	size_t fed = 0;
	std::vector<uint8_t> buffer;
	const DrainReport report = drain_output(
			std::ref(reader), [&](std::span<const uint8_t> p_bytes) { fed += p_bytes.size(); }, buffer);
	EXPECT_EQ(report.bytes, 10u);
	EXPECT_EQ(fed, 10u);
	EXPECT_TRUE(report.got);
	EXPECT_TRUE(report.closed);
	EXPECT_EQ(reader.calls, 2u);
}

TEST(DrainOutput, NothingThereReadsOnceAndFeedsNothing) {
	ScriptedReader reader;
	std::vector<uint8_t> buffer;
	bool fed = false;
	const DrainReport report = drain_output(
			std::ref(reader), [&](std::span<const uint8_t>) { fed = true; }, buffer);
	EXPECT_EQ(reader.calls, 1u);
	EXPECT_FALSE(report.got);
	EXPECT_FALSE(report.closed);
	EXPECT_FALSE(fed);
}

TEST(DrainOutput, AFloodFromARealChildIsTakenAFrameBudgetAtATime) {
	constexpr size_t FLOOD = 16u << 20;
	const std::filesystem::path dir =
			std::filesystem::temp_directory_path() / ("corvane-drain-" + std::to_string(getpid()));
	std::filesystem::create_directories(dir);
	const std::filesystem::path script = dir / "flood";
	{
		std::ofstream out(script);
		out << "#!/bin/sh\nhead -c " << FLOOD << " /dev/zero | tr '\\000' x\n";
	}
	std::filesystem::permissions(script, std::filesystem::perms::owner_all);

	SpawnOptions options;
	options.cwd = dir.string();
	options.shell = script.string();
	options.login = false;
	IoResult<PtySession> session = spawn(options);
	ASSERT_TRUE(session) << session.error().message;
	auto terminal = make_terminal(80, 24, 100);
	ASSERT_TRUE(terminal);

	std::vector<uint8_t> buffer;
	size_t total = 0;
	int frames_with_data = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	bool closed = false;
	while (!closed && std::chrono::steady_clock::now() < deadline) {
		const DrainReport report =
				drain_output([&](std::span<uint8_t> p_buffer) { return read_pty(*session, p_buffer); },
						[&](std::span<const uint8_t> p_bytes) {
							ghostty_terminal_vt_write(terminal->get(), p_bytes.data(), p_bytes.size());
						},
						buffer);
		EXPECT_LE(report.bytes, READ_BUDGET + READ_CHUNK - 1);
		total += report.bytes;
		frames_with_data += report.got ? 1 : 0;
		closed = report.closed;
		if (!report.got && !closed) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	EXPECT_TRUE(closed);
	EXPECT_EQ(total, FLOOD);
	EXPECT_GE(frames_with_data, 4);
	std::filesystem::remove_all(dir);
}

} // namespace
} // namespace corvane
