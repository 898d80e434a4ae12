// Owning handles free their object exactly once, whatever happens to them.

#include "vt/vt_handle.h"

#include <gtest/gtest.h>

#include <map>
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

TEST(VtMakers, TerminalKeepsTheScrollbackLimit) {
	auto made = make_terminal(80, 24, 5000);
	ASSERT_TRUE(made);
	size_t limit = 0;
	ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_LINES, &limit), GHOSTTY_SUCCESS);
	EXPECT_EQ(limit, 5000u);
	size_t bytes = 1;
	// No value: no byte limit.
	EXPECT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES, &bytes), GHOSTTY_NO_VALUE);
}

TEST(VtMakers, TheScrollbackHoldsAsManyLinesAsTheLimitSays) {
	// Lines beyond the limit go, a page at a time; no other limit cuts them earlier. The
	// library counts the 40 rows of the active area in the limit.
	for (size_t limit : { size_t(1000), size_t(10000) }) {
		SCOPED_TRACE(limit);
		auto made = make_terminal(140, 40, limit);
		ASSERT_TRUE(made);
		const std::string line = std::string(100, 'x') + "\r\n";
		for (size_t i = 0; i < limit + 2000; ++i) {
			ghostty_terminal_vt_write(made->get(), reinterpret_cast<const uint8_t *>(line.data()), line.size());
		}
		size_t rows = 0;
		ASSERT_EQ(ghostty_terminal_get(made->get(), GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS, &rows), GHOSTTY_SUCCESS);
		EXPECT_GE(rows + 40, limit);
		EXPECT_LT(rows, limit + 2000);
	}
}

} // namespace
} // namespace corvane
