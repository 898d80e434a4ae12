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
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		// Normal controls.
		{ 808, 408, 8, 16, { 100, 25 } },
		{ 807.9f, 407.9f, 8, 16, { 99, 24 } },
		{ 908, 548, 9, 18, { 100, 30 } },
		{ 24, 56, 8, 16, { 2, 3 } },
		{ 8 + 35 * 9, 8 + 20 * 20, 9, 20, { 35, 20 } },
		// Tiny controls get the smallest grid the emulator survives: one column, two rows.
		{ 8, 408, 8, 16, { 1, 25 } }, // only the margins: one column
		{ 808, 40, 8, 16, { 100, 2 } }, // room for two rows
		{ 808, 39.9f, 8, 16, { 100, 2 } }, // room for one row
		{ 808, 8, 8, 16, { 100, 2 } }, // only the margins
		{ 10, 10, 9, 20, { 1, 2 } }, // a collapsed dock
		{ 16, 32, 8, 16, { 1, 2 } }, // one cell plus margins
		{ 3, 2, 8, 16, { 1, 2 } }, // narrower than the margins
		{ 0, 0, 8, 16, { 1, 2 } },
		{ -50, -50, 8, 16, { 1, 2 } },
		{ 8, 8, 0, 0, { 1, 2 } }, // 0 / 0
		{ nan, 100, 8, 16, { 1, 5 } },
		{ 100, nan, 8, 16, { 11, 2 } },
		// Huge controls get at most 1024 columns and 512 rows.
		{ 8 + 1024 * 8, 8 + 512 * 16, 8, 16, { 1024, 512 } },
		{ 8 + 1023 * 8, 8 + 511 * 16, 8, 16, { 1023, 511 } },
		{ 8 + 1025 * 8, 8 + 513 * 16, 8, 16, { 1024, 512 } },
		{ 524280, 408, 8, 16, { 1024, 25 } }, // would be 65535 columns
		{ 808, 1048584, 8, 16, { 100, 512 } }, // would be 65535 rows
		{ 1e9f, 1e9f, 8, 16, { 1024, 512 } },
		{ inf, inf, 8, 16, { 1024, 512 } },
		{ 808, 408, 0.001f, 0.001f, { 1024, 512 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(
				testing::Message() << c.width << " x " << c.height << " / " << c.cell_width << " x " << c.cell_height);
		const GridSize grid = grid_for(c.width, c.height, c.cell_width, c.cell_height);
		EXPECT_EQ(grid.cols, c.expected.cols);
		EXPECT_EQ(grid.rows, c.expected.rows);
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
