// The free lists under both pool heaps: which free block a request gets, against a model that keeps every free
// block on plain lists in the order they were freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mbase/ByteMemoryManager.h"
#include "mbase/MemoryManager.h"

namespace {

// A free block as the model knows it: where it starts and its size.
struct Free {
    char* at;
    intptr_t size;
};

// The block a request of size bytes is given, by the rules of the lists: a free block of exactly the size, else the
// smallest size below LARGE_BLOCK that leaves a rest of smallestRest (newest first in each size), else the large
// blocks newest first: the first that is exactly the size or leaves the rest, where firstThatFits; otherwise the
// first of at least the size, when it fits. An index into frees (newest last), or -1 for a new chunk.
int modelPick(const std::vector<Free>& frees, intptr_t size, intptr_t smallestRest, bool firstThatFits) {
    auto newestOfSize = [&](intptr_t s) {
        for (int i = static_cast<int>(frees.size()) - 1; i >= 0; --i)
            if (frees[static_cast<size_t>(i)].size == s) return i;
        return -1;
    };
    if (size < BlockHeap::LARGE_BLOCK) {
        int exact = newestOfSize(size);
        if (exact >= 0) return exact;
        for (intptr_t s = size + smallestRest; s < BlockHeap::LARGE_BLOCK; s += BlockHeap::GRANULE) {
            int i = newestOfSize(s);
            if (i >= 0) return i;
        }
    }
    for (int i = static_cast<int>(frees.size()) - 1; i >= 0; --i) {
        intptr_t have = frees[static_cast<size_t>(i)].size;
        if (have < BlockHeap::LARGE_BLOCK) continue;
        bool fits = have == size || have >= size + smallestRest;
        if (fits) return i;
        if (!firstThatFits && have > size) return -1;
    }
    return -1;
}

// Both heaps through one face: the header before the data, the bytes a request takes, the rest a split must
// leave and the chunk a request that finds no block gets.
struct HeapCase {
    const char* name;
    bool firstThatFits;
};

class BlockHeapPick : public ::testing::TestWithParam<HeapCase> {};

TEST_P(BlockHeapPick, RequestsGetTheBlockTheListsOrderNames) {
    constexpr intptr_t CHUNK = 1 << 16;
    constexpr int SLOTS = 96;
    const bool bytes = GetParam().firstThatFits;
    MemoryManager pool(CHUNK);
    ByteMemoryManager byteHeap(CHUNK);
    const intptr_t header = bytes ? ByteMemoryManager::HEADER : MemoryManager::HEADER;
    const intptr_t smallestRest =
        bytes ? ByteMemoryManager::HEADER + ByteMemoryManager::FREE_PART : MemoryManager::SMALLEST_BLOCK;
    auto blockSize = [&](intptr_t request) {
        return bytes ? ByteMemoryManager::blockSizeFor(request) : MemoryManager::blockBytes(1, request);
    };
    auto alloc = [&](intptr_t request) {
        return static_cast<char*>(bytes ? byteHeap.alloc(request) : pool.alloc(1, request, nullptr));
    };
    auto release = [&](char* data) {
        if (bytes)
            byteHeap.free(data);
        else
            pool.free(data);
    };

    std::vector<Free> frees;
    char* live[SLOTS] = {};
    intptr_t liveSize[SLOTS] = {};
    std::mt19937 rng(5);
    int fromLists = 0, largeReuses = 0;
    for (int step = 0; step < 6000; ++step) {
        int slot = static_cast<int>(rng() % SLOTS);
        if (live[slot]) {
            release(live[slot]);
            frees.push_back(Free{live[slot] - header, liveSize[slot]});
            live[slot] = nullptr;
            continue;
        }
        // Requests from a few words to several large bins, some of them sizes that were freed before.
        intptr_t request = rng() % 4 == 0 ? 4000 + static_cast<intptr_t>(rng() % 40000) : 8 + rng() % 3000;
        if (rng() % 3 == 0 && !frees.empty()) request = frees[rng() % frees.size()].size - header;
        intptr_t size = blockSize(request);
        int pick = modelPick(frees, size, smallestRest, bytes);
        char* got = alloc(request) - header;
        if (pick >= 0) {
            Free taken = frees[static_cast<size_t>(pick)];
            ASSERT_EQ(static_cast<void*>(taken.at), static_cast<void*>(got))
                << "step " << step << ": a block of " << size << " bytes";
            frees.erase(frees.begin() + pick);
            ++fromLists;
            largeReuses += taken.size >= BlockHeap::LARGE_BLOCK;
            if (taken.size != size) frees.push_back(Free{taken.at + size, taken.size - size});
        } else {
            for (const Free& f : frees) ASSERT_NE(static_cast<void*>(f.at), static_cast<void*>(got)) << "step " << step;
            intptr_t chunk = bytes ? (size + smallestRest > CHUNK ? size : CHUNK)
                                   : (size + smallestRest > CHUNK ? size + smallestRest : CHUNK);
            if (chunk != size) frees.push_back(Free{got + size, chunk - size});
        }
        live[slot] = got + header;
        liveSize[slot] = size;
    }
    // The run took blocks from the lists often, large ones among them.
    EXPECT_GT(fromLists, 1000);
    EXPECT_GT(largeReuses, 100);
    for (char* p : live)
        if (p) release(p);
}

INSTANTIATE_TEST_SUITE_P(Heaps, BlockHeapPick,
                         ::testing::Values(HeapCase{"MemoryManager", false}, HeapCase{"ByteMemoryManager", true}),
                         [](const ::testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.name); });

}  // namespace
