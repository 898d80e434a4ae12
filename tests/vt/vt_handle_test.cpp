// Owning handles free their object exactly once, whatever happens to them.

#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace corvane {
namespace {

struct FakeImpl {};
using FakeObject = FakeImpl *;

std::map<FakeObject, int> &frees() {
	static std::map<FakeObject, int> counts;
	return counts;
}

void count_free(FakeObject p_object) {
	++frees()[p_object];
}

class VtHandleTest : public ::testing::Test {
protected:
	void SetUp() override { frees().clear(); }
	FakeImpl first;
	FakeImpl second;
};

TEST_F(VtHandleTest, FreesOnceWhenDestroyed) {
	{
		VtHandle<FakeObject> handle(&first, count_free);
		EXPECT_EQ(handle.get(), &first);
		EXPECT_TRUE(handle);
	}
	EXPECT_EQ(frees()[&first], 1);
}

TEST_F(VtHandleTest, MoveHandsOverOwnership) {
	{
		VtHandle<FakeObject> from(&first, count_free);
		VtHandle<FakeObject> to(std::move(from));
		EXPECT_FALSE(from);
		EXPECT_EQ(to.get(), &first);
		VtHandle<FakeObject> assigned;
		assigned = std::move(to);
		EXPECT_EQ(assigned.get(), &first);
		EXPECT_EQ(frees()[&first], 0);
	}
	EXPECT_EQ(frees()[&first], 1);
}

TEST_F(VtHandleTest, AssigningOverAHandleFreesItsOldObject) {
	VtHandle<FakeObject> kept(&first, count_free);
	kept = VtHandle<FakeObject>(&second, count_free);
	EXPECT_EQ(frees()[&first], 1);
	EXPECT_EQ(frees()[&second], 0);
	kept.reset();
	kept.reset();
	EXPECT_EQ(frees()[&second], 1);
}

TEST_F(VtHandleTest, ReleasedObjectIsNotFreed) {
	{
		VtHandle<FakeObject> handle(&first, count_free);
		EXPECT_EQ(handle.release(), &first);
	}
	EXPECT_EQ(frees()[&first], 0);
}

TEST_F(VtHandleTest, AdoptTakesTheErrorOfAFailedCreation) {
	auto failed = adopt_vt_handle<FakeObject>(GHOSTTY_OUT_OF_MEMORY, nullptr, count_free);
	ASSERT_FALSE(failed);
	EXPECT_EQ(failed.error().text(), "out of memory");
	// An object handed back together with an error is still freed.
	auto odd = adopt_vt_handle<FakeObject>(GHOSTTY_INVALID_VALUE, &first, count_free);
	ASSERT_FALSE(odd);
	EXPECT_EQ(odd.error().text(), "invalid value");
	EXPECT_EQ(frees()[&first], 1);
}

TEST_F(VtHandleTest, AdoptCountsANullObjectAsOutOfMemory) {
	auto made = adopt_vt_handle<FakeObject>(GHOSTTY_SUCCESS, nullptr, count_free);
	ASSERT_FALSE(made);
	EXPECT_EQ(made.error().code, GHOSTTY_OUT_OF_MEMORY);
}

TEST(VtMakers, EveryLibraryObjectCanBeMadeAndFreed) {
	EXPECT_TRUE(make_render_state());
	EXPECT_TRUE(make_row_iterator());
	EXPECT_TRUE(make_row_cells());
	EXPECT_TRUE(make_key_event());
	EXPECT_TRUE(make_key_encoder());
	EXPECT_TRUE(make_mouse_event());
	EXPECT_TRUE(make_mouse_encoder());
	EXPECT_TRUE(make_selection_gesture());
	for (GhosttySelectionGestureEventType kind :
			{ GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE,
					GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK }) {
		EXPECT_TRUE(make_selection_request(kind)) << kind;
	}
}

TEST(VtMakers, AnUnknownRequestKindIsAnInvalidValue) {
	auto made = make_selection_request(static_cast<GhosttySelectionGestureEventType>(99));
	ASSERT_FALSE(made);
	EXPECT_EQ(made.error().code, GHOSTTY_INVALID_VALUE);
}

TEST(VtMakers, ATerminalOfZeroColumnsIsRefused) {
	auto made = make_terminal(0, 24, 100);
	ASSERT_FALSE(made);
	EXPECT_EQ(made.error().text(), "invalid value");
}

TEST(VtMakers, TheScrollbackIsBoundedInBytesWorkedOutFromTheLines) {
	auto made = make_terminal(80, 24, 5000);
	ASSERT_TRUE(made);
	size_t bytes = 0;
	ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES, &bytes), GHOSTTY_SUCCESS);
	EXPECT_EQ(bytes, scrollback_bytes_for(5000, 80, 24));
	// The line limit, which prunes row by row, stays unset.
	size_t lines = 1;
	const GhosttyResult asked = ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_LINES, &lines);
	EXPECT_TRUE(asked == GHOSTTY_NO_VALUE || (asked == GHOSTTY_SUCCESS && lines == 0)) << asked << " " << lines;
}

// One line of output of a kind, at most p_cols cells wide so that it takes one row.
std::string output_line(const std::string &p_kind, uint16_t p_cols, uint32_t p_seed) {
	std::string line;
	const size_t width = std::min<size_t>(p_cols, 40 + p_seed % 150);
	for (size_t i = 0; i < width; ++i) {
		if (p_kind == "colours" && i % 5 == 0) {
			line += "\x1b[" + std::to_string(30 + (p_seed + i) % 8) + (i % 2 ? ";1m" : "m");
		}
		if (p_kind == "truecolour" && i % 4 == 0) {
			line += "\x1b[38;2;" + std::to_string((p_seed + i) % 256) + ";" + std::to_string((p_seed * 3 + i) % 256) +
					";" + std::to_string(i % 256) + "m";
		}
		line += static_cast<char>('!' + (p_seed + i * 7) % 94);
	}
	return line + "\x1b[0m\r\n";
}

TEST(VtMakers, TheScrollbackKeepsAtLeastTheLinesAskedForAtEveryWidth) {
	// Output well beyond the limit, so that pruning has run many times. Plain text, the
	// 16 colours of ordinary coloured output, and a truecolour change every fourth cell
	// (many distinct styles, the densest kind the limit is worked out for).
	struct Case {
		uint16_t cols;
		size_t lines;
		std::string kind;
	};
	const Case cases[] = {
		{ 10, 1000, "plain" },
		{ 80, 1000, "plain" },
		{ 200, 1000, "plain" },
		{ 200, 10000, "plain" },
		{ 400, 1000, "plain" },
		{ 80, 1000, "colours" },
		{ 200, 3000, "colours" },
		{ 80, 1000, "truecolour" },
		{ 200, 1000, "truecolour" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.cols) + " columns, " + std::to_string(c.lines) + " lines, " + c.kind);
		auto made = make_terminal(c.cols, 40, c.lines);
		ASSERT_TRUE(made);
		std::string chunk;
		for (uint32_t i = 0; i < 3 * c.lines + 2000; ++i) {
			chunk += output_line(c.kind, c.cols, i * 2654435761u);
			if (chunk.size() > 65536) {
				ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
				chunk.clear();
			}
		}
		ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
		size_t rows = 0;
		ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS, &rows), GHOSTTY_SUCCESS);
		EXPECT_GE(rows, c.lines);
		// Bounded all the same: not everything was kept.
		EXPECT_LT(rows, 3 * c.lines + 2000);
	}
}

TEST(VtMakers, TheLimitFollowsTheWidthAfterAResize) {
	// Made narrow, then widened: the lines must still be kept at the new width.
	auto made = make_terminal(20, 40, 1000);
	ASSERT_TRUE(made);
	ASSERT_EQ(ghostty_terminal_resize(made->get(), 300, 40, 9, 20), GHOSTTY_SUCCESS);
	ASSERT_TRUE(limit_scrollback(made->get(), 1000, 300, 40));
	size_t bytes = 0;
	ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES, &bytes), GHOSTTY_SUCCESS);
	EXPECT_EQ(bytes, scrollback_bytes_for(1000, 300, 40));
	std::string chunk;
	for (uint32_t i = 0; i < 5000; ++i) {
		chunk += output_line("plain", 300, i * 2654435761u);
	}
	ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
	size_t rows = 0;
	ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS, &rows), GHOSTTY_SUCCESS);
	EXPECT_GE(rows, 1000u);
}

TEST(VtMakers, NoLinesMeansNoScrollback) {
	auto made = make_terminal(80, 24, 0);
	ASSERT_TRUE(made);
	const std::string line = std::string(60, 'x') + "\r\n";
	for (int i = 0; i < 500; ++i) {
		ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(line.data()), line.size());
	}
	size_t rows = 1;
	ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS, &rows), GHOSTTY_SUCCESS);
	// The library keeps the page that holds the active area, no more.
	EXPECT_LT(rows, 500u);
}

} // namespace
} // namespace corvane
