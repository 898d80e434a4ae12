// A running Terminal's frames in the stand-in engine, with the real add-on, real programs on
// real pseudo-terminals and the real emulator: signals and their order, the title, the bell,
// the refit debounce, repaints of a hidden node, and terminals that leave nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>

#include "terminal_fixture.h"

namespace corvane_test {
namespace {

using standin::ObjectId;
using standin::SignalEmission;
using standin::Value;

bool is_terminal_signal(const std::string &p_signal) {
	return p_signal == "exited" || p_signal == "title_changed" || p_signal == "bell";
}

// The Terminal's own signals among the emissions, in order.
std::vector<std::string> names_of(const std::vector<SignalEmission> &p_emissions, ObjectId p_object) {
	std::vector<std::string> out;
	for (const SignalEmission &emission : p_emissions) {
		if (emission.object == p_object && is_terminal_signal(emission.signal)) {
			out.push_back(emission.signal);
		}
	}
	return out;
}

TEST(TerminalFrames, ExitedComesOnceWithTheShellsStatus) {
	struct Case {
		const char *script;
		int64_t code;
	};
	const Case cases[] = {
		{ "exit 3", 3 }, { "exit 0", 0 }, { "kill -KILL $$", 1 }, // ended by a signal
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.script);
		TerminalWorld world;
		standin::Engine &engine = world.engine();
		const ObjectId terminal = world.make_terminal(world.scratch().script("shell", c.script));
		world.start(terminal);
		ASSERT_TRUE(world.step_until([&] { return !world.emissions_of(terminal, "exited").empty(); }));
		for (int i = 0; i < 10; ++i) {
			engine.step_frame(0.016);
		}
		const auto exits = world.emissions_of(terminal, "exited");
		ASSERT_EQ(exits.size(), 1u);
		EXPECT_EQ(exits[0].args, std::vector<Value>{ Value(c.code) });
		EXPECT_TRUE(exits[0].from_message_queue);
		EXPECT_TRUE(engine.call(terminal, "is_exited").as_bool());
	}
}

TEST(TerminalFrames, ExitTitleAndBellOfOneFrameArriveInThatOrderAfterTheFrame) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal =
			world.make_terminal(world.scratch().script("shell", "printf '\\033]2;build done\\007\\007'; exit 7"));
	world.start(terminal);
	// Let the script write everything and end before the first frame looks.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	engine.clear_emissions();
	engine.step_frame(0.016);
	EXPECT_THAT(names_of(engine.emissions(), terminal), ::testing::ElementsAre("exited", "title_changed", "bell"));
	for (const SignalEmission &emission : engine.emissions()) {
		if (emission.object == terminal && is_terminal_signal(emission.signal)) {
			EXPECT_TRUE(emission.from_message_queue) << emission.signal;
			EXPECT_EQ(emission.frame, engine.frame_count());
		}
	}
	EXPECT_EQ(world.emissions_of(terminal, "exited")[0].args, std::vector<Value>{ Value(int64_t(7)) });
	EXPECT_EQ(world.emissions_of(terminal, "title_changed")[0].args, std::vector<Value>{ Value("build done") });
}

TEST(TerminalFrames, TenBellsInOneChunkGiveOneBell) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("bells", { "out:\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("bells", "done"));
	ASSERT_TRUE(world.step_until([&] { return !world.emissions_of(terminal, "bell").empty(); }));
	for (int i = 0; i < 10; ++i) {
		engine.step_frame(0.016);
	}
	const auto bells = world.emissions_of(terminal, "bell");
	ASSERT_EQ(bells.size(), 1u);
	EXPECT_TRUE(bells[0].args.empty());
}

TEST(TerminalFrames, ATitleSetTwiceIsEmittedOnceAndAnEmptyTitleNever) {
	TerminalWorld world;
	const ObjectId terminal = world.make_terminal(world.probe_shell("title",
			{ "out:\\e]2;vim\\a", "sleep:150", "out:\\e]2;vim\\a", "sleep:150", "out:\\e]2;\\a", "sleep:150",
					"out:\\e]2;vim\\a", "sleep:150", "out:\\e]2;make\\a", "sleep:150", "hold" }));
	world.start(terminal);
	// Frames of 0.1 s: the title is polled every fifth frame, many times within each pause.
	ASSERT_TRUE(world.step_until_reported("title", "done", 0.1));
	ASSERT_TRUE(world.step_until([&] { return world.emissions_of(terminal, "title_changed").size() >= 2; }, 0.1));
	for (int i = 0; i < 20; ++i) {
		world.engine().step_frame(0.1);
	}
	std::vector<Value> titles;
	for (const SignalEmission &emission : world.emissions_of(terminal, "title_changed")) {
		titles.push_back(emission.args.at(0));
	}
	EXPECT_EQ(titles, (std::vector<Value>{ Value("vim"), Value("make") }));
}

TEST(TerminalFrames, EnteringTheTreeAgainEmitsTheCurrentTitleAgain) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal = world.make_terminal(world.probe_shell("title", { "out:\\e]2;htop\\a", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until([&] { return world.emissions_of(terminal, "title_changed").size() == 1; }));
	engine.remove_from_tree(terminal);
	engine.add_to_tree(terminal);
	engine.step_frame(0.001);
	const auto titles = world.emissions_of(terminal, "title_changed");
	ASSERT_EQ(titles.size(), 2u);
	EXPECT_EQ(titles[1].args, std::vector<Value>{ Value("htop") });
}

TEST(TerminalFrames, ASecondOfResizingRefitsOnceATenthOfASecondAfterTheLastChange) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("drag", { "pid", "winch", "winch", "hold" }), { 808, 408 });
	world.start(terminal);
	// The probe must be listening for window changes before the first one comes.
	ASSERT_TRUE(world.step_until_reported("drag", "pid"));
	const auto background = world.background_item(terminal);
	ASSERT_TRUE(background);
	const auto clears = [&] { return engine.canvas_items().at(background->rid.id).clears; };
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02); // the first repaint; the probe stays silent
	}
	const uint64_t settled = clears();
	ASSERT_GE(settled, 1u);

	// Fifty frames of 20 ms, the edge moving every frame: no refit, no repaint.
	for (int frame = 0; frame < 50; ++frame) {
		engine.set_control_size(terminal, { 808.0f + 7.0f * static_cast<float>(frame + 1), 408.0f });
		engine.step_frame(0.02);
	}
	EXPECT_EQ(clears(), settled);
	// The size rests; four more frames are under a tenth of a second.
	for (int frame = 0; frame < 4; ++frame) {
		engine.step_frame(0.02);
		EXPECT_EQ(clears(), settled) << frame;
	}
	engine.step_frame(0.02);
	EXPECT_EQ(clears(), settled + 1);
	for (int frame = 0; frame < 20; ++frame) {
		engine.step_frame(0.02);
	}
	ASSERT_TRUE(world.step_until_reported("drag", "winch"));
	// The shell saw one change of its window size, and not the next one it waits for.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	engine.step_frame(0.02);
	int winches = 0;
	for (const std::string &line : world.report("drag")) {
		winches += line.starts_with("winch ") ? 1 : 0;
	}
	EXPECT_EQ(winches, 1);
}

TEST(TerminalFrames, AHiddenTerminalKeepsReadingButDoesNotRepaint) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("hidden", { "pid", "winch", "out:hello\\n", "da1", "hold" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("hidden", "pid"));
	const auto background = world.background_item(terminal);
	ASSERT_TRUE(background);
	for (int i = 0; i < 5; ++i) {
		engine.step_frame(0.02);
	}
	engine.call(terminal, "set_visible", { Value(false) });
	const uint64_t before = engine.canvas_items().at(background->rid.id).clears;
	// Wake the probe: it writes and asks; the answer needs the output read and fed.
	engine.set_control_size(terminal, { 700, 400 });
	ASSERT_TRUE(world.step_until_reported("hidden", "da1"));
	for (int i = 0; i < 10; ++i) {
		engine.step_frame(0.02);
	}
	EXPECT_EQ(engine.canvas_items().at(background->rid.id).clears, before);
	engine.call(terminal, "set_visible", { Value(true) });
	engine.step_frame(0.02);
	EXPECT_EQ(engine.canvas_items().at(background->rid.id).clears, before + 1);
	engine.step_frame(0.02);
	EXPECT_EQ(engine.canvas_items().at(background->rid.id).clears, before + 1);
}

TEST(TerminalFrames, AShellThatIgnoresTheHangUpIsKilledAndReapedWhenFreed) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	// It neither reads nor writes its terminal, so only the kill ends it.
	const ObjectId terminal =
			world.make_terminal(world.probe_shell("stubborn", { "ignore-hup", "pid", "sleep:60000" }));
	world.start(terminal);
	ASSERT_TRUE(world.step_until_reported("stubborn", "pid"));
	const int pid = std::stoi(*world.report_value("stubborn", "pid"));
	const auto started = std::chrono::steady_clock::now();
	engine.free(terminal);
	EXPECT_TRUE(process_ends(pid));
	// The hang-up was given its time before the kill; the free itself did not wait for it.
	EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
}

TEST(TerminalFrames, FiftyTerminalsCreatedAndFreedLeaveNothingBehind) {
	TerminalWorld world;
	standin::Engine &engine = world.engine();
	const std::string shell = world.scratch().script("shell", "exec cat");
	const int descriptors = count_open_descriptors();
	const size_t items = engine.canvas_items().size();
	for (int i = 0; i < 50; ++i) {
		const ObjectId terminal = world.make_terminal(shell);
		world.start(terminal);
		engine.step_frame(0.016);
		engine.free(terminal);
	}
	EXPECT_TRUE(children_all_reaped());
	EXPECT_EQ(count_open_descriptors(), descriptors);
	// No child left, reaped or not.
	EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
	EXPECT_EQ(errno, ECHILD);
	size_t live = 0;
	for (const auto &[rid, record] : engine.canvas_items()) {
		live += (record.owner == 0 && !record.freed) ? 1 : 0;
	}
	EXPECT_EQ(live, 0u);
	EXPECT_GE(engine.canvas_items().size(), items + 100);
	EXPECT_TRUE(world.errors().empty());
}

} // namespace
} // namespace corvane_test
