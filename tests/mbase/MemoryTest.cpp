// The global allocation: new and mbaseMalloc share malloc, and a failure ends the program after its report.
#include "mbase/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "RuntimeTestSupport.h"
#include "mbase/DebugLog.h"


// Let the sanitizer's allocator answer an impossible request with null, as the C library does.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

TEST(MemoryTest, MallocAndNewShareOneHeap) {
    char* p = static_cast<char*>(mbaseMalloc(64));
    std::memset(p, 0x5a, 64);
    // Memory from mbaseMalloc may be released with delete and the other way round.
    delete[] p;
    int* q = new int[4];
    mbaseFree(q);
    void* zero = mbaseMalloc(0);
    EXPECT_NE(zero, nullptr);
    mbaseFree(zero);
}

TEST(MemoryTest, ArrayAllocation) {
    uint32_t* a = static_cast<uint32_t*>(mbaseMallocArray(10, sizeof(uint32_t)));
    for (int i = 0; i < 10; ++i) a[i] = i;
    EXPECT_EQ(a[9], 9u);
    mbaseFree(a);
}

using MemoryDeathTest = RuntimeTest;

TEST_F(MemoryDeathTest, ExhaustionLogsAndFailsTheAssertion) {
    EXPECT_DEATH(
        {
            new DebugLog;
            mbaseMalloc(SIZE_MAX / 2);
        },
        "malloc returned null(.|\n)*assertion failed: p != null");
}

TEST_F(MemoryDeathTest, AnOverflowingArraySizeIsAnAllocationFailure) {
    EXPECT_DEATH(
        {
            new DebugLog;
            mbaseMallocArray(SIZE_MAX / 4, 8);
        },
        "malloc returned null(.|\n)*assertion failed: p != null");
}

}  // namespace
