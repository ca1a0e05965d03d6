// The int min-heap: ascending pops whatever the push order, growth past the first capacity, -1 when empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mapengine/IntHeap.h"

TEST(IntHeap, PopsInAscendingOrderAndGrows) {
    std::mt19937 random(3);
    std::vector<int> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(static_cast<int>(random() % 500));  // with repeats
    IntHeap heap(4);
    for (int v : values)
        heap.push(v);
    EXPECT_EQ(heap.size(), 1000);
    std::sort(values.begin(), values.end());
    std::vector<int> popped;
    while (heap.size() > 0)
        popped.push_back(heap.pop());
    EXPECT_EQ(popped, values);
}

TEST(IntHeap, AnEmptyHeapPopsMinusOne) {
    IntHeap heap(0);
    EXPECT_EQ(heap.pop(), -1);
    heap.push(7);
    heap.push(-3);
    EXPECT_EQ(heap.pop(), -3);
    EXPECT_EQ(heap.pop(), 7);
    EXPECT_EQ(heap.pop(), -1);
}
