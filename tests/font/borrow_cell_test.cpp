// The borrow guard of the font set's lists and caches: shared uses together, one exclusive
// use alone, and a conflicting use stops the program instead of corrupting the value.
#include <gtest/gtest.h>

#include <vector>

#include "font/borrow_cell.h"

namespace corvane {
namespace {

TEST(BorrowCell, SharedUsesOverlapAndExclusiveUsesFollowEachOther) {
	BorrowCell<std::vector<int>> cell;
	{
		auto writer = cell.exclusive();
		writer->push_back(1);
	}
	{
		auto first = cell.shared();
		auto second = cell.shared();
		EXPECT_EQ(first->size(), 1u);
		EXPECT_EQ(&*first, &*second);
	}
	auto writer = cell.exclusive();
	writer->push_back(2);
	EXPECT_EQ(writer->size(), 2u);
}

using BorrowCellDeathTest = ::testing::Test;

TEST(BorrowCellDeathTest, ConflictingUsesAbort) {
	EXPECT_DEATH(
			{
				BorrowCell<int> cell;
				auto writer = cell.exclusive();
				auto again = cell.exclusive();
			},
			"exclusive use during another use");
	EXPECT_DEATH(
			{
				BorrowCell<int> cell;
				auto reader = cell.shared();
				auto writer = cell.exclusive();
			},
			"exclusive use during another use");
	EXPECT_DEATH(
			{
				BorrowCell<int> cell;
				auto writer = cell.exclusive();
				auto reader = cell.shared();
			},
			"shared use during an exclusive use");
}

} // namespace
} // namespace corvane
