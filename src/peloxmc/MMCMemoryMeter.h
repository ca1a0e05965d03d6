// The invisible widget that keeps itself among the listeners of the map's current session, and keeps the last
// values that session reported.
#pragma once

#include <atomic>

#include "mutil/Listener.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class Session;

// Threads: onTrigger on the trigger's thread, notification on the session's threads, the rest on the thread that
// makes and deletes widgets. listened is read and written under the session holder's lock only, which keeps the
// holder's current session from being closed meanwhile.
class MMCMemoryMeter : public MapletComponent, public TriggerClient, public Listener {
public:
    // Its tick, in ms.
    static constexpr int INTERVAL = 500;

    MMCMemoryMeter() = default;
    // Leaves the trigger, then the session it listens to, before the widget part goes: no session calls it after.
    ~MMCMemoryMeter() override;

    bool instanceof(int classId) const override;
    // The widget's set-up, then the tick on the application's trigger.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Draws nothing and takes no pen hit.
    void update(Graphics&, bool) override {}
    bool contains(int, int) override { return false; }

    int getInterval() override { return INTERVAL; }
    // Joins the listeners of the holder's current session when it has one.
    void onTrigger() override;
    // Keeps the value and the received count that the session reported last.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // The session listened to, or null (compare only: it may be closed once the holder's lock is let go).
    const Session* getListened();
    int getLastValue() const { return lastValue.load(); }
    int getLastReceived() const { return lastReceived.load(); }

    MMCMemoryMeter(const MMCMemoryMeter&) = delete;
    MMCMemoryMeter& operator=(const MMCMemoryMeter&) = delete;

private:
    // Borrowed from the holder. A session the holder no longer holds is left through the holder while its close
    // stops it, and its close empties its list of listeners before it deletes it: it is never touched here.
    Session* listened = nullptr;
    std::atomic<int> lastValue{0};
    std::atomic<int> lastReceived{0};
};
