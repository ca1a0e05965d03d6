// The byte heap of the map store: 64-bit block sizes, reuse, splitting, swap and a random run against a model.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mbase/ByteMemoryManager.h"

namespace {

// 64-bit figures: an 8-byte header word and at least two 8-byte links' room, so no block is below 24 bytes.
TEST(ByteMemoryManagerTest, BlockSizes) {
    struct Row {
        intptr_t request;
        intptr_t block;
    };
    const Row rows[] = {{1, 24}, {9, 24}, {16, 24}, {17, 32}, {100, 112}, {4088, 4096}};
    for (const Row& r : rows) {
        ByteMemoryManager bm(8192);
        void* p = bm.alloc(r.request);
        intptr_t freeBytes;
        EXPECT_EQ(8192 + 16, bm.getSize(&freeBytes));
        EXPECT_EQ(8192 - r.block, freeBytes) << "request " << r.request;
        bm.free(p);
    }
}

TEST(ByteMemoryManagerTest, FreedBlocksAreReusedBySizeAndSplit) {
    ByteMemoryManager bm(4096);
    void* a = bm.alloc(100);
    void* b = bm.alloc(8);
    bm.free(a);
    EXPECT_EQ(a, bm.alloc(97));  // same 112-byte block
    bm.free(a);
    void* c = bm.alloc(40);      // 48 bytes from the 112-byte block, 64 stay free
    EXPECT_EQ(a, c);
    void* d = bm.alloc(56);      // the 64-byte rest
    EXPECT_EQ(static_cast<char*>(a) + 48, d);
    bm.check();
    bm.free(b);
    bm.free(c);
    bm.free(d);
}

TEST(ByteMemoryManagerTest, LargeRequestsGetAChunkOfTheirOwn) {
    ByteMemoryManager bm(1024);
    void* p = bm.alloc(5000);
    intptr_t freeBytes;
    EXPECT_EQ(5008 + 16, bm.getSize(&freeBytes));
    EXPECT_EQ(0, freeBytes);
    bm.free(p);
    bm.freeAll();
    EXPECT_EQ(0, bm.getSize(nullptr));
}

TEST(ByteMemoryManagerTest, SwapExchangesTheHeapsAndBothKeepWorking) {
    ByteMemoryManager a(8192), b(2048);
    void* big = a.alloc(5000);  // leaves a large free rest on a's large list
    void* small = b.alloc(10);
    a.swap(b);
    EXPECT_EQ(1, a.getBlockCount());
    EXPECT_EQ(8192 + 16, b.getSize(nullptr));
    void* fromRest = b.alloc(4000);  // taken from the large rest, which must unlink cleanly
    b.check();
    a.check();
    b.free(fromRest);
    b.free(big);
    a.free(small);
    void* again = b.alloc(5000);
    EXPECT_NE(nullptr, again);
    b.free(again);
}

TEST(ByteMemoryManagerTest, RandomOperationsMatchAModel) {
    struct Live {
        unsigned char* data;
        intptr_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    ByteMemoryManager bm(4096);
    std::mt19937 rng(77);
    intptr_t liveBytes = 0;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 5 < 3) {
            intptr_t size = (rng() % 4 == 0) ? (intptr_t)(rng() % 9000) : (intptr_t)(rng() % 300);
            unsigned char fill = (unsigned char)rng();
            auto* p = static_cast<unsigned char*>(bm.alloc(size));
            memset(p, fill, (size_t)size);
            live.push_back({p, size, fill});
            liveBytes += ByteMemoryManager::blockSizeFor(size);
        } else {
            size_t i = rng() % live.size();
            const Live& l = live[i];
            for (intptr_t k = 0; k < l.size; ++k) ASSERT_EQ(l.fill, l.data[k]) << "step " << step;
            bm.free(l.data);
            liveBytes -= ByteMemoryManager::blockSizeFor(l.size);
            live[i] = live.back();
            live.pop_back();
        }
        intptr_t freeBytes;
        intptr_t total = bm.getSize(&freeBytes);
        ASSERT_EQ((int)live.size(), bm.getBlockCount());
        ASSERT_EQ(0, (total - freeBytes - liveBytes) % ByteMemoryManager::CHUNK_HEADER);
        if (step % 500 == 0) bm.check();
    }
    for (const Live& l : live) bm.free(l.data);
    bm.check();
}

TEST(ByteMemoryManagerDeathTest, CheckFailsOnABrokenChunk) {
    EXPECT_DEATH(
        {
            ByteMemoryManager bm(4096);
            auto* p = static_cast<intptr_t*>(bm.alloc(8));
            p[-1] = 8000;  // the header now claims more than the chunk holds
            bm.check();
        },
        "assertion failed: sizeleft == 0");
}

}  // namespace
