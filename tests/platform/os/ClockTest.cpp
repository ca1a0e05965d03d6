// Wall clock, monotonic tick, file time and the clock that tests set and advance.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/os/Clock.h"

// Compares the system clocks with std::time and with each other, then replaces them by set values
// that move only through advance. The test clock is shared by the whole process, so it must be
// cleared before real time is read again.
TEST(PlatClockTest, systemClocks) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(plat::wallClockMillis()), 2000.0);
    // File time has 10000 units to the millisecond, so the tolerance of 1e8 is ten seconds.
    EXPECT_NEAR(static_cast<double>(plat::wallClockMillis() * 10000 + 116444736000000000LL),
                static_cast<double>(plat::fileTimeNow()), 1e8);
    const uint64_t a = plat::tickMillis();
    const uint64_t b = plat::tickMillis();
    EXPECT_LE(a, b);
    EXPECT_EQ(static_cast<uint32_t>(plat::tickMillis()), plat::tickCount());
}

TEST(PlatClockTest, testClockReplacesBothClocksUntilCleared) {
    plat::TestClock::set(1000, 0xFFFFFFFFull);
    EXPECT_TRUE(plat::TestClock::isActive());
    EXPECT_EQ(1000, plat::wallClockMillis());
    EXPECT_EQ(116444736000000000LL + 1000 * 10000, plat::fileTimeNow());
    EXPECT_EQ(0xFFFFFFFFull, plat::tickMillis());
    plat::TestClock::advance(2);
    EXPECT_EQ(1002, plat::wallClockMillis());
    // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1.
    EXPECT_EQ(0x100000001ull, plat::tickMillis());
    // The 32-bit tick wraps while the 64-bit tick goes on.
    EXPECT_EQ(1u, plat::tickCount());
    plat::TestClock::clear();
    EXPECT_FALSE(plat::TestClock::isActive());
    EXPECT_GT(plat::wallClockMillis(), 1000000000000LL);
}
