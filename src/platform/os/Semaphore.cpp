// Counting semaphore over a mutex and a condition variable (sem_t cannot express the maximum).
#include "platform/os/Semaphore.h"

namespace plat {

// The mutex guards a count that wait lowers and release raises, waking waiters through the
// condition variable. A negative initial count starts at 0.
Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount)
    : count(initialCount < 0 ? 0 : initialCount), maximum(maximumCount) {}

WaitResult Semaphore::wait(int64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!waitFor(available, lock, timeoutMs, [this] { return count > 0; })) return WaitResult::TimedOut;
    --count;
    return WaitResult::Signaled;
}

bool Semaphore::release(int32_t releaseCount, int32_t* previousCount) {
    std::lock_guard<std::mutex> lock(mutex);
    // Comparing with the room left avoids the overflow that adding first could cause: with maximum
    // 5 and count 3, a release of 2 passes and 3 is refused.
    if (releaseCount <= 0 || releaseCount > maximum - count) return false;
    if (previousCount) *previousCount = count;
    count += releaseCount;
    if (releaseCount == 1) {
        available.notify_one();
    } else {
        available.notify_all();
    }
    return true;
}

int32_t Semaphore::currentCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
}

}  // namespace plat
