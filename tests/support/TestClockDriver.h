// Moves the test clock on from a thread of its own while the test's thread waits in a call whose bounded wait runs
// on that clock, so that the wait gives up without the test sleeping through it.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/Clock.h"

class TestClockDriver {
public:
    // Advances the clock by stepMs after every pauseMs of real time until the driver goes.
    TestClockDriver(int stepMs, int pauseMs)
        : thread([this, stepMs, pauseMs] {
              while (!done) {
                  plat::TestClock::advance(stepMs);
                  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
              }
          })
    {
    }
    ~TestClockDriver()
    {
        done = true;
        thread.join();
    }

    TestClockDriver(const TestClockDriver&) = delete;
    TestClockDriver& operator=(const TestClockDriver&) = delete;

private:
    std::atomic<bool> done{false};
    std::thread thread;
};
