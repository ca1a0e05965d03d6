// A session listener that holds up the first report its session makes once the holder has let go of it (while a
// close stops it), until the test releases it; every wait is bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "maplet/SessionHolder.h"
#include "mutil/Listener.h"

class SessionCloseGate : public Listener {
public:
    explicit SessionCloseGate(SessionHolder* holder) : holder(holder) {}
    // Reports of the holder's current session pass; the first one after it let go waits (5 s at most).
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (holder->getSession())
            return 0;
        std::unique_lock<std::mutex> held(m);
        if (entered)
            return 0;
        entered = true;
        changed.notify_all();
        changed.wait_for(held, std::chrono::seconds(5), [&] { return released; });
        return 0;
    }
    // Waits (5 s at most) until a report is held up or done() holds; answers whether one is held up.
    template <class F> bool waitEntered(F done)
    {
        std::unique_lock<std::mutex> held(m);
        for (int i = 0; i < 500 && !entered && !done(); ++i)
            changed.wait_for(held, std::chrono::milliseconds(10));
        return entered;
    }
    void release()
    {
        std::lock_guard<std::mutex> held(m);
        released = true;
        changed.notify_all();
    }

private:
    SessionHolder* holder;
    std::mutex m;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};
