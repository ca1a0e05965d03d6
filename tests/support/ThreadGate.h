// A gate that holds a thread until the test opens it, and lets the test wait (bounded) for the thread to arrive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ThreadGate {
public:
    // Holds the calling thread until the gate opens, at most limit: a test that fails before it opens the gate must
    // not keep the thread for good.
    void hold(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> held(mutex);
        arriveAndWait(held, limit);
    }
    // As hold, for the first thread that arrives only; the others pass.
    void holdFirst(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> held(mutex);
        if (!arrived)
            arriveAndWait(held, limit);
    }
    // Whether a thread arrived within 5 s.
    bool waitArrived()
    {
        std::unique_lock<std::mutex> held(mutex);
        return changed.wait_for(held, std::chrono::seconds(5), [this] { return arrived; });
    }
    void open()
    {
        std::lock_guard<std::mutex> held(mutex);
        opened = true;
        changed.notify_all();
    }

private:
    void arriveAndWait(std::unique_lock<std::mutex>& held, std::chrono::seconds limit)
    {
        arrived = true;
        changed.notify_all();
        changed.wait_for(held, limit, [this] { return opened; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool opened = false;
};
