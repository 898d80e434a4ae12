// Building a State: the grid and cell sizes everything gets, the start values, and each step
// failing with its prefix after releasing what was built (a started shell is reaped).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include "terminal_state_support.h"

namespace corvane_test {
namespace {

using namespace corvane;

class Startup : public ::testing::Test {
protected:
	void SetUp() override { g_metrics = CellMetrics{ 8, 16, 13, 1, 15 }; }

	EngineBinding binding{ standin::EngineConfig{} };
	standin::Engine &engine = binding.engine();
	ScriptDir scripts;
	std::string shell = scripts.script("shell", "exec cat");
};

TEST_F(Startup, TheGridFitsTheControlEverywhere) {
	struct Case {
		godot::Vector2 size;
		CellMetrics metrics;
		uint16_t cols, rows;
	};
	const Case cases[] = {
		{ { 808, 408 }, { 8, 16, 13, 1, 15 }, 100, 25 },
		{ { 8, 408 }, { 8, 16, 13, 1, 15 }, 1, 25 }, // only the margins: one column
		{ { 2, 2 }, { 8, 16, 13, 1, 15 }, 1, 2 }, // the smallest grid, drawn clipped
		{ { 908, 548 }, { 9, 18, 14, 1, 16 }, 100, 30 },
		{ { 524280, 8200 }, { 8, 16, 13, 1, 15 }, 1024, 512 }, // the largest grid
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
		g_metrics = c.metrics;
		auto started = start_state(request_for(engine, shell, c.size), fixed_metric_ops());
		ASSERT_TRUE(started) << started.error();
		State &state = **started;
		EXPECT_EQ(state.cols, c.cols);
		EXPECT_EQ(state.rows, c.rows);
		uint16_t emulator_cols = 0, emulator_rows = 0;
		ghostty_terminal_get(state.emulator.get(), GHOSTTY_TERMINAL_DATA_COLS, &emulator_cols);
		ghostty_terminal_get(state.emulator.get(), GHOSTTY_TERMINAL_DATA_ROWS, &emulator_rows);
		EXPECT_EQ(emulator_cols, c.cols);
		EXPECT_EQ(emulator_rows, c.rows);
		winsize size{};
		ASSERT_EQ(ioctl(state.pty->get_fd(), TIOCGWINSZ, &size), 0);
		EXPECT_EQ(size.ws_col, c.cols);
		EXPECT_EQ(size.ws_row, c.rows);
		EXPECT_EQ(size.ws_xpixel, c.cols * c.metrics.cell_width);
		EXPECT_EQ(size.ws_ypixel, c.rows * c.metrics.cell_height);
		const SharedSize shared = *state.shared_size;
		EXPECT_EQ(shared.cols, c.cols);
		EXPECT_EQ(shared.rows, c.rows);
		EXPECT_EQ(shared.cell_width_px, static_cast<uint32_t>(c.metrics.cell_width));
		EXPECT_EQ(shared.cell_height_px, static_cast<uint32_t>(c.metrics.cell_height));
	}
}

TEST_F(Startup, AFreshStateHoldsTheStartValues) {
	StartRequest request = request_for(engine, shell);
	request.font_pt = 14;
	request.content_scale = 1.5f;
	request.ligatures_on = false;
	request.scrollback_limit = scrollback_limit_for(5000000);
	auto started = start_state(request, fixed_metric_ops());
	ASSERT_TRUE(started) << started.error();
	const State &state = **started;
	EXPECT_EQ(state.font_pt, 14);
	EXPECT_EQ(state.default_pt, 14);
	EXPECT_EQ(state.pixel_size, 21);
	EXPECT_EQ(state.content_scale, 1.5f);
	EXPECT_FALSE(state.ligatures_on);
	EXPECT_EQ(state.metrics, g_metrics);
	EXPECT_EQ(state.applied_size.x, 808.0f);
	EXPECT_EQ(state.applied_size.y, 408.0f);
	EXPECT_FALSE(state.pending_size.has_value());
	EXPECT_EQ(state.title_timer, 0.5);
	EXPECT_EQ(state.frame_timer, 1.0 / 60.0);
	EXPECT_EQ(state.resize_timer, 0.0);
	EXPECT_EQ(state.autoscroll_timer, 0.0);
	EXPECT_EQ(state.wheel_accum, 0.0);
	EXPECT_EQ(state.wheel_notches, 0.0);
	EXPECT_TRUE(state.last_title.empty());
	EXPECT_TRUE(state.dirty);
	EXPECT_TRUE(state.window_focused);
	EXPECT_FALSE(state.has_focus || state.focus_reported || state.selecting || state.child_exited || state.pty_closed);
	EXPECT_FALSE(*state.bell_flag);
	EXPECT_EQ(state.applied_scheme, request.scheme);
	EXPECT_EQ(*state.scheme_cell, request.scheme.dark);
	EXPECT_EQ(state.background_color.r, 22 / 255.0f);
	EXPECT_EQ(state.background_color.g, 24 / 255.0f);
	EXPECT_EQ(state.background_color.b, 29 / 255.0f);
	EXPECT_EQ(state.background_color.a, 1.0f);
	EXPECT_EQ(state.scrollback_lines, 100000u);
	size_t limit = 0;
	ASSERT_EQ(ghostty_terminal_get(state.emulator.get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES, &limit),
			GHOSTTY_SUCCESS);
	EXPECT_EQ(limit, scrollback_bytes_for(100000, state.cols, state.rows));
	EXPECT_TRUE(state.input.has_value());
	EXPECT_TRUE(state.render_state && state.row_iterator && state.row_cells);
	EXPECT_EQ(state.run_caches.generation, 0u);
	for (const RunCache &map : state.run_caches.maps) {
		EXPECT_TRUE(map.empty());
	}
	// The two canvas items: backgrounds under the control's item, text under the backgrounds.
	const auto &items = engine.canvas_items();
	EXPECT_EQ(items.at(state.bg_item.id).parent.id, request.parent.id);
	EXPECT_EQ(items.at(state.text_item.id).parent.id, state.bg_item.id);
	// One reference to the descriptor each: the session, the writer, the callbacks and the
	// reader.
	EXPECT_EQ(state.writer.fd.use_count(), 4);
	EXPECT_EQ(state.shared_size.use_count(), 2);
	EXPECT_EQ(state.bell_flag.use_count(), 2);
	EXPECT_EQ(state.scheme_cell.use_count(), 2);
}

TEST(StartValues, FontSizeScrollbackAndPixelSize) {
	EXPECT_EQ(clamp_font_pt(3), 6);
	EXPECT_EQ(clamp_font_pt(-2147483647 - 1), 6);
	EXPECT_EQ(clamp_font_pt(14), 14);
	EXPECT_EQ(clamp_font_pt(100), 72);
	EXPECT_EQ(scrollback_limit_for(5000000), 100000u);
	EXPECT_EQ(scrollback_limit_for(1000), 1000u);
	EXPECT_EQ(scrollback_limit_for(4294967295u), 100000u);
	struct Case {
		int32_t pt;
		float scale;
		int32_t px;
	};
	const Case cases[] = {
		{ 14, 1.0f, 14 },
		{ 14, 1.25f, 18 }, // 17.5 rounds away from zero
		{ 6, 0.75f, 5 }, // 4.5
		{ 6, 0.0f, 1 },
		{ 6, -2.0f, 1 },
		{ 72, 1e10f, 2147483647 },
		{ 14, std::numeric_limits<float>::quiet_NaN(), 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(pixel_size_for(c.pt, c.scale), c.px) << c.pt << " x " << c.scale;
	}
}

// ---- Failures -----------------------------------------------------------------------

// Fault injection: the spawned child's pid, and which call fails.
int g_spawned_pid = 0;
int g_fail_option = -1; // set-option number whose call fails

IoResult<PtySession> recording_spawn(const SpawnOptions &p_options) {
	IoResult<PtySession> session = spawn(p_options);
	if (session) {
		g_spawned_pid = session->get_pid();
	}
	return session;
}
FontSetResult failing_fonts() {
	return std::string("font Regular failed to parse");
}
CellMetricsResult zero_metrics(const FontSet &, int32_t) {
	return std::string("font produced zero cell size");
}
VtResult<TerminalHandle> failing_terminal(uint16_t, uint16_t, size_t) {
	return VtError{ GHOSTTY_OUT_OF_MEMORY, 0 };
}
GhosttyResult failing_resize(GhosttyTerminal, uint16_t, uint16_t, uint32_t, uint32_t) {
	return GHOSTTY_INVALID_VALUE;
}
GhosttyResult failing_set(GhosttyTerminal p_terminal, GhosttyTerminalOption p_option, const void *p_value) {
	if (static_cast<int>(p_option) == g_fail_option) {
		return GHOSTTY_OUT_OF_SPACE;
	}
	return ghostty_terminal_set(p_terminal, p_option, p_value);
}
GhosttyResult failing_mouse_encoder(const GhosttyAllocator *, GhosttyMouseEncoder *) {
	return GHOSTTY_OUT_OF_MEMORY;
}
VtResult<RenderStateHandle> failing_render_state() {
	return VtError{ GHOSTTY_OUT_OF_MEMORY, 0 };
}
VtResult<RowIteratorHandle> failing_row_iterator() {
	return VtError{ GHOSTTY_INVALID_VALUE, 0 };
}
VtResult<RowCellsHandle> failing_row_cells() {
	return VtError{ GHOSTTY_OUT_OF_MEMORY, 0 };
}

TEST_F(Startup, EachStepFailsWithItsPrefixAndReleasesWhatWasBuilt) {
	static InputObjectFactory failing_input = InputObjectFactory::library();
	failing_input.mouse_encoder_new = &failing_mouse_encoder;
	struct Case {
		const char *what;
		void (*break_it)(StartupOps &);
		int fail_option;
		const char *message;
		bool spawned;
	};
	const Case cases[] = {
		{ "font set", [](StartupOps &p_ops) { p_ops.font_set = &failing_fonts; }, -1, "font Regular failed to parse",
				false },
		{ "metrics", [](StartupOps &p_ops) { p_ops.metrics = &zero_metrics; }, -1, "font produced zero cell size",
				false },
		{ "terminal", [](StartupOps &p_ops) { p_ops.make_terminal = &failing_terminal; }, -1, "terminal: out of memory",
				true },
		{ "resize", [](StartupOps &p_ops) { p_ops.resize = &failing_resize; }, -1, "terminal resize: invalid value",
				true },
		{ "background", [](StartupOps &p_ops) { p_ops.set = &failing_set; }, GHOSTTY_TERMINAL_OPT_COLOR_BACKGROUND,
				"theme: out of space, 0 bytes required", true },
		{ "palette", [](StartupOps &p_ops) { p_ops.set = &failing_set; }, GHOSTTY_TERMINAL_OPT_COLOR_PALETTE,
				"theme: out of space, 0 bytes required", true },
		{ "user data", [](StartupOps &p_ops) { p_ops.set = &failing_set; }, GHOSTTY_TERMINAL_OPT_USERDATA,
				"effect: out of space, 0 bytes required", true },
		{ "bell", [](StartupOps &p_ops) { p_ops.set = &failing_set; }, GHOSTTY_TERMINAL_OPT_BELL,
				"effect: out of space, 0 bytes required", true },
		{ "input", [](StartupOps &p_ops) { p_ops.input = &failing_input; }, -1, "input: out of memory", true },
		{ "render state", [](StartupOps &p_ops) { p_ops.make_render_state = &failing_render_state; }, -1,
				"render: out of memory", true },
		{ "row iterator", [](StartupOps &p_ops) { p_ops.make_row_iterator = &failing_row_iterator; }, -1,
				"render: invalid value", true },
		{ "row cells", [](StartupOps &p_ops) { p_ops.make_row_cells = &failing_row_cells; }, -1,
				"render: out of memory", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StartupOps ops = fixed_metric_ops();
		ops.spawn = &recording_spawn;
		c.break_it(ops);
		g_fail_option = c.fail_option;
		g_spawned_pid = 0;
		const size_t items = engine.canvas_items().size();
		auto started = start_state(request_for(engine, shell), ops);
		ASSERT_FALSE(started);
		EXPECT_EQ(started.error(), c.message);
		EXPECT_EQ(g_spawned_pid != 0, c.spawned);
		if (g_spawned_pid != 0) {
			EXPECT_TRUE(process_ends(g_spawned_pid)) << "the started shell was not reaped";
		}
		// Canvas items are made last, after every step that can fail.
		EXPECT_EQ(engine.canvas_items().size(), items + 1); // the request's own Control
	}
	g_fail_option = -1;
}

TEST_F(Startup, ASpawnFailureCarriesThePtyPrefixAndTheSystemsMessage) {
	auto started = start_state(request_for(engine, scripts.path() + "/missing"), fixed_metric_ops());
	ASSERT_FALSE(started);
	EXPECT_THAT(started.error(), ::testing::StartsWith("pty: "));
	EXPECT_THAT(started.error(), ::testing::HasSubstr("missing"));
}

TEST_F(Startup, ReleasingAStateFreesItsItemsAndReapsItsShell) {
	auto started = start_state(request_for(engine, shell), fixed_metric_ops());
	ASSERT_TRUE(started) << started.error();
	const pid_t pid = (*started)->pty->get_pid();
	const uint64_t bg = (*started)->bg_item.id;
	const uint64_t text = (*started)->text_item.id;
	std::weak_ptr<const UniqueFd> fd = (*started)->writer.fd;
	std::weak_ptr<FontSet> fonts = (*started)->font_set;
	started->reset();
	EXPECT_TRUE(process_ends(pid));
	EXPECT_TRUE(engine.canvas_items().at(bg).freed);
	EXPECT_TRUE(engine.canvas_items().at(text).freed);
	EXPECT_TRUE(fd.expired());
	EXPECT_TRUE(fonts.expired());
}

} // namespace
} // namespace corvane_test
