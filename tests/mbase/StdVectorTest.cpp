// StdVector: exact growth by reserve, geometric growth by resize, fill on growth, the 'X' marking of a dropped tail,
// and the guards.
#include "pelox/stdvector"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

template <typename T>
class StdVectorProbe : public StdVector<T> {
public:
    using StdVector<T>::StdVector;
    int capacity() const { return this->_capacity; }
    const T* array() const { return this->_data; }
};

TEST(StdVectorTest, DefaultIsEmptyWithoutArray)
{
    StdVectorProbe<int32_t> v;
    EXPECT_EQ(0, v.size());
    EXPECT_EQ(0, v.capacity());
    EXPECT_EQ(nullptr, v.array());
}

TEST(StdVectorTest, SizedConstructorZeroFills)
{
    StdVectorProbe<int32_t> v(4);
    EXPECT_EQ(4, v.size());
    EXPECT_EQ(4, v.capacity());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(0, v[i]);
}

TEST(StdVectorTest, ResizeFillsThenMarksTheDroppedTail)
{
    StdVectorProbe<int32_t> v;
    v.resize(3, 7);
    ASSERT_EQ(3, v.size());
    EXPECT_EQ(8, v.capacity());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(7, v[i]);
    v.resize(1, 0);
    EXPECT_EQ(1, v.size());
    EXPECT_EQ(7, v[0]);
    // The array is kept; every byte of the two dropped elements reads 'X'.
    EXPECT_EQ(8, v.capacity());
    const auto* bytes = reinterpret_cast<const unsigned char*>(v.array() + 1);
    for (size_t i = 0; i < 2 * sizeof(int32_t); i++)
        EXPECT_EQ(0x58, bytes[i]) << i;
    // Growing again within the capacity keeps the array and fills the new elements.
    const int32_t* before = v.array();
    v.resize(2, 9);
    EXPECT_EQ(before, v.array());
    EXPECT_EQ(9, v[1]);
}

// The fill may be one of the vector's own elements, whose array the growth replaces.
TEST(StdVectorTest, GrowingFillsWithAnElementOfTheVectorItself)
{
    StdVectorProbe<int32_t> v;
    v.resize(2, 4);
    v[1] = 6;
    v.resize(3, v[1]);
    v.resize(5, v[0]);
    const int32_t expected[] = {4, 6, 6, 4, 4};
    ASSERT_EQ(5, v.size());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(expected[i], v[i]) << i;
}

// A full array grows to (capacity + 4) x 2, or straight to a larger size asked for.
TEST(StdVectorTest, ResizeGrowsAFullArrayGeometrically)
{
    StdVectorProbe<int32_t> v;
    const int steps[] = {8, 24, 56, 120, 248};
    int step = 0;
    for (int i = 0; i < 248; i++) {
        v.resize(i + 1, i);
        if (i + 1 > steps[step])
            step++;
        ASSERT_EQ(steps[step], v.capacity()) << i;
    }
    for (int i = 0; i < 248; i++)
        ASSERT_EQ(i, v[i]);
    v.resize(1000, 0);
    EXPECT_EQ(1000, v.capacity());
}

// Growing one element at a time moves the elements into a new array only a logarithmic number of times.
TEST(StdVectorTest, AppendingOneAtATimeCopiesTheArrayRarely)
{
    StdVectorProbe<int32_t> v;
    const int32_t* array = nullptr;
    int copies = 0;
    for (int i = 0; i < 100000; i++) {
        v.resize(v.size() + 1, i);
        if (v.array() != array) {
            array = v.array();
            copies++;
        }
    }
    EXPECT_LE(copies, 16);
    EXPECT_EQ(99999, v[99999]);
}

TEST(StdVectorTest, ReserveGrowsToExactlyTheCapacityAsked)
{
    StdVectorProbe<uint8_t> v;
    v.resize(2, 'a');
    v.reserve(10);
    EXPECT_EQ(10, v.capacity());
    EXPECT_EQ(2, v.size());
    EXPECT_EQ('a', v[1]);
    const uint8_t* before = v.array();
    v.reserve(5); // smaller than the capacity: unchanged
    EXPECT_EQ(before, v.array());
    EXPECT_EQ(10, v.capacity());
    v.reserve(10); // equal: a fresh array all the same
    EXPECT_EQ(10, v.capacity());
    EXPECT_EQ('a', v[0]);
    EXPECT_EQ('a', v[1]);
}

TEST(StdVectorTest, HoldsPointers)
{
    int a = 1, b = 2;
    StdVectorProbe<int*> v;
    v.resize(2, &a);
    v[1] = &b;
    const StdVector<int*>& view = v;
    EXPECT_EQ(&a, view[0]);
    EXPECT_EQ(&b, view[1]);
}

TEST(StdVectorTest, ClearReleasesEverything)
{
    StdVectorProbe<int32_t> v(8);
    v.clear();
    EXPECT_EQ(0, v.size());
    EXPECT_EQ(0, v.capacity());
    EXPECT_EQ(nullptr, v.array());
    v.resize(1, 5);
    EXPECT_EQ(5, v[0]);
}

using StdVectorDeathTest = ::testing::Test;

TEST(StdVectorDeathTest, ReserveBelowSizeFails)
{
    StdVector<int32_t> v(3);
    EXPECT_DEATH(v.reserve(2), "cap >= _size");
}

TEST(StdVectorDeathTest, AccessOutsideTheElementsFails)
{
    StdVector<int32_t> v(2);
    const StdVector<int32_t>& view = v;
    EXPECT_DEATH(v[2], "pos < _size");
    EXPECT_DEATH(view[2], "pos < _size");
    // The negative side is guarded too, so nothing before the array is read.
    EXPECT_DEATH(v[-1], "pos < _size");
    EXPECT_DEATH(v.resize(-1, 0), "n >= 0");
}

} // namespace
