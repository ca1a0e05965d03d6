// An event that is either one-shot (stays set until reset, releases every waiter) or auto-reset (releases one waiter).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/os/Wait.h"

namespace plat {

class Event {
public:
    Event(bool manualReset, bool initiallySet);

    void set();
    void reset();
    bool isSet();
    // Waits up to timeoutMs (negative = forever, 0 = only test); an auto-reset event is cleared by the waiter it releases.
    WaitResult wait(int64_t timeoutMs);

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

private:
    std::mutex mutex;
    std::condition_variable changed;
    const bool manual;
    bool signaled;
};

}  // namespace plat
