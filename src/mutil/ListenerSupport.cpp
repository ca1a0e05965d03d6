// A list of listeners, notified from the last added to the first from a copy of the list taken under its lock.
#include "mutil/ListenerSupport.h"

#include "mbase/ClassIds.h"
#include "mutil/Listener.h"

namespace {

// The list holds Listener pointers in Object slots; they are never dereferenced as Objects.
Object* slot(Listener* l) { return reinterpret_cast<Object*>(l); }
Listener* listenerAt(const Vector& v, int i) { return reinterpret_cast<Listener*>(v.elementAt(i)); }

// Passes over at most this many listeners copy the list onto the stack.
constexpr int SMALL_PASS = 16;

}  // namespace

ListenerSupport::ListenerSupport() : listeners(10) {}

ListenerSupport::~ListenerSupport() { listeners.removeAllElements(false); }

bool ListenerSupport::instanceof(int id) const { return id == OID_LISTENER; }

bool ListenerSupport::isListed(Listener* listener) const {
    for (int i = listeners.size() - 1; i >= 0; --i) {
        if (listenerAt(listeners, i) == listener) return true;
    }
    return false;
}

bool ListenerSupport::calledElsewhere(Listener* listener) const {
    std::thread::id me = std::this_thread::get_id();
    for (const Call& c : calls) {
        if (c.thread == me) continue;
        if (listener ? c.listener == listener : !isListed(c.listener)) return true;
    }
    return false;
}

void ListenerSupport::setListener(Listener* listener, bool on) {
    listenerLock.lock();
    int found = -1;
    for (int i = listeners.size() - 1; i >= 0; --i) {
        if (listenerAt(listeners, i) == listener) {
            found = i;
            break;
        }
    }
    if (on && found < 0) listeners.addElement(slot(listener));
    if (!on && found >= 0) {
        listeners.removeElementAt(found, false);
        // The owner may delete the listener as soon as this returns.
        if (!isListed(listener)) {
            while (calledElsewhere(listener)) callEnded.wait(listenerLock);
        }
    }
    listenerLock.unlock();
}

void ListenerSupport::removeAllListeners() {
    listenerLock.lock();
    listeners.removeAllElements(false);
    while (calledElsewhere(nullptr)) callEnded.wait(listenerLock);
    listenerLock.unlock();
}

int ListenerSupport::notifyListeners(MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) {
    Listener* small[SMALL_PASS];
    std::vector<Listener*> large;
    listenerLock.lock();
    int n = listeners.size();
    Listener** pass = small;
    if (n > SMALL_PASS) {
        large.resize(static_cast<size_t>(n));
        pass = large.data();
    }
    for (int i = 0; i < n; ++i) pass[i] = listenerAt(listeners, i);
    listenerLock.unlock();
    int sum = 0;
    std::thread::id me = std::this_thread::get_id();
    // From the last to the first; one removed by an earlier call (or another thread) is skipped.
    for (int i = n - 1; i >= 0; --i) {
        Listener* l = pass[i];
        listenerLock.lock();
        bool listed = isListed(l);
        if (listed) calls.push_back(Call{me, l});
        listenerLock.unlock();
        if (!listed) continue;
        sum += l->notification(this, w1, w2, w3, w4, w5, w6);
        listenerLock.lock();
        for (size_t k = calls.size(); k-- > 0;) {
            if (calls[k].thread == me && calls[k].listener == l) {
                calls.erase(calls.begin() + static_cast<long>(k));
                break;
            }
        }
        callEnded.notify_all();
        listenerLock.unlock();
    }
    return sum;
}
