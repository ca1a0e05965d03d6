// The arena: bump allocation, new chunks, own blocks for large requests, alignment and release.
#include "mbase/ChunkAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "RuntimeTestSupport.h"
#include "mbase/DebugLog.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The link word is pointer-sized: a 4096-byte chunk offers 4088 usable bytes on a 64-bit host.
static_assert(ChunkAllocator::LINK_SIZE == sizeof(void*), "link word is one pointer");

TEST(ChunkAllocatorTest, TwoRequestsShareAChunkAndTheThirdOpensAnother) {
    ChunkAllocator arena(4096);
    char* a = static_cast<char*>(arena.alloc(2000, 1));
    char* b = static_cast<char*>(arena.alloc(2000, 1));
    EXPECT_EQ(b, a + 2000);
    EXPECT_EQ(arena.getObtained(), 4096u);
    EXPECT_EQ(arena.getRemaining(), 4096u - ChunkAllocator::LINK_SIZE - 4000u);
    std::memset(a, 1, 2000);
    std::memset(b, 2, 2000);

    char* c = static_cast<char*>(arena.alloc(2000, 1));
    std::memset(c, 3, 2000);
    EXPECT_EQ(arena.getObtained(), 8192u);
    // The rest left in the first chunk: 92 bytes with a 4-byte link, 88 with an 8-byte one.
    EXPECT_EQ(arena.getReleased(), 4096u - ChunkAllocator::LINK_SIZE - 4000u);
    EXPECT_EQ(arena.getReleased(), sizeof(void*) == 8 ? 88u : 92u);
}

TEST(ChunkAllocatorTest, LargeRequestsGetOwnBlocksAndTheChunkStaysCurrent) {
    ChunkAllocator arena(4096);
    char* small = static_cast<char*>(arena.alloc(100, 1));
    // Own block from size + link >= half a chunk: 2040 bytes with an 8-byte link (2044 with a 4-byte one).
    const size_t large = 2048 - ChunkAllocator::LINK_SIZE;
    EXPECT_EQ(large, sizeof(void*) == 8 ? 2040u : 2044u);
    size_t remainingBefore = arena.getRemaining();
    char* big = static_cast<char*>(arena.alloc(4000, 1));
    std::memset(big, 7, 4000);
    EXPECT_EQ(arena.getObtained(), 4096u + 4000u + ChunkAllocator::LINK_SIZE);
    EXPECT_EQ(arena.getRemaining(), remainingBefore);
    char* next = static_cast<char*>(arena.alloc(10, 1));
    EXPECT_EQ(next, small + 100);

    // A request just below the bound still fits the current chunk's rest.
    char* fits = static_cast<char*>(arena.alloc(large - 1, 1));
    EXPECT_EQ(fits, next + 10);
    // At the bound, with no room left, it gets its own block instead of a new chunk.
    size_t obtained = arena.getObtained();
    arena.alloc(large, 1);
    arena.alloc(large, 1);
    EXPECT_EQ(arena.getObtained(), obtained + 2 * (large + ChunkAllocator::LINK_SIZE));
}

TEST(ChunkAllocatorTest, AlignmentGap) {
    ChunkAllocator arena(4096);
    char* a = static_cast<char*>(arena.alloc(3, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4, 0u);
    char* b = static_cast<char*>(arena.alloc(4, 4));
    EXPECT_EQ(b, a + 4);
    char* c = static_cast<char*>(arena.alloc(1, 0));
    EXPECT_EQ(c, b + 4);
    char* d = static_cast<char*>(arena.alloc(8, 8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 8, 0u);
    EXPECT_EQ(d, a + 16);
    char* e = static_cast<char*>(arena.alloc(2, 2));
    EXPECT_EQ(e, d + 8);
}

using ChunkAllocatorDeathTest = RuntimeTest;

TEST_F(ChunkAllocatorDeathTest, UnsupportedAlignment) {
    ChunkAllocator arena(4096);
    EXPECT_DEATH(
        {
            new DebugLog;
            arena.alloc(4, 3);
        },
        "ChunkAllocator: unsupported alignment\\.(.|\n)*assertion failed: 0");
}

TEST_F(ChunkAllocatorDeathTest, UnsupportedAlignmentInsideAStartedChunk) {
    ChunkAllocator arena(4096);
    arena.alloc(8, 8);
    for (int alignment : {-1, 3, 16}) {
        EXPECT_DEATH(
            {
                new DebugLog;
                arena.alloc(4, alignment);
            },
            "ChunkAllocator: unsupported alignment\\.(.|\n)*assertion failed: 0")
            << alignment;
    }
}

// A size near the address range never wraps the room test of the current chunk: it fails like an exhausted
// allocation.
TEST_F(ChunkAllocatorDeathTest, SizeNearTheAddressRangeFails) {
    ChunkAllocator arena(4096);
    arena.alloc(8, 8);
    EXPECT_DEATH(
        {
            new DebugLog;
            arena.alloc(SIZE_MAX - 3, 4);
        },
        "malloc returned null(.|\n)*assertion failed: p != null");
}

// Every alignment from every offset in a chunk: the address is the next multiple of the alignment and the
// rest of the chunk shrinks by the gap and the size.
TEST(ChunkAllocatorTest, AlignmentFromEveryOffset) {
    for (int alignment : {0, 1, 2, 4, 8}) {
        for (size_t offset = 0; offset < 8; ++offset) {
            ChunkAllocator arena(4096);
            char* first = static_cast<char*>(arena.alloc(offset + 1, 1));
            const uintptr_t free = reinterpret_cast<uintptr_t>(first) + offset + 1;
            const uintptr_t step = alignment < 2 ? 1 : static_cast<uintptr_t>(alignment);
            const uintptr_t expected = (free + step - 1) / step * step;
            const size_t remainingBefore = arena.getRemaining();
            char* p = static_cast<char*>(arena.alloc(5, alignment));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p), expected) << alignment << " " << offset;
            EXPECT_EQ(arena.getRemaining(), remainingBefore - (expected - free) - 5) << alignment << " " << offset;
        }
    }
}

// A request that exactly fills the rest of the chunk is served there; one byte more, or an alignment gap
// that no longer fits, opens the next chunk.
TEST(ChunkAllocatorTest, TheLastBytesOfAChunk) {
    ChunkAllocator arena(256);
    arena.alloc(1, 1);
    size_t rest = arena.getRemaining();
    char* last = static_cast<char*>(arena.alloc(rest, 1));
    EXPECT_EQ(arena.getRemaining(), 0u);
    EXPECT_EQ(arena.getObtained(), 256u);
    std::memset(last, 1, rest);

    ChunkAllocator gapped(256);
    gapped.alloc(1, 1);
    gapped.alloc(gapped.getRemaining() - 6, 1);
    ASSERT_EQ(gapped.getRemaining(), 6u);
    gapped.alloc(1, 8);  // the gap of 7 bytes does not fit into the 6 left
    EXPECT_EQ(gapped.getObtained(), 512u);
}

// An arena emptied with freeAll keeps its chunks for the next round instead of handing them back to the C
// library and asking again; until then they are off limits to the address sanitizer.
TEST(ChunkAllocatorTest, FreeAllKeepsTheChunksForTheNextRound) {
    ChunkAllocator arena(1024);
    char* first = static_cast<char*>(arena.alloc(100, 8));
    arena.alloc(1000, 8);  // an own block: given back at once
    arena.freeAll();
#ifdef __SANITIZE_ADDRESS__
    EXPECT_TRUE(__asan_address_is_poisoned(first));
    EXPECT_TRUE(__asan_address_is_poisoned(first + 99));
#endif
    char* again = static_cast<char*>(arena.alloc(100, 8));
    EXPECT_EQ(again, first);
    EXPECT_EQ(arena.getObtained(), 1024u);
    std::memset(again, 1, 100);
#ifdef __SANITIZE_ADDRESS__
    EXPECT_FALSE(__asan_address_is_poisoned(again + 99));
#endif
}

// A pool that once peaked does not hold the peak for good: after each round it keeps only the chunks that round
// used, the newest of them handed out first.
TEST(ChunkAllocatorTest, FreeAllKeepsAtMostWhatTheLastRoundUsed) {
    ChunkAllocator arena(1024);
    for (int i = 0; i < 20; i++)
        arena.alloc(500, 1);  // two to a chunk: ten chunks
    EXPECT_EQ(arena.getObtained(), 10u * 1024);
    arena.freeAll();
    EXPECT_EQ(arena.getKept(), 10u * 1024);

    std::memset(arena.alloc(500, 1), 1, 500);
    EXPECT_EQ(arena.getKept(), 9u * 1024);
    arena.freeAll();
    EXPECT_EQ(arena.getKept(), 1024u);

    arena.freeAll();
    EXPECT_EQ(arena.getKept(), 0u);
    std::memset(arena.alloc(500, 1), 1, 500);
    EXPECT_EQ(arena.getObtained(), 1024u);
}

// swap takes the kept chunks along with the chunk size they were made for.
TEST(ChunkAllocatorTest, SwapTakesTheKeptChunksAlong) {
    ChunkAllocator a(1024);
    ChunkAllocator b(4096);
    char* kept = static_cast<char*>(a.alloc(10, 1));
    a.freeAll();
    a.swap(b);
    EXPECT_EQ(b.alloc(10, 1), kept);
    std::memset(a.alloc(100, 1), 1, 100);
    EXPECT_EQ(a.getObtained(), 4096u);
}

TEST(ChunkAllocatorTest, ReleaseCountsAndFreeAllResets) {
    ChunkAllocator arena(1024);
    arena.alloc(100, 4);
    arena.release(100);
    EXPECT_EQ(arena.getReleased(), 100u);
    arena.setReleased(5);
    EXPECT_EQ(arena.getReleased(), 5u);
    arena.freeAll();
    EXPECT_EQ(arena.getObtained(), 0u);
    EXPECT_EQ(arena.getReleased(), 0u);
    EXPECT_EQ(arena.getRemaining(), 0u);
    EXPECT_EQ(arena.getChunkSize(), 1024u);
    arena.alloc(10, 1);
    EXPECT_EQ(arena.getObtained(), 1024u);
}

TEST(ChunkAllocatorTest, SwapExchangesEverything) {
    ChunkAllocator a(1024);
    ChunkAllocator b(2048);
    a.alloc(10, 1);
    a.swap(b);
    EXPECT_EQ(a.getChunkSize(), 2048u);
    EXPECT_EQ(a.getObtained(), 0u);
    EXPECT_EQ(b.getChunkSize(), 1024u);
    EXPECT_EQ(b.getObtained(), 1024u);
}

struct Point {
    Point(int x, int y) : x(x), y(y) {}
    int x;
    int y;
};

TEST(ChunkAllocatorTest, PlacementInTheArena) {
    ChunkAllocator arena(4096);
    Point* p = new (arena, 4) Point(3, 4);
    EXPECT_EQ(p->x + p->y, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    p->~Point();
}

}  // namespace
