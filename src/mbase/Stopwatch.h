// Measures elapsed milliseconds from a start time.
#pragma once

#include <cstdint>

class Stopwatch {
public:
    // Started now.
    Stopwatch();

    int64_t start();
    int64_t getStartTime() const { return startTime; }
    // 0 when not started; else now minus the start, held at the int range (a watch may run for weeks).
    int elapsed() const;
    void add(int milliseconds) { startTime += milliseconds; }
    void reset() { startTime = 0; }

private:
    // Milliseconds since 1970; 0 means not started.
    int64_t startTime;
};
