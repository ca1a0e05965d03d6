// A thread that fires its registered clients periodically; UI clients are fired on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Thread.h"
#include "platform/PlatformTypes.h"

class Component;
class TriggerClient;

class Trigger : public Thread {
public:
    // The longest the destructor waits for the thread; a client that holds it longer is left with it.
    static constexpr int STOP_WAIT_MS = 5000;

    Trigger(int period, const String& name);
    // Stops and joins a running thread (logged); clients still registered are not deleted. A thread held by a
    // client beyond STOP_WAIT_MS is left running (logged as an error): it calls no client after the one holding it
    // and keeps what it shares with this object until it ends.
    ~Trigger() override;

    bool instanceof(int id) const override;
    void run() override;
    void requestStop() override;

    // on: registers client (making the thread on first use, or at the next one when it could not be made); off:
    // unregisters it.
    void registerClient(TriggerClient* client, bool on);
    // The component whose window receives the UI call-back; null posts none.
    void setDispatchComponent(Component* component);
    // The lock held while clients are fired; code that must not overlap with them takes it too.
    Mutex& getClientLock();

    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

private:
    // One registered client and the time accumulated for it.
    class TriggerEntry : public Object {
    public:
        TriggerEntry(TriggerClient* client, uint64_t order, bool ui) : client(client), order(order), ui(ui) {}
        TriggerClient* client;
        // Counts registrations: the list stays sorted by it.
        uint64_t order;
        // Asked once, on the registering thread: a client registered from its base's constructor is still being
        // built there while the trigger's thread goes through the entries.
        bool ui;
        int elapsed = 0;
    };

    // What the thread uses: it stays with a thread that the destructor had to leave.
    struct Shared;

    // Fires the clients of one kind (ui: the UI clients) under the client lock. destroyed (UI call-backs only)
    // turns true when a client deletes the trigger; the cycle then ends at once without touching it.
    static void fire(Shared& s, bool ui, const bool* destroyed);
    // Runs on the UI thread; key names a trigger only while it is alive, so a call-back still queued when
    // its trigger is destroyed does nothing.
    static void uiCallback(MWORD key);

    std::shared_ptr<Shared> shared;
    // The thread was made by a registration; guarded by the client lock.
    bool threadMade = false;
    // Names this trigger to queued UI call-backs; never reused.
    MWORD liveKey;
};
