// Result codes to error values and texts.

#include "vt/vt_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace corvane {
namespace {

// Each case checks both the free function and VtError::text, so the two must produce identical
// wording for every code.
TEST(VtErrorText, FollowsTheCodeTable) {
	struct Case {
		int code;
		// Only used in the out-of-space text; the other cases pass 0.
		size_t required;
		const char *text;
	};
	const Case cases[] = {
		{ GHOSTTY_OUT_OF_MEMORY, 0, "out of memory" },
		{ GHOSTTY_INVALID_VALUE, 0, "invalid value" },
		{ GHOSTTY_OUT_OF_SPACE, 128, "out of space, 128 bytes required" },
		{ GHOSTTY_OUT_OF_SPACE, 0, "out of space, 0 bytes required" },
		{ GHOSTTY_OUT_OF_SPACE, SIZE_MAX, "out of space, 18446744073709551615 bytes required" },
		// Every other non-zero code reads as an invalid value, "no value" too.
		{ GHOSTTY_NO_VALUE, 0, "invalid value" },
		{ -5, 0, "invalid value" },
		{ -7, 0, "invalid value" },
		{ 1, 0, "invalid value" },
		{ INT32_MIN, 0, "invalid value" },
	};
	// The code is streamed into each failure message, so a failing row can be told apart from the
	// others.
	for (const Case &c : cases) {
		EXPECT_EQ(vt_error_text(c.code, c.required), c.text) << "code " << c.code;
		EXPECT_EQ((VtError{ c.code, c.required }).text(), c.text) << "code " << c.code;
	}
}

// A size of 99 is passed with every failing code, to show that vt_status drops it unless the code
// is out of space. The cast -6 stands for a code that is in no enum.
TEST(VtStatus, SuccessIsOkAndEveryOtherCodeAnError) {
	EXPECT_TRUE(vt_status(GHOSTTY_SUCCESS).has_value());
	for (GhosttyResult code :
			{ GHOSTTY_OUT_OF_MEMORY, GHOSTTY_INVALID_VALUE, GHOSTTY_NO_VALUE, static_cast<GhosttyResult>(-6) }) {
		VtStatus status = vt_status(code, 99);
		ASSERT_FALSE(status.has_value());
		EXPECT_EQ(status.error().code, code);
		// Only out of space carries a size.
		EXPECT_EQ(status.error().required, 0u);
	}
}

// The size asked for is kept exactly and appears in the text, and the VtError equality compares
// both the code and the size.
TEST(VtStatus, OutOfSpaceKeepsTheSizeAskedFor) {
	VtStatus status = vt_status(GHOSTTY_OUT_OF_SPACE, 4096);
	ASSERT_FALSE(status.has_value());
	EXPECT_EQ(status.error(), (VtError{ GHOSTTY_OUT_OF_SPACE, 4096 }));
	EXPECT_EQ(status.error().text(), "out of space, 4096 bytes required");
}

// vt_answer maps success to an engaged optional, "no value" to a successful result holding an
// empty optional, and any other code to an error.
TEST(VtAnswer, NoValueIsAnAnswerNotAnError) {
	VtResult<std::optional<int>> present = vt_answer(GHOSTTY_SUCCESS, 7);
	ASSERT_TRUE(present.has_value());
	EXPECT_EQ(*present, std::optional<int>(7));

	VtResult<std::optional<int>> absent = vt_answer(GHOSTTY_NO_VALUE, 7);
	ASSERT_TRUE(absent.has_value());
	EXPECT_FALSE(absent->has_value());

	VtResult<std::optional<int>> failed = vt_answer(GHOSTTY_INVALID_VALUE, 7);
	ASSERT_FALSE(failed.has_value());
	EXPECT_EQ(failed.error().text(), "invalid value");
}

} // namespace
} // namespace corvane
