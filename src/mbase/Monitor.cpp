// One-shot event on a mutex and a condition variable: the flag and the waiters' release share one lock.
#include "mbase/Monitor.h"

#include "platform/os/Wait.h"

Monitor::~Monitor() {
    // A notifyAll still inside its critical section finishes first.
    std::lock_guard<std::mutex> lock(stateLock);
}

bool Monitor::wait(int timeoutMs) {
    if (timeoutMs == 0 || set) return set;
    std::unique_lock<std::mutex> lock(stateLock);
    if (set) return true;
    const uint64_t waitingFor = generation;
    return plat::waitFor(released, lock, timeoutMs, [&] { return generation != waitingFor; });
}

void Monitor::notifyAll() {
    if (set) return;
    std::lock_guard<std::mutex> lock(stateLock);
    if (set) return;
    set = true;
    ++generation;
    released.notify_all();
}

void Monitor::reset() {
    if (!set) return;
    std::lock_guard<std::mutex> lock(stateLock);
    set = false;
}
