// System clocks with a settable replacement for tests.
#include "platform/os/Clock.h"

#include <time.h>

#include <atomic>

namespace plat {

namespace {

// Answers time from the system clocks, or from two stored values while the test flag is set. File
// time and the 32-bit tick are derived from the two millisecond readers, so they follow the test
// clock too.
std::atomic<bool> testActive{false};
std::atomic<int64_t> testWall{0};
std::atomic<uint64_t> testTick{0};

// Distance from 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;

}  // namespace

int64_t wallClockMillis() {
    if (testActive) return testWall;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One millisecond is 10000 units, so wall time 1 gives 116444736000010000.
int64_t fileTimeNow() { return wallClockMillis() * 10000 + kFileTimeEpochOffset; }

uint64_t tickMillis() {
    if (testActive) return testTick;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

uint32_t tickCount() { return static_cast<uint32_t>(tickMillis()); }

void TestClock::set(int64_t wallMillis, uint64_t tick) {
    testWall = wallMillis;
    testTick = tick;
    // Raised last, so a reader that sees the flag go up finds both new values already stored.
    testActive = true;
}

void TestClock::advance(int64_t milliseconds) {
    testWall += milliseconds;
    testTick += static_cast<uint64_t>(milliseconds);
}

void TestClock::clear() { testActive = false; }

bool TestClock::isActive() { return testActive; }

}  // namespace plat
