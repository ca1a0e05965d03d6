// A counting semaphore that never counts above the maximum it was created with.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/os/Wait.h"

namespace plat {

class Semaphore {
public:
    Semaphore(int32_t initialCount, int32_t maximumCount);

    // Takes one count; waits up to timeoutMs (negative = forever, 0 = only test).
    WaitResult wait(int64_t timeoutMs);
    // Adds count; refused (false, nothing changes) for count <= 0 or when the maximum would be passed.
    bool release(int32_t count, int32_t* previousCount = nullptr);
    int32_t currentCount();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

private:
    std::mutex mutex;
    std::condition_variable available;
    int32_t count;
    const int32_t maximum;
};

}  // namespace plat
