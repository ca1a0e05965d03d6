// Timed waits of the platform layer: their outcome and the condition-variable wait they share (milliseconds;
// negative = forever, 0 = test).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

enum class WaitResult { Signaled, TimedOut, Failed };

// Waits on changed under lock until ready() holds; false when the time ran out first. Waits of more than a
// century count as waits without limit (and cannot overflow the clock).
template <typename Ready>
bool waitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, int64_t timeoutMs, Ready ready) {
    constexpr int64_t kLongestTimedWait = 100LL * 365 * 24 * 3600 * 1000;
    if (timeoutMs < 0 || timeoutMs > kLongestTimedWait) {
        changed.wait(lock, ready);
        return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace plat
