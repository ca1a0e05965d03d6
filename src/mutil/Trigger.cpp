// A thread that fires its registered clients periodically; UI clients are fired on the UI thread.
#include "mutil/Trigger.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "mawt/Toolkit.h"
#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mbase/Monitor.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"

namespace {

// The triggers that queued UI call-backs may still reach, by a key that is never reused. A call-back marks
// its trigger busy while it fires, and a dying trigger waits for that before its memory goes. A trigger
// deleted from inside its own call-back cannot wait for it: it marks the entry destroyed instead, and the
// call-back, on the way back, touches nothing of the trigger any more.
struct LiveTrigger {
    Trigger* trigger;
    int busy = 0;
    uint32_t firingThread = 0;
    bool dying = false;
    bool destroyed = false;
};

struct LiveTriggers {
    std::mutex lock;
    std::condition_variable idle;
    std::unordered_map<MWORD, LiveTrigger> entries;
    MWORD nextKey = 1;
};

LiveTriggers& live() {
    // Never destroyed: call-backs may still be queued when the process ends.
    static LiveTriggers* table = new LiveTriggers;
    return *table;
}

MWORD enterLive(Trigger* trigger) {
    LiveTriggers& l = live();
    std::lock_guard<std::mutex> held(l.lock);
    MWORD key = l.nextKey++;
    l.entries.emplace(key, LiveTrigger{trigger});
    return key;
}

// Stops new call-backs from reaching the trigger and waits until none fires it on another thread. Call-backs
// that fire it on this thread (the trigger deleted from its own UI client) are told that it is gone and remove
// the entry themselves when they return; answers how many of them are running, each holding the client lock.
int leaveLive(MWORD key) {
    LiveTriggers& l = live();
    std::unique_lock<std::mutex> held(l.lock);
    auto it = l.entries.find(key);
    if (it == l.entries.end()) return 0;
    it->second.dying = true;
    uint32_t me = Thread::currentThreadID();
    l.idle.wait(held, [&] {
        const LiveTrigger& e = l.entries.at(key);
        return e.busy == 0 || e.firingThread == me;
    });
    LiveTrigger& e = l.entries.at(key);
    if (e.busy == 0) {
        l.entries.erase(key);
        return 0;
    }
    e.destroyed = true;
    return e.busy;
}

}  // namespace

struct Trigger::Shared {
    explicit Shared(int period) : clients(10), period(period) {}
    // The entries of clients still registered go with it (the clients stay their owners').
    ~Shared() { clients.removeAllElements(true); }
    Mutex clientLock;
    Vector clients;
    // The order the next registered client takes.
    uint64_t nextOrder = 0;
    int period;
    // Written by the owner, read by the trigger thread.
    std::atomic<Component*> dispatchComponent{nullptr};
    // Set by requestStop: the trigger thread calls no further client.
    std::atomic<bool> stopped{false};
    // Set with stopped: ends the thread's wait between two cycles at once.
    Monitor stopping;
};

Trigger::Trigger(int period, const String& name)
    : Thread(name), shared(std::make_shared<Shared>(period)), liveKey(enterLive(this)) {}

Trigger::~Trigger() {
    bool alive = isAlive();
    if (alive) Log::getLog()->log(u"Trigger::~Trigger is alive, will stop now !", 4);
    // Deleted from inside its own UI call-back, this thread holds the client lock (once per running call-back):
    // the trigger thread may be waiting for it, so it is let go before the join.
    for (int held = leaveLive(liveKey); held > 0; --held) shared->clientLock.unlock();
    if (alive) requestStop();
    // Also waits out a thread that is just leaving, so that it no longer touches this object.
    if (!join(STOP_WAIT_MS) && leave()) {
        // A client holds the thread: it goes on with the shared part alone, which it frees when it ends.
        String text("Trigger: the thread did not stop, left running: ");
        text.append(getName());
        Log::getLog()->log(text, 4);
    }
}

bool Trigger::instanceof(int id) const { return id == OID_TRIGGER || Thread::instanceof(id); }

void Trigger::run() {
    // Taken once: a trigger deleted while a client holds this thread leaves it, and the thread goes on with
    // these alone.
    std::shared_ptr<Shared> s = shared;
    const MWORD key = liveKey;
    s->stopping.wait(s->period);
    while (!s->stopped) {
        fire(*s, false, nullptr);
        // Stopped meanwhile: the trigger, its component and the toolkit may be going.
        if (s->stopped) break;
        Component* component = s->dispatchComponent.load();
        Toolkit* toolkit = Toolkit::getDefaultToolkit();
        if (component && toolkit) toolkit->invokeLater(component, uiCallback, key);
        s->stopping.wait(s->period);
    }
}

void Trigger::requestStop() {
    shared->stopped = true;
    shared->stopping.notifyAll();
    Thread::requestStop();
}

Mutex& Trigger::getClientLock() { return shared->clientLock; }

void Trigger::fire(Shared& s, bool ui, const bool* destroyed) {
    s.clientLock.lock();
    // The count is read again after each entry: clients may register or unregister from onTrigger.
    for (int i = 0; i < s.clients.size(); ++i) {
        // After a stop the clients may be going: the trigger thread calls none of them.
        if (!ui && s.stopped) break;
        TriggerEntry* entry = static_cast<TriggerEntry*>(s.clients.elementAt(i));
        if (entry->ui != ui) continue;
        TriggerClient* client = entry->client;
        entry->elapsed += s.period;
        int interval = client->getInterval();
        if (entry->elapsed > interval) {
            entry->elapsed -= interval;
            // An interval below the period fires every cycle anyway; a remainder left growing would overflow.
            if (entry->elapsed > interval) entry->elapsed = interval;
            const uint64_t order = entry->order;
            client->onTrigger();
            // Deleted by its own client: this object, its lock included, is gone.
            if (destroyed && *destroyed) return;
            // The client may have unregistered itself or others before it, which moves the later entries down:
            // the walk goes on with the first one registered after it.
            i = -1;
            while (i + 1 < s.clients.size() && static_cast<TriggerEntry*>(s.clients.elementAt(i + 1))->order <= order)
                ++i;
        }
    }
    s.clientLock.unlock();
}

void Trigger::uiCallback(MWORD key) {
    LiveTriggers& l = live();
    Trigger* trigger;
    const bool* destroyed;
    {
        std::lock_guard<std::mutex> held(l.lock);
        auto it = l.entries.find(key);
        if (it == l.entries.end() || it->second.dying) return;
        ++it->second.busy;
        it->second.firingThread = Thread::currentThreadID();
        trigger = it->second.trigger;
        // Entries are nodes that stay where they are while busy; only this thread writes the flag.
        destroyed = &it->second.destroyed;
    }
    fire(*trigger->shared, true, destroyed);
    std::lock_guard<std::mutex> held(l.lock);
    auto it = l.entries.find(key);
    if (--it->second.busy == 0) {
        it->second.firingThread = 0;
        // A trigger deleted on another thread removes its entry itself once this call-back is done.
        if (it->second.destroyed) l.entries.erase(it);
    }
    l.idle.notify_all();
}

void Trigger::registerClient(TriggerClient* client, bool on) {
    shared->clientLock.lock();
    if (on && !threadMade) {
        start();
        // The thread cannot end under the client lock unless stopped: one not running now was never made, and
        // the next registration tries again (taken for made, it would never run, nor fire any client).
        threadMade = isAlive() || shared->stopped;
    }
    if (on) {
        for (int i = 0; i < shared->clients.size(); ++i) {
            if (static_cast<TriggerEntry*>(shared->clients.elementAt(i))->client != client) continue;
            Log::getLog()->log(u"Trigger::registerClient: listener already registered", 4);
            MASSERT(false);
        }
        if (client->theTrigger) {
            Log::getLog()->log(u"Trigger::registerClient: client already registered in another trigger", 4);
            MASSERT(false);
        }
        client->theTrigger = this;
        const bool ui = client->instanceof(OID_UITRIGGERCLIENT);
        shared->clients.addElement(new TriggerEntry(client, shared->nextOrder++, ui));
    } else {
        for (int i = 0; i < shared->clients.size(); ++i) {
            TriggerEntry* entry = static_cast<TriggerEntry*>(shared->clients.elementAt(i));
            if (entry->client != client) continue;
            shared->clients.removeElementAt(i, false);
            client->theTrigger = nullptr;
            delete entry;
            break;
        }
    }
    shared->clientLock.unlock();
}

void Trigger::setDispatchComponent(Component* component) { shared->dispatchComponent.store(component); }
