// The heap that orders the object store's staged changes: ascending keys, and among equal keys the order of a
// binary heap whose sifting prefers the left child.
#include "mapengine/EntryHeap.h"

#include <gtest/gtest.h>

#include <deque>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

StagedEntry entryOf(int64_t sortKey, int id) {
    return StagedEntry(sortKey, nullptr, 0, nullptr, id, 0, 0);
}

// The ids in the order the heap hands the entries out.
std::string popOrder(EntryHeap& heap) {
    std::string ids;
    while (StagedEntry* e = heap.pop())
        ids += std::to_string(e->id) + " ";
    return ids;
}

// Worked by hand on the array: each pop moves the last item to the top and sifts it down only past smaller
// children, so equal keys leave in an order of their own.
TEST(EntryHeapTest, EqualKeysLeaveInTheHeapsOwnOrder) {
    struct Row {
        const char* name;
        std::vector<int64_t> keys;
        std::string order;
    };
    const Row rows[] = {
        {"all equal", {5, 5, 5, 5, 5}, "1 5 4 3 2 "},
        {"two groups", {2, 1, 2, 1, 2, 1}, "2 4 6 1 5 3 "},
        {"one", {7}, "1 "},
        // Heaps deep enough for pops that go down two levels a step.
        {"eight equal", {5, 5, 5, 5, 5, 5, 5, 5}, "1 8 7 6 5 4 3 2 "},
        {"three groups", {3, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 2}, "2 5 8 11 10 4 7 12 9 6 3 1 "},
        {"two groups, fifteen", {2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 2, 1}, "3 9 6 12 15 11 10 4 8 13 14 5 2 1 7 "},
    };
    for (const Row& row : rows) {
        std::deque<StagedEntry> entries;
        EntryHeap heap(2);
        for (size_t i = 0; i < row.keys.size(); ++i) {
            entries.push_back(entryOf(row.keys[i], static_cast<int>(i) + 1));
            heap.push(&entries.back());
        }
        EXPECT_EQ(popOrder(heap), row.order) << row.name;
        EXPECT_EQ(heap.pop(), nullptr) << row.name;
    }
}

TEST(EntryHeapTest, ManyKeysWithRepeatsLeaveInAscendingOrder) {
    std::mt19937 random(5);
    std::deque<StagedEntry> entries;
    EntryHeap heap(1);
    for (int i = 0; i < 5000; ++i) {
        entries.push_back(entryOf(static_cast<int64_t>(random() % 300) << 33, i));
        heap.push(&entries.back());
    }
    int64_t previous = INT64_MIN;
    int count = 0;
    while (StagedEntry* e = heap.pop()) {
        EXPECT_LE(previous, e->sortKey);
        previous = e->sortKey;
        ++count;
    }
    EXPECT_EQ(count, 5000);
}

} // namespace
