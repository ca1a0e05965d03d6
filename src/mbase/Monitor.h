// A one-shot event: once set it releases every waiter, and every wait answers true until reset.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class Monitor {
public:
    Monitor() = default;
    // Waits for a running notifyAll to finish.
    ~Monitor();

    // Time-out in ms: 0 only answers the state, negative waits without limit. Answers true when the
    // monitor was set before or by a notifyAll during the wait, false on time-out.
    bool wait(int timeoutMs);
    // Sets the monitor and releases every waiter; does nothing when already set.
    void notifyAll();
    bool isSet() const { return set.load(); }
    void reset();

    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

private:
    // One lock guards the flag and the release generation, so a waiter can never miss its release.
    std::mutex stateLock;
    std::condition_variable released;
    std::atomic<bool> set{false};
    // Advanced by each notifyAll; a waiter is released when it changes, even if reset follows at once.
    uint64_t generation = 0;
};
