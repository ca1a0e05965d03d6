// The integer square-root table: exact floors at and around every square, built and released on request.
#include <gtest/gtest.h>

#include "mawt/IntegerSqrtTable.h"

TEST(IntegerSqrtTable, HoldsTheFloorOfEachRoot) {
    ASSERT_EQ(IntegerSqrtTable::get(), nullptr);
    const int* t = IntegerSqrtTable::create();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(IntegerSqrtTable::create(), t);
    for (int r = 0; r <= 441; r++) {
        int square = r * r;
        if (square >= IntegerSqrtTable::SIZE) break;
        ASSERT_EQ(t[square], r);
        if (square > 0) {
            ASSERT_EQ(t[square - 1], r - 1);
        }
    }
    EXPECT_EQ(t[IntegerSqrtTable::SIZE - 1], 441);  // 3 x 255 x 255 = 195075
    IntegerSqrtTable::release();
    EXPECT_EQ(IntegerSqrtTable::get(), nullptr);
}
