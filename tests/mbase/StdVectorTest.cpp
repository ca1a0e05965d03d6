// The vector template for plain values and strings: growth steps, checked access, and freed slots overwritten.
#include <gtest/gtest.h>

#include <cstring>

#include "RuntimeTestSupport.h"
#include "mbase/DebugLog.h"
#include "mbase/StdVector.h"
#include "mbase/String.h"

namespace {

class StdVectorTest : public RuntimeTest {};

bool scrubbed(const void* slot, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(slot);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0x58)
            return false;
    return true;
}

TEST_F(StdVectorTest, AppendingToAFullVectorGrowsToCapacityPlusFourTimesTwo)
{
    StdVector<int> v;
    const int expected[] = {8, 8, 8, 8, 8, 8, 8, 8, 24, 24};
    for (int i = 0; i < 10; ++i) {
        v.push_back(i * 3);
        EXPECT_EQ(expected[i], v.capacity()) << i;
    }
    EXPECT_EQ(10, v.size());
    EXPECT_EQ(27, v.at(9));
    EXPECT_EQ(27, v.back());
}

TEST_F(StdVectorTest, ConstructionGivesZeroElements)
{
    StdVector<double> v(5);
    EXPECT_EQ(5, v.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0.0, v.at(i));
}

TEST_F(StdVectorTest, ReserveMovesIntoANewArrayOfTheCapacityAsked)
{
    StdVector<String> v;
    v.push_back(String(u"alpha"));
    v.push_back(String(u"beta"));
    const String* before = v.data();
    v.reserve(v.capacity());
    EXPECT_NE(before, v.data());
    v.reserve(40);
    EXPECT_EQ(40, v.capacity());
    EXPECT_TRUE(v.at(1).equals(u"beta"));
    // A smaller capacity than now (but not below the size) keeps the array.
    const String* kept = v.data();
    v.reserve(3);
    EXPECT_EQ(kept, v.data());
    EXPECT_EQ(40, v.capacity());
}

TEST_F(StdVectorTest, ShrinkingOverwritesTheDroppedTail)
{
    StdVector<int> v;
    v.resize(6, 7);
    EXPECT_EQ(6, v.size());
    EXPECT_EQ(7, v.at(5));
    v.resize(2, 0);
    EXPECT_EQ(2, v.size());
    EXPECT_EQ(7, v.at(1));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(scrubbed(v.data() + i, sizeof(int))) << i;
}

TEST_F(StdVectorTest, RemovingShiftsDownAndOverwritesTheLastSlot)
{
    StdVector<String> v;
    for (const char16_t* s : {u"a", u"b", u"c", u"d"})
        v.push_back(String(s));
    v.removeAt(1);
    ASSERT_EQ(3, v.size());
    EXPECT_TRUE(v.at(0).equals(u"a"));
    EXPECT_TRUE(v.at(1).equals(u"c"));
    EXPECT_TRUE(v.at(2).equals(u"d"));
    EXPECT_TRUE(scrubbed(v.data() + 3, sizeof(String)));
}

TEST_F(StdVectorTest, ClearFreesTheArray)
{
    StdVector<String> v;
    v.push_back(String(u"x"));
    v.clear();
    EXPECT_EQ(0, v.size());
    EXPECT_EQ(0, v.capacity());
    EXPECT_EQ(nullptr, v.data());
    // An element appended from the vector itself survives the move to a larger array.
    v.push_back(String(u"first"));
    for (int i = 0; i < 20; ++i)
        v.push_back(v.at(0));
    EXPECT_TRUE(v.at(20).equals(u"first"));
}

TEST_F(StdVectorTest, AccessOutsideTheElementsFailsItsAssertion)
{
    StdVector<int> v;
    v.push_back(1);
    EXPECT_EXIT(
        {
            new DebugLog;
            v.at(1);
        },
        ::testing::ExitedWithCode(3), "assertion failed: pos < _size\n");
    StdVector<int> empty;
    EXPECT_EXIT(
        {
            new DebugLog;
            empty.back();
        },
        ::testing::ExitedWithCode(3), "assertion failed: _size > 0\n");
    EXPECT_EXIT(
        {
            new DebugLog;
            v.reserve(0);
        },
        ::testing::ExitedWithCode(3), "assertion failed: cap >= _size\n");
}

} // namespace
