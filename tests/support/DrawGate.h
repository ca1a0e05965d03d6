// A canvas's repaint listener that holds the render thread after a draw, outside every lock, until released (a
// minute at most).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mapengine/MapCanvas.h"
#include "mutil/Listener.h"

class DrawGate : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        std::unique_lock<std::mutex> hold(mutex);
        arrived = true;
        changed.notify_all();
        // A test that fails before it releases the gate must not keep the render thread here for good.
        changed.wait_for(hold, std::chrono::seconds(60), [this] { return open; });
        return 0;
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }
    // Holds canvas's render thread at its next draw in place of the canvas's repaint listener (kept in replaced, the
    // caller's to delete once the thread is gone); false when the thread was not held within 5 s. The thread must be
    // idle: the canvas's command pipe then orders this repaint before any later draw.
    bool holdNextDraw(MapCanvas* canvas)
    {
        replaced = canvas->repaintListener;
        canvas->repaintListener = this;
        canvas->repaint(nullptr);
        return waitArrived();
    }
    // Waits at most 5 s until the render thread is held here.
    bool waitArrived()
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return arrived; });
    }

    Listener* replaced = nullptr;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool arrived = false;
};
