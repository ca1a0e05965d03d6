// A canvas's repaint listener that holds the render thread after a draw, outside every lock, until released.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mutil/Listener.h"

class DrawGate : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        std::unique_lock<std::mutex> hold(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait(hold, [this] { return open; });
        return 0;
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }
    // Waits at most 5 s until the render thread is held here.
    bool waitArrived()
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return arrived; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool arrived = false;
};
