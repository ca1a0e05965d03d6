// A thread that fires its registered clients periodically; UI clients are fired on the UI thread.
#include "mutil/Trigger.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "mawt/Toolkit.h"
#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mutil/TriggerClient.h"

namespace {

// The triggers that queued UI call-backs may still reach, by a key that is never reused. A call-back marks
// its trigger busy while it fires, and a dying trigger waits for that before its memory goes.
struct LiveTrigger {
    Trigger* trigger;
    int busy = 0;
    uint32_t firingThread = 0;
    bool dying = false;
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

// Waits until no call-back fires the trigger on another thread; one that fires it on this thread (the
// trigger deleted from its own UI client) removes the entry itself when it returns.
void leaveLive(MWORD key) {
    LiveTriggers& l = live();
    std::unique_lock<std::mutex> held(l.lock);
    auto it = l.entries.find(key);
    if (it == l.entries.end()) return;
    it->second.dying = true;
    uint32_t me = Thread::currentThreadID();
    l.idle.wait(held, [&] {
        const LiveTrigger& e = l.entries.at(key);
        return e.busy == 0 || e.firingThread == me;
    });
    if (l.entries.at(key).busy == 0) l.entries.erase(key);
}

}  // namespace

Trigger::Trigger(int period, const String& name)
    : Thread(name), clients(10), period(period), liveKey(enterLive(this)) {}

Trigger::~Trigger() {
    if (isAlive()) {
        Log::getLog()->log(u"Trigger::~Trigger is alive, will stop now !", 4);
        requestStop();
    }
    // Also waits out a thread that is just leaving, so that it no longer touches this object.
    join(-1);
    leaveLive(liveKey);
    clients.removeAllElements(false);
}

bool Trigger::instanceof(int id) const { return id == OID_TRIGGER || Thread::instanceof(id); }

void Trigger::run() {
    Thread::sleep(period);
    while (!isStopRequested()) {
        fire(false);
        Component* component = dispatchComponent.load();
        Toolkit* toolkit = Toolkit::getDefaultToolkit();
        if (component && toolkit) toolkit->invokeLater(component, uiCallback, liveKey);
        Thread::sleep(period);
    }
}

void Trigger::requestStop() { Thread::requestStop(); }

void Trigger::fire(bool ui) {
    clientLock.lock();
    // The count is read again after each entry: clients may register or unregister from onTrigger.
    for (int i = 0; i < clients.size(); ++i) {
        TriggerEntry* entry = static_cast<TriggerEntry*>(clients.elementAt(i));
        TriggerClient* client = entry->client;
        if (client->instanceof(OID_UITRIGGERCLIENT) != ui) continue;
        entry->elapsed += period;
        int interval = client->getInterval();
        if (entry->elapsed > interval) {
            entry->elapsed -= interval;
            // An interval below the period fires every cycle anyway; a remainder left growing would overflow.
            if (entry->elapsed > interval) entry->elapsed = interval;
            client->onTrigger();
        }
    }
    clientLock.unlock();
}

void Trigger::uiCallback(MWORD key) {
    LiveTriggers& l = live();
    Trigger* trigger;
    {
        std::lock_guard<std::mutex> held(l.lock);
        auto it = l.entries.find(key);
        if (it == l.entries.end() || it->second.dying) return;
        ++it->second.busy;
        it->second.firingThread = Thread::currentThreadID();
        trigger = it->second.trigger;
    }
    trigger->fire(true);
    std::lock_guard<std::mutex> held(l.lock);
    auto it = l.entries.find(key);
    if (--it->second.busy == 0) {
        it->second.firingThread = 0;
        if (it->second.dying) l.entries.erase(it);
    }
    l.idle.notify_all();
}

void Trigger::registerClient(TriggerClient* client, bool on) {
    clientLock.lock();
    if (on && !wasStarted.load()) start();
    if (on) {
        for (int i = 0; i < clients.size(); ++i) {
            if (static_cast<TriggerEntry*>(clients.elementAt(i))->client != client) continue;
            Log::getLog()->log(u"Trigger::registerClient: listener already registered", 4);
            MASSERT(false);
        }
        if (client->theTrigger) {
            Log::getLog()->log(u"Trigger::registerClient: client already registered in another trigger", 4);
            MASSERT(false);
        }
        client->theTrigger = this;
        clients.addElement(new TriggerEntry(client));
    } else {
        for (int i = 0; i < clients.size(); ++i) {
            TriggerEntry* entry = static_cast<TriggerEntry*>(clients.elementAt(i));
            if (entry->client != client) continue;
            clients.removeElementAt(i, false);
            client->theTrigger = nullptr;
            delete entry;
            break;
        }
    }
    clientLock.unlock();
}

void Trigger::setDispatchComponent(Component* component) { dispatchComponent.store(component); }
