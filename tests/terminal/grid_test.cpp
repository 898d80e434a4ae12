// The grid that fits a control, and the whole-pixel cell sizes.

#include "terminal/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

TEST(GridFor, FitsTheControlInsideTheMargins) {
	struct Case {
		float width, height, cell_width, cell_height;
		GridSize expected;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Case cases[] = {
		{ 808, 408, 8, 16, { 100, 25 } },
		{ 807.9f, 407.9f, 8, 16, { 99, 24 } },
		{ 8, 408, 8, 16, { 1, 25 } }, // only the margins: one column
		{ 3, 2, 8, 16, { 1, 1 } }, // narrower than the margins
		{ 0, 0, 8, 16, { 1, 1 } },
		{ 16, 32, 8, 16, { 1, 1 } }, // one cell plus margins
		{ 24, 40, 8, 16, { 2, 2 } },
		{ 908, 548, 9, 18, { 100, 30 } },
		{ 1e9f, 1e9f, 8, 16, { 65535, 65535 } }, // saturates
		{ 8, 8, 0, 0, { 1, 1 } }, // 0 / 0
		{ nan, 100, 8, 16, { 1, 5 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(
				testing::Message() << c.width << " x " << c.height << " / " << c.cell_width << " x " << c.cell_height);
		EXPECT_EQ(grid_for(c.width, c.height, c.cell_width, c.cell_height), c.expected);
	}
}

TEST(CellPixels, SixteenBitClampsAndThirtyTwoBitSaturates) {
	struct Case {
		float value;
		uint16_t u16;
		uint32_t u32;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{ 9.0f, 9, 9 },
		{ 9.99f, 9, 9 },
		{ 0.5f, 0, 0 },
		{ -3.0f, 0, 0 },
		{ nan, 0, 0 },
		{ 65535.0f, 65535, 65535 },
		{ 70000.0f, 65535, 70000 },
		{ 4294967040.0f, 65535, 4294967040u }, // the largest float below 2^32
		{ 4294967296.0f, 65535, 4294967295u },
		{ inf, 65535, 4294967295u },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(cell_px_u16(c.value), c.u16);
		EXPECT_EQ(cell_px_u32(c.value), c.u32);
	}
}

} // namespace
} // namespace corvane
