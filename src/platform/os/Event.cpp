// One-shot and auto-reset events over a mutex and a condition variable.
#include "platform/os/Event.h"

namespace plat {

// Holds one flag under a mutex; setting it wakes waiters, and a wait that ends on a set flag
// clears it again in auto-reset mode.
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
    if (!waitFor(changed, lock, timeoutMs, [this] { return signaled; })) return WaitResult::TimedOut;
    // Still under the lock, so no second waiter can see the same set; two sets before a wait let
    // only one through.
    if (!manual) signaled = false;
    return WaitResult::Signaled;
}

}  // namespace plat
