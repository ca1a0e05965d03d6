// One-shot and auto-reset events over a mutex and a condition variable.
#include "platform/os/Event.h"

#include <chrono>

namespace plat {

namespace {

constexpr int64_t kLongestTimedWait = 100LL * 365 * 24 * 3600 * 1000;

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manual(manualReset), signaled(initiallySet) {}

void Event::set() {
    std::lock_guard<std::mutex> lock(mutex);
    signaled = true;
    if (manual) {
        changed.notify_all();
    } else {
        changed.notify_one();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    signaled = false;
}

bool Event::isSet() {
    std::lock_guard<std::mutex> lock(mutex);
    return signaled;
}

WaitResult Event::wait(int64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits of more than a century count as waits without limit (and cannot overflow the clock).
    if (timeoutMs < 0 || timeoutMs > kLongestTimedWait) {
        changed.wait(lock, [this] { return signaled; });
    } else if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signaled; })) {
        return WaitResult::TimedOut;
    }
    if (!manual) signaled = false;
    return WaitResult::Signaled;
}

}  // namespace plat
