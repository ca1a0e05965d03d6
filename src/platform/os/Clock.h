// Wall clock (UTC), monotonic tick and a clock that tests can set and advance in their place.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds since 1970-01-01 00:00 UTC.
int64_t wallClockMillis();
// Wall clock as a file time: 100 ns units since 1601-01-01 UTC.
int64_t fileTimeNow();
// Milliseconds of a monotonic counter; 64 bits, never wraps.
uint64_t tickMillis();
// The low 32 bits of tickMillis, like the phone's tick counter that wraps about every 49.7 days.
uint32_t tickCount();

// While set, wallClockMillis and tickMillis answer the test clock instead of the system's.
class TestClock {
public:
    static void set(int64_t wallMillis, uint64_t tick);
    // Moves both the wall clock and the tick forward by milliseconds.
    static void advance(int64_t milliseconds);
    static void clear();
    static bool isActive();
};

}  // namespace plat
