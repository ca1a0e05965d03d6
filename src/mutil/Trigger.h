// A thread that fires its registered clients periodically; UI clients are fired on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Thread.h"
#include "mbase/Vector.h"
#include "platform/PlatformTypes.h"

class Component;
class TriggerClient;

class Trigger : public Thread {
public:
    Trigger(int period, const String& name);
    // Stops and joins a running thread (logged); clients still registered are not deleted.
    ~Trigger() override;

    bool instanceof(int id) const override;
    void run() override;
    void requestStop() override;

    // on: registers client (starting the thread on first use); off: unregisters it.
    void registerClient(TriggerClient* client, bool on);
    // The component whose window receives the UI call-back; null posts none.
    void setDispatchComponent(Component* component);
    // The lock held while clients are fired; code that must not overlap with them takes it too.
    Mutex& getClientLock() { return clientLock; }

    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

private:
    // One registered client and the time accumulated for it.
    class TriggerEntry : public Object {
    public:
        explicit TriggerEntry(TriggerClient* client) : client(client) {}
        TriggerClient* client;
        int elapsed = 0;
    };

    // Fires the clients of one kind (ui: the UI clients) under clientLock. destroyed (UI call-backs only) turns
    // true when a client deletes the trigger; the cycle then ends at once without touching it.
    void fire(bool ui, const bool* destroyed);
    // Runs on the UI thread; key names a trigger only while it is alive, so a call-back still queued when
    // its trigger is destroyed does nothing.
    static void uiCallback(MWORD key);

    Mutex clientLock;
    Vector clients;
    int period;
    // Written by the owner, read by the trigger thread.
    std::atomic<Component*> dispatchComponent{nullptr};
    // Names this trigger to queued UI call-backs; never reused.
    MWORD liveKey;
};
